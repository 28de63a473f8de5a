# freeglut 3.4.0, upstream's release checked by its SHA-256, with the fixes in
# this folder, built as a static library once per build folder (for the
# platform this build folder targets) and offered as GLUT::GLUT.
#
# Why not the system's freeglut: its menus cannot be used by
# press-drag-release when the window is not at the screen's origin (on X11
# and on Windows), "-geometry +X+Y" kills the program, and with Mesa's
# software GL the first menu can stay black; all three are faults in freeglut
# itself, mended here where they lie (one .patch file each). The same source
# serves the Windows cross-build, which has no system freeglut to take.
#
# One pinned tarball, whatever the distribution: the patches are made for it,
# and every Debian release keeps the same upstream tarball at the same place
# in its archive, which is where it is fetched from first.

set(MIRABUZ_FREEGLUT_VERSION 3.4.0)
set(MIRABUZ_FREEGLUT_SHA256 3c0bcb915d9b180a97edaebd011b7a1de54583a838644dcd42bb0ea0c6f3eaec)
set(MIRABUZ_FREEGLUT_TARBALL "" CACHE FILEPATH
    "freeglut-${MIRABUZ_FREEGLUT_VERSION}.tar.gz already at hand (checked by its SHA-256); empty: download it")

set(MIRABUZ_FREEGLUT_DIR ${CMAKE_BINARY_DIR}/freeglut)
set(MIRABUZ_FREEGLUT_PREFIX ${MIRABUZ_FREEGLUT_DIR}/install)
set(MIRABUZ_FREEGLUT_SOURCE ${MIRABUZ_FREEGLUT_DIR}/freeglut-${MIRABUZ_FREEGLUT_VERSION})

