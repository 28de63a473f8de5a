/* The freeglut internals that its geometry code reads, defined for the web
 * (see fg_internal.h here). */
#include <GL/freeglut.h>

#include "fg_internal.h"

/* freeglut's header as it is, with one declaration without a prototype. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstrict-prototypes"
#include "fg_gl2.h"
#pragma GCC diagnostic pop

#include <stdio.h>
#include <stdlib.h>

SFG_Structure fgStructure = {NULL};
SFG_State fgState = {GL_FALSE};

/* The OpenGL 2.0 path is never taken (no current window asks for it), but
 * the code that would take it refers to these. */
FGH_PFNGLGENBUFFERSPROC fghGenBuffers = NULL;
FGH_PFNGLDELETEBUFFERSPROC fghDeleteBuffers = NULL;
FGH_PFNGLBINDBUFFERPROC fghBindBuffer = NULL;
FGH_PFNGLBUFFERDATAPROC fghBufferData = NULL;
FGH_PFNGLENABLEVERTEXATTRIBARRAYPROC fghEnableVertexAttribArray = NULL;
FGH_PFNGLDISABLEVERTEXATTRIBARRAYPROC fghDisableVertexAttribArray = NULL;
FGH_PFNGLVERTEXATTRIBPOINTERPROC fghVertexAttribPointer = NULL;

/* As freeglut says it: the program's name and the message, and for an
 * error the end of the program. Its geometry code gives each message whole,
 * with nothing to put into it, so none is formatted (which would bring a
 * printf into the page). */
static void say(const char* message)
{
    fputs("freeglut (mirabuz): ", stderr);
    fputs(message, stderr);
    fputc('\n', stderr);
}

void fgError(const char* format, ...)
{
    say(format);
    exit(1);
}

void fgWarning(const char* format, ...) { say(format); }
