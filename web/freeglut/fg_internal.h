/* What freeglut's geometry code (fg_geometry.c, fg_teapot.c) reads of
 * freeglut's internals, for the web, where the rest of freeglut is not
 * built: no current window, so the shapes are drawn the OpenGL 1.1 way,
 * through client-side arrays, which web/shapes.c gathers into one
 * interleaved array per shape. */
#ifndef MIRABUZ_WEB_FG_INTERNAL_H
#define MIRABUZ_WEB_FG_INTERNAL_H

#include <GL/gl.h>

/* The standard headers that freeglut's own fg_internal.h brings, which its
 * geometry code relies on (newer compilers reject the implicit declarations
 * it would otherwise make). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    GLint attribute_v_coord, attribute_v_normal, attribute_v_texture;
} SFG_WindowAttributes;
typedef struct {
    GLboolean VisualizeNormals;
} SFG_WindowState;
typedef struct {
    SFG_WindowAttributes Window;
    SFG_WindowState State;
} SFG_Window;

typedef struct {
    SFG_Window* CurrentWindow;
} SFG_Structure;
typedef struct {
    GLboolean HasOpenGL20;
} SFG_State;

extern SFG_Structure fgStructure;
extern SFG_State fgState;

/* freeglut's fgError never returns: it ends the program. */
_Noreturn void fgError(const char* format, ...);
void fgWarning(const char* format, ...);

/* The program calls the shapes only after glutInit. */
#define FREEGLUT_EXIT_IF_NOT_INITIALISED(name)

#include "shapes.h"

#endif
