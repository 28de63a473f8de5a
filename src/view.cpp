// The projection and the camera: the standard view, the chase view and the
// view aimed with the middle mouse button.
//
// The camera's viewing transformation lives in the projection matrix, so the
// scene can reset the model-view matrix for every object without losing it.
#include "mirabuz.h"

#include "desktop.h"

#include <GL/glu.h>
#include <GL/glut.h>

namespace {

// An aspect of -1 mirrors the picture left to right. The near distance of 0
// collapses every depth onto the far plane, so nothing in front of the eye is
// clipped by distance; depth testing is off, so that costs nothing.
constexpr double fieldOfView = 40.0;
constexpr double aspect = -1.0;
constexpr double nearDistance = 0.0;
constexpr double farDistance = 10.0;

constexpr double eyeX = 0.0, eyeY = 30.0, eyeZ = -10.0;
constexpr double aimedEyeY = 20.0;
constexpr double upX = 0.0, upY = 0.0, upZ = 1.0;

// The aimed centre moves one unit for every 35 pixels, from (10, 10) at the
// window's top left corner: the window's logical pixels, those of a display
// at 100 %, as the window is sized in them.
constexpr int pixelsPerUnit = 35;
constexpr int aimOrigin = 10;

void loadProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, aspect, nearDistance, farDistance);
}

// Same as (-v) / 35 + 10 with truncating division, but without negating v,
// which would overflow for INT_MIN.
int aimCoordinate(int v) { return aimOrigin - v / pixelsPerUnit; }

} // namespace

void setupView()
{
    loadProjection();
    if (chaseMode)
        gluLookAt(eyeX, eyeY, eyeZ, teapotPos[0], teapotPos[1], teapotPos[2], upX, upY, upZ);
    else
        gluLookAt(eyeX, eyeY, eyeZ, 0.0, 0.0, 0.0, upX, upY, upZ);
}

void onMouse(int button, int /*state*/, int x, int y)
{
    // Press and release both aim, so the release wins.
    if (chaseMode || button != GLUT_MIDDLE_BUTTON)
        return;
    loadProjection();
    gluLookAt(eyeX, aimedEyeY, eyeZ, aimCoordinate(desktop::logicalPixels(x)), aimCoordinate(desktop::logicalPixels(y)),
              0.0, upX, upY, upZ);
}
