# The program's icon, drawn once in packaging/mirabuz.svg and rendered by the
# build: PNGs at the hicolor theme's sizes for the desktop, the 32 and 64
# pixel pictures compiled into the program for its window (_NET_WM_ICON), and
# on Windows an .ico resource in the .exe, with the .exe's other resources.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
if(CMAKE_HOST_WIN32)
    # Windows has a convert.exe of its own; ImageMagick 7 is magick there.
    find_program(MAGICK_CONVERT magick REQUIRED)
else()
    find_program(MAGICK_CONVERT convert REQUIRED)
endif()

set(MIRABUZ_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/mirabuz.svg)
set(MIRABUZ_ICON_SIZES 16 32 48 64 128 256)
set(MIRABUZ_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

set(MIRABUZ_ICON_PNGS "")
foreach(size IN LISTS MIRABUZ_ICON_SIZES)
    set(png ${MIRABUZ_ICON_DIR}/${size}x${size}/mirabuz.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${MIRABUZ_ICON_DIR}/${size}x${size}
                       COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${MIRABUZ_ICON_SVG}
                       DEPENDS ${MIRABUZ_ICON_SVG} VERBATIM)
    list(APPEND MIRABUZ_ICON_PNGS ${png})
endforeach()
add_custom_target(mirabuz_icons ALL DEPENDS ${MIRABUZ_ICON_PNGS})

if(WIN32)
    # The .exe's resources: the icon as an .ico, the version information
    # and the manifest (packaging/mirabuz.rc.in).
    enable_language(RC)
    set(MIRABUZ_ICO ${MIRABUZ_ICON_DIR}/mirabuz.ico)
    add_custom_command(OUTPUT ${MIRABUZ_ICO} COMMAND ${MAGICK_CONVERT} ${MIRABUZ_ICON_PNGS} ${MIRABUZ_ICO}
                       DEPENDS ${MIRABUZ_ICON_PNGS} VERBATIM)
    set(MIRABUZ_MANIFEST ${MIRABUZ_ICON_DIR}/mirabuz.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/mirabuz.manifest.in ${MIRABUZ_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/mirabuz.rc.in ${MIRABUZ_ICON_DIR}/mirabuz.rc @ONLY)
    set_source_files_properties(${MIRABUZ_ICON_DIR}/mirabuz.rc PROPERTIES OBJECT_DEPENDS
                                                                         "${MIRABUZ_ICO};${MIRABUZ_MANIFEST}")
    add_library(mirabuz_icon OBJECT ${MIRABUZ_ICON_DIR}/mirabuz.rc)
else()
    # The window's icon: the pictures as RGBA bytes in a generated source.
    set(pictures "")
    foreach(size 32 64)
        set(rgba ${MIRABUZ_ICON_DIR}/mirabuz-${size}.rgba)
        add_custom_command(OUTPUT ${rgba}
                           COMMAND ${MAGICK_CONVERT} ${MIRABUZ_ICON_DIR}/${size}x${size}/mirabuz.png -depth 8 rgba:${rgba}
                           DEPENDS ${MIRABUZ_ICON_DIR}/${size}x${size}/mirabuz.png VERBATIM)
        list(APPEND pictures ${size} ${rgba})
    endforeach()
    set(source ${MIRABUZ_ICON_DIR}/icon_pictures.cpp)
    add_custom_command(OUTPUT ${source}
                       COMMAND ${CMAKE_COMMAND} -DOUTPUT=${source} "-DPICTURES=${pictures}" -P
                               ${PROJECT_SOURCE_DIR}/packaging/embed_icon.cmake
                       DEPENDS ${PROJECT_SOURCE_DIR}/packaging/embed_icon.cmake ${MIRABUZ_ICON_DIR}/mirabuz-32.rgba
                               ${MIRABUZ_ICON_DIR}/mirabuz-64.rgba VERBATIM)
    add_library(mirabuz_icon STATIC ${source})
    target_include_directories(mirabuz_icon PUBLIC ${PROJECT_SOURCE_DIR}/src)
endif()
