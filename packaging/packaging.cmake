# What gets installed, and the package made of it: a zip for Windows users,
# a Debian package on Linux.
set(CPACK_PACKAGE_NAME mirabuz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MIRABUZ_AUTHOR} <${MIRABUZ_EMAIL}>")

if(WIN32)
    # One folder to unpack anywhere: the program, how to use it, its licence.
    install(TARGETS mirabuz RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME mirabuz-${PROJECT_VERSION}-win64)
else()
    include(GNUInstallDirs)
    install(TARGETS mirabuz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/mirabuz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # A Debian package whose dependencies come from the libraries it links.
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
