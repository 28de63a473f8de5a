# What gets installed, and the package made of it: a zip for Windows users,
# a Debian package on Linux. The version is the project's.
set(MIRABUZ_RELEASE_DATE 2026-12-14)
set(CPACK_PACKAGE_NAME mirabuz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MIRABUZ_AUTHOR} <${MIRABUZ_EMAIL}>")
# The folders the install makes are rwxr-xr-x, whatever the umask, as are
# the files' modes, which install() sets itself.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                                WORLD_EXECUTE)

if(WIN32)
    # One folder to unpack anywhere: the program, a read-me for Windows users
    # and the licences, as text files Notepad opens (CRLF line ends, .txt).
    install(TARGETS mirabuz RUNTIME DESTINATION .)
    set(made ${CMAKE_BINARY_DIR}/packaging)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${made}/README.txt @ONLY NEWLINE_STYLE CRLF)
    # (The licences hold no @name@ for configure_file to fill in.)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${made}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    set(texts ${made}/README.txt ${made}/LICENSE.txt)
    if(MIRABUZ_FIXED_FREEGLUT)
        configure_file(${MIRABUZ_FREEGLUT_SOURCE}/COPYING ${made}/LICENSE-freeglut.txt @ONLY NEWLINE_STYLE CRLF)
        list(APPEND texts ${made}/LICENSE-freeglut.txt)
    endif()
    install(FILES ${texts} DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME mirabuz-${PROJECT_VERSION}-win64)
    include(CPack)
    return()
endif()

include(GNUInstallDirs)
# The software centres' id: reverse DNS of the only domain the project names
# (its contact address's), to be changed once it has a home of its own.
set(MIRABUZ_APP_ID org.example.mirabuz)
set(docDir ${CMAKE_INSTALL_DATADIR}/doc/mirabuz)
set(made ${CMAKE_BINARY_DIR}/packaging)

execute_process(COMMAND date -u -R -d "${MIRABUZ_RELEASE_DATE} 12:00" OUTPUT_VARIABLE MIRABUZ_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/mirabuz.6.in ${made}/mirabuz.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${made}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/metainfo.xml.in ${made}/${MIRABUZ_APP_ID}.metainfo.xml @ONLY)

# Compressed as Debian wants them: the most, and without a time stamp.
find_program(GZIP gzip REQUIRED)
foreach(file mirabuz.6 changelog)
    add_custom_command(OUTPUT ${made}/${file}.gz COMMAND ${GZIP} -9nkf ${made}/${file} DEPENDS ${made}/${file}
                       VERBATIM)
endforeach()
add_custom_target(mirabuz_docs ALL DEPENDS ${made}/mirabuz.6.gz ${made}/changelog.gz)

install(TARGETS mirabuz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Like Debian's own packages, without the compilers' version notes.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mirabuz\" COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/mirabuz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${made}/${MIRABUZ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS MIRABUZ_ICON_SIZES)
    install(FILES ${MIRABUZ_ICON_DIR}/${size}x${size}/mirabuz.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MIRABUZ_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${made}/mirabuz.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${made}/changelog.gz DESTINATION ${docDir})

# A Debian package: dependencies from the libraries the program links, plus
# a font with the Czech letters for the message; the binary stripped. The
# synopsis is the project's description, followed by this.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Mirabuz draws a small scene with OpenGL: a square with a colour gradient,
a triangular path, a wire sphere, a solid cube and a wire teapot. After a
short opening in which the teapot grows while it spins, it tours the path
without end, easing along the sides and turning at the corners.
.
The right mouse button turns on a chase view, in which the camera follows
the teapot; the middle button aims the camera; Escape quits. The program's
texts are Czech.")
include(CPack)
