# Hardening for every C and C++ target of a desktop build, and for our
# freeglut alike (MIRABUZ_HARDENING_C_FLAGS, which freeglut/freeglut.cmake
# gives freeglut's own configuration), as Debian builds its own packages.
#
# Linux: the flags of all of dpkg-buildflags' hardening features, without its
# optimisation and debugging flags, which the build type sets; what Debian
# 12's dpkg lacks of that set (-fstack-clash-protection, -fcf-protection) is
# added, and without dpkg-buildflags the whole set is. PIE, RELRO and
# BIND_NOW come with them.
#
# MinGW-w64: the stack protector and fortified functions, whose checks (in
# libssp) are linked in statically like the rest, and ASLR with high entropy
# and DEP asked for by name rather than left to the linker's defaults.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

set(fortify -D_FORTIFY_SOURCE=2)
set(common -fstack-protector-strong -Wformat -Werror=format-security)
set(cFlags "")
set(cxxFlags "")
set(linkFlags "")

# dpkg-buildflags' flags of one kind (CPPFLAGS, CFLAGS, ...) as a list.
function(mirabuz_debian_flags kind out)
    # Run in the source folder: Debian's flags map that folder's path to "."
    # in what the compiler writes.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS}
                            --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O)")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(WIN32 AND MINGW)
    set(cFlags ${common})
    set(cxxFlags ${common})
    # The stack protector's flag on the link line links libssp in.
    set(linkFlags -fstack-protector-strong LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(DPKG_BUILDFLAGS)
        mirabuz_debian_flags(CPPFLAGS cppFlags)
        mirabuz_debian_flags(CFLAGS cFlags)
        mirabuz_debian_flags(CXXFLAGS cxxFlags)
        mirabuz_debian_flags(LDFLAGS linkFlags)
        # glibc's fortified functions need the optimiser, which Debug
        # builds go without: the level Debian gives, kept apart.
        set(fortify ${cppFlags})
        list(FILTER fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE=")
        list(FILTER cppFlags EXCLUDE REGEX "^-D_FORTIFY_SOURCE=")
        list(PREPEND cFlags ${cppFlags})
        list(PREPEND cxxFlags ${cppFlags})
    else()
        set(cFlags ${common})
        set(cxxFlags ${common})
        set(linkFlags -Wl,-z,relro -Wl,-z,now)
    endif()
    foreach(flag -fstack-clash-protection -fcf-protection)
        if(NOT flag IN_LIST cxxFlags)
            string(MAKE_C_IDENTIFIER "MIRABUZ_HAS${flag}" supported)
            check_cxx_compiler_flag(${flag} ${supported})
            if(${supported})
                list(APPEND cFlags ${flag})
                list(APPEND cxxFlags ${flag})
            endif()
        endif()
    endforeach()
    # A program is marked for Intel's control-flow enforcement (IBT, SHSTK)
    # only if every object linked into it is. Debian's C library (12 and 13)
    # ships its start files unmarked: their few lines keep to plain calls and
    # returns, as a shadow stack needs, and lack only the landing pads of
    # indirect-branch tracking, which Linux does not enforce in user space.
    # So the program, all of ours and freeglut's objects built with
    # -fcf-protection, is marked all the same.
    if("-fcf-protection" IN_LIST cxxFlags)
        set(CMAKE_REQUIRED_FLAGS -fcf-protection)
        set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,cet-report=error)
        check_cxx_source_compiles("int main() { return 0; }" MIRABUZ_START_FILES_MARKED)
        unset(CMAKE_REQUIRED_FLAGS)
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        if(NOT MIRABUZ_START_FILES_MARKED)
            list(APPEND linkFlags -Wl,-z,ibt -Wl,-z,shstk)
        endif()
    endif()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
endif()

set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options("$<$<COMPILE_LANGUAGE:C>:${cFlags}>" "$<$<COMPILE_LANGUAGE:CXX>:${cxxFlags}>"
                    "$<$<AND:${optimised},$<COMPILE_LANGUAGE:C,CXX>>:${fortify}>")
add_link_options(${linkFlags})
list(JOIN cFlags " " MIRABUZ_HARDENING_C_FLAGS)
string(STRIP "${MIRABUZ_HARDENING_C_FLAGS} ${fortify}" MIRABUZ_HARDENING_C_FLAGS)
