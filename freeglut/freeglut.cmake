# freeglut 3.4 from Debian's source package, with the fixes in this folder,
# built as a static library once per build folder (for the platform this
# build folder targets) and offered as GLUT::GLUT.
#
# Why not the system's freeglut: its menus cannot be used by
# press-drag-release when the window is not at the screen's origin (on X11
# and on Windows), "-geometry +X+Y" kills the program, and with Mesa's
# software GL the first menu can stay black; all three are faults in freeglut
# itself, mended here where they lie (one .patch file each). The same build
# serves the Windows cross-build, which has no system freeglut to take.

set(MIRABUZ_FREEGLUT_DIR ${CMAKE_BINARY_DIR}/freeglut)
set(MIRABUZ_FREEGLUT_PREFIX ${MIRABUZ_FREEGLUT_DIR}/install)

# Runs one step of the build, keeping its output in the log unless it fails.
function(mirabuz_freeglut_step what)
    set(log ${MIRABUZ_FREEGLUT_DIR}/build.log)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
    file(APPEND ${log} "${out}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "freeglut: ${what} failed (${result}):\n${out}\nThe whole log: ${log}")
    endif()
endfunction()

# Fetches, patches, builds and installs freeglut unless this build folder
# already has it from the same patches and toolchain.
function(mirabuz_build_freeglut)
    file(GLOB patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.patch)
    list(SORT patches)
    set(inputs ${patches} ${CMAKE_CURRENT_LIST_FILE} ${PROJECT_SOURCE_DIR}/scripts/debian-source.sh)
    if(CMAKE_TOOLCHAIN_FILE)
        list(APPEND inputs ${CMAKE_TOOLCHAIN_FILE})
    endif()
    set(stamp "")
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
        message(STATUS "freeglut: fetching Debian's source package and building it (once per build folder)")
        file(REMOVE_RECURSE ${MIRABUZ_FREEGLUT_DIR})
        file(MAKE_DIRECTORY ${MIRABUZ_FREEGLUT_DIR})
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source.sh freeglut ${MIRABUZ_FREEGLUT_DIR}/source
                        OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE out RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR NOT EXISTS ${source}/src/x11/fg_main_x11.c)
            message(FATAL_ERROR "freeglut: cannot get Debian's source package:\n${out}")
        endif()
        foreach(patch IN LISTS patches)
            mirabuz_freeglut_step("applying ${patch}" patch -p1 -N -d ${source} -i ${patch})
        endforeach()
        set(toolchain "")
        if(CMAKE_TOOLCHAIN_FILE)
            set(toolchain -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
        endif()
        mirabuz_freeglut_step(configuring ${CMAKE_COMMAND} -S ${source} -B ${MIRABUZ_FREEGLUT_DIR}/build ${toolchain}
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${MIRABUZ_FREEGLUT_PREFIX}
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON
            -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_REPLACE_GLUT=ON)
        cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
        mirabuz_freeglut_step(building ${CMAKE_COMMAND} --build ${MIRABUZ_FREEGLUT_DIR}/build -j ${cores})
        mirabuz_freeglut_step(installing ${CMAKE_COMMAND} --install ${MIRABUZ_FREEGLUT_DIR}/build)
        file(WRITE ${stampFile} "${stamp}")
    endif()
endfunction()

mirabuz_build_freeglut()
find_package(FreeGLUT 3.4 CONFIG REQUIRED PATHS ${MIRABUZ_FREEGLUT_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set_target_properties(FreeGLUT::freeglut_static PROPERTIES IMPORTED_GLOBAL TRUE)
add_library(GLUT::GLUT ALIAS FreeGLUT::freeglut_static)
