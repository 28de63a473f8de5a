# The web edition, configured with emscripten's toolchain (scripts/web.sh):
# the program's core sources, unchanged, with the web's desktop layer
# (src/desktop_web.cpp), GLUT (web/glut.js), our own small GL on WebGL
# (web/gl.cpp, web/webgl.js) and freeglut's own shapes, made into one
# self-contained page, mirabuz.html.
enable_language(C)
set(WEB ${PROJECT_SOURCE_DIR}/web)

# freeglut's geometry code from the pinned tarball, beside our stand-in for
# the internals it reads: its files include "fg_internal.h" from their own
# folder first, so they are compiled from a copy next to ours.
include(freeglut/freeglut.cmake)
set(shapeSources ${CMAKE_BINARY_DIR}/freeglut-shapes)
foreach(file fg_geometry.c fg_teapot.c fg_teapot_data.h fg_gl2.h)
    configure_file(${MIRABUZ_FREEGLUT_SOURCE}/src/${file} ${shapeSources}/${file} COPYONLY)
endforeach()
foreach(file fg_internal.h shapes.h)
    configure_file(${WEB}/freeglut/${file} ${shapeSources}/${file} COPYONLY)
endforeach()

add_library(mirabuz_web_shapes STATIC ${shapeSources}/fg_geometry.c ${shapeSources}/fg_teapot.c
                                      ${WEB}/freeglut/fg_adapter.c ${WEB}/shapes.cpp)
target_include_directories(mirabuz_web_shapes PRIVATE ${shapeSources})
target_include_directories(mirabuz_web_shapes SYSTEM PRIVATE ${MIRABUZ_FREEGLUT_SOURCE}/include)
target_compile_features(mirabuz_web_shapes PRIVATE cxx_std_17)
# freeglut's code as it is; our own with our warnings.
set_source_files_properties(${shapeSources}/fg_geometry.c ${shapeSources}/fg_teapot.c PROPERTIES COMPILE_OPTIONS -w)
set_source_files_properties(${WEB}/freeglut/fg_adapter.c ${WEB}/shapes.cpp PROPERTIES COMPILE_OPTIONS
                                                                                      "${MIRABUZ_WARNING_FLAGS}")

add_library(mirabuz_web_options INTERFACE)
target_compile_features(mirabuz_web_options INTERFACE cxx_std_17)
target_link_libraries(mirabuz_web_options INTERFACE mirabuz_warnings)

# The texts, with the menu's label handed to GLUT as UTF-8, as the web's
# GLUT takes it.
add_library(mirabuz_texts STATIC src/texts.cpp)
target_include_directories(mirabuz_texts PUBLIC src)
target_compile_definitions(mirabuz_texts PRIVATE MIRABUZ_AUTHOR="${MIRABUZ_AUTHOR}" MIRABUZ_EMAIL="${MIRABUZ_EMAIL}"
                                                 MIRABUZ_UTF8_MENU_LABELS=1)
target_link_libraries(mirabuz_texts PRIVATE mirabuz_web_options)

add_executable(mirabuz src/app.cpp src/chase.cpp src/scene.cpp src/view.cpp src/desktop_web.cpp ${WEB}/gl.cpp
                       ${WEB}/gl_matrix.cpp ${WEB}/glut_calls.cpp)
target_include_directories(mirabuz PRIVATE src ${WEB})
target_link_libraries(mirabuz PRIVATE mirabuz_web_options mirabuz_texts mirabuz_web_shapes)
set_target_properties(mirabuz PROPERTIES SUFFIX .js LINK_DEPENDS "${WEB}/glut.js;${WEB}/webgl.js")
target_link_options(mirabuz PRIVATE
    # Our GLUT, whose calls replace emscripten's, and the WebGL side of our GL.
    --js-library=${WEB}/glut.js --js-library=${WEB}/webgl.js
    # The modal message waits for the page's dialog. Only the functions that
    # call that wait, and those that call them, can be suspended: the
    # program's own calls are followed, and the menu's call into the
    # program, which calls its handler through a pointer, is added.
    -sASYNCIFY=1 -sASYNCIFY_IGNORE_INDIRECT=1 -sASYNCIFY_ADD=[webGlutCallMenu]
    # One file: the WebAssembly inside the JavaScript, for a browser;
    # compiled from there at once, which emscripten 3.1.6 would otherwise do
    # only after trying to fetch it as a data: URL, a connection that the
    # page's policy refuses.
    -sSINGLE_FILE=1 -sWASM_ASYNC_COMPILATION=0 -sENVIRONMENT=web -sFILESYSTEM=0
    # The smaller of emscripten's allocators: the page allocates little, once.
    -sMALLOC=emmalloc
    -sEXPORTED_FUNCTIONS=_main,_webGlutCallMenu)
# Debian 12's emcc finds Debian's acorn, for optimizing the JavaScript, only
# on NODE_PATH.
set_target_properties(mirabuz PROPERTIES CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")

add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/mirabuz.html
    COMMAND ${CMAKE_COMMAND} -DPAGE=${WEB}/page.html -DPROGRAM=$<TARGET_FILE:mirabuz>
            -DICON=${PROJECT_SOURCE_DIR}/packaging/mirabuz.svg -DOUTPUT=${CMAKE_BINARY_DIR}/mirabuz.html
            -P ${WEB}/inline.cmake
    DEPENDS mirabuz ${WEB}/page.html ${WEB}/inline.cmake ${PROJECT_SOURCE_DIR}/packaging/mirabuz.svg
    COMMENT "The page: build/web/mirabuz.html")
add_custom_target(mirabuz_page ALL DEPENDS ${CMAKE_BINARY_DIR}/mirabuz.html)