# Runs one step of the build, keeping its output in the log unless it fails.
function(mirabuz_freeglut_step what)
    set(log ${MIRABUZ_FREEGLUT_DIR}/build.log)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
    file(APPEND ${log} "${out}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "freeglut: ${what} failed (${result}):\n${out}\nThe whole log: ${log}")
    endif()
endfunction()

# The Debian archives apt installs from (one-line and deb822 sources), where
# the upstream tarball lies as pool/main/f/freeglut/freeglut_<version>.orig.tar.gz.
function(mirabuz_debian_archives out)
    file(GLOB lists /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    file(GLOB deb822 /etc/apt/sources.list.d/*.sources)
    set(archives "")
    foreach(file IN LISTS lists)
        file(STRINGS ${file} lines REGEX "^[ \t]*deb[ \t]")
        foreach(line IN LISTS lines)
            # deb [options] URI suite components
            if(line MATCHES "^[ \t]*deb[ \t]+(\\[[^]]*\\][ \t]+)?(https?://[^ \t]+)")
                list(APPEND archives ${CMAKE_MATCH_2})
            endif()
        endforeach()
    endforeach()
    foreach(file IN LISTS deb822)
        file(STRINGS ${file} lines REGEX "^URIs:")
        foreach(line IN LISTS lines)
            string(REGEX MATCHALL "https?://[^ \t]+" uris "${line}")
            list(APPEND archives ${uris})
        endforeach()
    endforeach()
    list(TRANSFORM archives REPLACE "/+$" "")
    list(REMOVE_DUPLICATES archives)
    # Debian's own archives first; other repositories (a vendor's) only 404.
    set(debian ${archives})
    list(FILTER debian INCLUDE REGEX "/debian$")
    list(FILTER archives EXCLUDE REGEX "/debian$")
    set(${out} ${debian} ${archives} PARENT_SCOPE)
endfunction()

# Puts the checked tarball at `path`: the one given, or the first download
# whose hash is right, from the Debian archives the machine's apt uses, then
# upstream's release (for a machine without apt).
function(mirabuz_fetch_freeglut path)
    if(MIRABUZ_FREEGLUT_TARBALL)
        file(SHA256 ${MIRABUZ_FREEGLUT_TARBALL} given)
        if(NOT given STREQUAL MIRABUZ_FREEGLUT_SHA256)
            message(FATAL_ERROR "freeglut: ${MIRABUZ_FREEGLUT_TARBALL} is not freeglut ${MIRABUZ_FREEGLUT_VERSION}'s "
                                "release (SHA-256 ${given}, expected ${MIRABUZ_FREEGLUT_SHA256})")
        endif()
        file(COPY_FILE ${MIRABUZ_FREEGLUT_TARBALL} ${path})
        return()
    endif()
    set(version ${MIRABUZ_FREEGLUT_VERSION})
    mirabuz_debian_archives(archives)
    set(urls "")
    foreach(archive IN LISTS archives)
        list(APPEND urls ${archive}/pool/main/f/freeglut/freeglut_${version}.orig.tar.gz)
    endforeach()
    list(APPEND urls https://github.com/freeglut/freeglut/releases/download/v${version}/freeglut-${version}.tar.gz)
    set(tried "")
    foreach(url IN LISTS urls)
        file(DOWNLOAD ${url} ${path} TIMEOUT 120 INACTIVITY_TIMEOUT 20 STATUS status)
        list(GET status 0 code)
        list(GET status 1 reason)
        if(code EQUAL 0)
            file(SHA256 ${path} got)
            if(got STREQUAL MIRABUZ_FREEGLUT_SHA256)
                message(STATUS "freeglut: ${url}")
                return()
            endif()
            set(reason "SHA-256 ${got}")
        endif()
        string(APPEND tried "\n  ${url}: ${reason}")
        file(REMOVE ${path})
    endforeach()
    message(FATAL_ERROR "freeglut: cannot download freeglut ${version} (SHA-256 ${MIRABUZ_FREEGLUT_SHA256}):${tried}\n"
                        "Download it by hand and give it with -DMIRABUZ_FREEGLUT_TARBALL=<path>.")
endfunction()

# The caller's job count, for freeglut's build: CMAKE_BUILD_PARALLEL_LEVEL,
# or the -j of the make that runs this configuration again; where neither
# gives one, one job, as cmake --build takes then. Never the machine's cores:
# the caller may have fewer (a container, taskset, a shared machine).
function(mirabuz_build_jobs out)
    if(NOT "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
        set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    # (CMake clears MAKEFLAGS for what it runs; MFLAGS keeps the -j.)
    elseif("$ENV{MAKEFLAGS} $ENV{MFLAGS}" MATCHES "(^| )-j([0-9]+)")
        set(jobs ${CMAKE_MATCH_2})
    else()
        set(jobs 1)
    endif()
    set(${out} ${jobs} PARENT_SCOPE)
endfunction()

# Fetches, patches, builds and installs freeglut unless this build folder
# already has it from the same patches, toolchain and flags.
function(mirabuz_build_freeglut)
    file(GLOB patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.patch)
    list(SORT patches)
    # Applied after the others, on the code as they leave it.
    set(lastPatches ${CMAKE_CURRENT_LIST_DIR}/menu-keyboard.patch)
    list(REMOVE_ITEM patches ${lastPatches})
    list(APPEND patches ${lastPatches})
    set(inputs ${patches} ${CMAKE_CURRENT_LIST_FILE})
    if(CMAKE_TOOLCHAIN_FILE)
        list(APPEND inputs ${CMAKE_TOOLCHAIN_FILE})
    endif()
    set(stamp "${MIRABUZ_FREEGLUT_SHA256}\n${MIRABUZ_HARDENING_C_FLAGS}\n")
    foreach(input IN LISTS inputs)
        file(SHA256 ${input} hash)
        string(APPEND stamp "${hash}\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})

    set(stampFile ${MIRABUZ_FREEGLUT_DIR}/built.stamp)
    set(builtStamp "")
    if(EXISTS ${stampFile})
        file(READ ${stampFile} builtStamp)
    endif()

    if(NOT builtStamp STREQUAL stamp)
        mirabuz_build_jobs(jobs)
        message(STATUS "freeglut: fetching ${MIRABUZ_FREEGLUT_VERSION} and building it (once per build folder, "
                       "${jobs} jobs)")
        file(REMOVE_RECURSE ${MIRABUZ_FREEGLUT_DIR})
        file(MAKE_DIRECTORY ${MIRABUZ_FREEGLUT_DIR})
        set(tarball ${MIRABUZ_FREEGLUT_DIR}/freeglut-${MIRABUZ_FREEGLUT_VERSION}.tar.gz)
        mirabuz_fetch_freeglut(${tarball})
        file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${MIRABUZ_FREEGLUT_DIR})
        if(NOT EXISTS ${MIRABUZ_FREEGLUT_SOURCE}/src/x11/fg_main_x11.c)
            message(FATAL_ERROR "freeglut: ${tarball} does not hold freeglut-${MIRABUZ_FREEGLUT_VERSION}/")
        endif()
        foreach(patch IN LISTS patches)
            mirabuz_freeglut_step("applying ${patch}" patch -p1 -N -d ${MIRABUZ_FREEGLUT_SOURCE} -i ${patch})
        endforeach()
        set(toolchain "")
        if(CMAKE_TOOLCHAIN_FILE)
            set(toolchain -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
        endif()
        mirabuz_freeglut_step(configuring ${CMAKE_COMMAND} -S ${MIRABUZ_FREEGLUT_SOURCE} -B ${MIRABUZ_FREEGLUT_DIR}/build
            ${toolchain} -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${MIRABUZ_FREEGLUT_PREFIX}
            # Hardened as the program is (cmake/hardening.cmake).
            "-DCMAKE_C_FLAGS=${MIRABUZ_HARDENING_C_FLAGS}"
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON
            -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_REPLACE_GLUT=ON
            # freeglut 3.4.0 asks for CMake 3.0's policies, which CMake 4 no
            # longer has; it builds with 3.5's (older CMakes ignore this).
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5
            # It is C of its time: C23, GCC 15's default, reads its empty
            # parameter lists as "no parameters".
            -DCMAKE_C_STANDARD=11)
        # Its make on its own count, not joining a parent's (whose job
        # server the configuration cannot reach).
        mirabuz_freeglut_step(building ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS ${CMAKE_COMMAND} --build
                              ${MIRABUZ_FREEGLUT_DIR}/build -j ${jobs})
        # Into this build folder, also where CPack's install runs the
        # configuration again with its staging folder as DESTDIR.
        mirabuz_freeglut_step(installing ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install
                              ${MIRABUZ_FREEGLUT_DIR}/build)
        file(WRITE ${stampFile} "${stamp}")
    endif()
endfunction()

set(MIRABUZ_FREEGLUT_FETCHED ${MIRABUZ_FREEGLUT_DIR}/freeglut-${MIRABUZ_FREEGLUT_VERSION}.tar.gz)

# The web edition takes only freeglut's geometry code (web/web.cmake), which
# none of our fixes touch: the checked tarball unpacked, nothing built.
if(EMSCRIPTEN)
    if(NOT EXISTS ${MIRABUZ_FREEGLUT_SOURCE}/src/fg_geometry.c)
        file(REMOVE_RECURSE ${MIRABUZ_FREEGLUT_DIR})
        file(MAKE_DIRECTORY ${MIRABUZ_FREEGLUT_DIR})
        mirabuz_fetch_freeglut(${MIRABUZ_FREEGLUT_FETCHED})
        file(ARCHIVE_EXTRACT INPUT ${MIRABUZ_FREEGLUT_FETCHED} DESTINATION ${MIRABUZ_FREEGLUT_DIR})
    endif()
    return()
endif()

mirabuz_build_freeglut()
# The checked tarball (MIRABUZ_FREEGLUT_FETCHED) serves the other build
# folders of this build, the Windows and the web one.
find_package(FreeGLUT 3.4 CONFIG REQUIRED PATHS ${MIRABUZ_FREEGLUT_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set_target_properties(FreeGLUT::freeglut_static PROPERTIES IMPORTED_GLOBAL TRUE)
add_library(GLUT::GLUT ALIAS FreeGLUT::freeglut_static)
