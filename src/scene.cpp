// The content of every frame: four objects that never move, and the wire
// teapot with its opening and its endless tour of the triangular path.
//
// The motion state is stored in single precision but every expression is
// evaluated in double precision and rounded when stored. That rule fixes the
// exact sequence of frames (a tour of 286 frames), so each expression below
// widens its float operands before doing any arithmetic.
#include "mirabuz.h"

#include <GL/gl.h>
#include <GL/glut.h>

#include <cstdlib>

float teapotPos[3] = {0.0f, 0.0f, 0.0f};

// The rest of the motion state is the scene's own; it is not declared in
// mirabuz.h, as no other module uses it, but it is left external so that the
// tests can read and set it, frame by frame.
//
// Below 0: the opening. Exactly 0, 15 or 30: turning at corner 0, 1 or 2.
// Strictly between those: travelling side 1, 2 or 3. Wraps from 45 to 0.
float teapotPhase = -100.0f;
// Degrees; counts up through each turn, derived from the phase in the opening.
float teapotAngle = 0.0f;

namespace {

constexpr double teapotSize = 2.0;
constexpr double phaseStep = 0.1;   // leaves a corner once its turn is over
constexpr double sideLength = 15.0; // in units of phase

// Turning on the spot at a corner: the angle eases from its value on arrival
// towards `endAngle`, fastest around `middle`, where the step would reach
// (peak - 5) / 5.
struct Turn {
    double phase;
    float x, z;
    double endAngle, middle;
    int peak;
    float angleAfter; // the orientation the next side is drawn with
};

// Travelling a side: t runs from 0 to 5 as the phase runs through the side;
// the teapot is placed at (x + dx * t, 0, z + dz * t).
struct Side {
    double startPhase;
    float x, z;
    double dx, dz;
    bool rotates;
    double angle;
    float phaseAfter; // where the phase lands on reaching the end of the side
};

// Corner 0 is (5, 0, -5), where the teapot also spins through 1200 degrees;
// corner 1 is (0, 0, 5); corner 2 is (-5, 0, -5).
constexpr Turn turns[] = {
    {0.0, 5.0f, -5.0f, 1200.0, 600.0, 605, 120.0f},
    {15.0, 0.0f, 5.0f, 240.0, 180.0, 65, 240.0f},
    {30.0, -5.0f, -5.0f, 360.0, 300.0, 65, 0.0f},
};

constexpr Side sides[] = {
    {0.0, 5.0f, -5.0f, -1.0, 2.0, true, -120.0, 15.0f},
    {15.0, 0.0f, 5.0f, -1.0, -2.0, true, -240.0, 30.0f},
    {30.0, -5.0f, -5.0f, 2.0, 0.0, false, 0.0, 0.0f},
};

// The opening runs at corner 0: the teapot grows from nothing to full size
// while spinning through 600 degrees.
constexpr double openingStart = -100.0;
constexpr double openingSpin = 600.0;
constexpr float firstSidePhase = 0.1f;

int truncated(double v) { return static_cast<int>(v); }

void placeTeapot(float x, float z)
{
    teapotPos[0] = x;
    teapotPos[1] = 0.0f;
    teapotPos[2] = z;
    glTranslatef(x, 0.0f, z);
}

void turnAtCorner(const Turn& turn)
{
    glLoadIdentity();
    if (double(teapotAngle) < turn.endAngle) {
        placeTeapot(turn.x, turn.z);
        const int step = (turn.peak - std::abs(truncated(turn.middle - teapotAngle))) / 5;
        teapotAngle = float(double(teapotAngle) + step);
        glRotated(-double(teapotAngle), 0.0, 1.0, 0.0);
    } else {
        teapotPhase = float(double(teapotPhase) + phaseStep);
        teapotAngle = turn.angleAfter;
    }
}

void travelSide(const Side& side)
{
    const auto t = float((double(teapotPhase) - side.startPhase) * 5.0 / sideLength);
    glLoadIdentity();
    placeTeapot(float(side.x + side.dx * t), float(side.z + side.dz * t));
    if (side.rotates)
        glRotated(side.angle, 0.0, 1.0, 0.0);

    // Slow near the corners (0.05 per frame), fast in the middle (0.75).
    const double middle = side.startPhase + sideLength / 2.0;
    const int k = std::abs(truncated(middle - teapotPhase));
    teapotPhase = float(double(teapotPhase) + (7.5 - k) / 10.0);
    if (double(teapotPhase) >= side.startPhase + sideLength)
        teapotPhase = side.phaseAfter;
}

// Each stage is tested in order within one step, so a stage that moves the
// phase into a later stage's range lets that stage run in the same frame.
void stepMotion()
{
    for (int corner = 0; corner < 3; ++corner) {
        const Turn& turn = turns[corner];
        const Side& side = sides[corner];
        if (double(teapotPhase) == turn.phase)
            turnAtCorner(turn);
        if (double(teapotPhase) > side.startPhase && double(teapotPhase) < side.startPhase + sideLength)
            travelSide(side);
    }
}

void drawOpeningTeapot()
{
    glLoadIdentity();
    placeTeapot(turns[0].x, turns[0].z);
    // Whole steps only, shrinking as the phase nears 0, where it ends exactly.
    const int growth = std::abs(truncated(10.0 - teapotPhase)) / 10;
    teapotPhase = float(double(teapotPhase) + growth);
    const int grown = std::abs(truncated(openingStart - teapotPhase));
    const auto scale = float(grown / 100.0);
    teapotAngle = float(grown / 100.0 * openingSpin);
    glRotated(double(teapotAngle), 0.0, 1.0, 0.0);
    glutWireTeapot(teapotSize * scale);
    if (teapotPhase >= 0.0f) {
        teapotAngle = turns[0].angleAfter;
        teapotPhase = firstSidePhase;
    }
}

void drawSquare()
{
    glBegin(GL_POLYGON);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(-10.0f, 0.0f, -10.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(10.0f, 0.0f, -10.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(10.0f, 0.0f, 10.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    glVertex3f(-10.0f, 0.0f, 10.0f);
    glEnd();
}

void drawPath()
{
    glColor3f(0.0f, 0.8f, 0.7f);
    glBegin(GL_LINE_LOOP);
    glVertex3f(0.0f, 0.0f, 5.0f);
    glVertex3f(-5.0f, 0.0f, -5.0f);
    glVertex3f(5.0f, 0.0f, -5.0f);
    glEnd();
}

void drawSphere()
{
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 0.6f);
    glTranslatef(5.0f, 0.0f, 1.0f);
    glutWireSphere(1.5, 15, 15);
}

void drawCube()
{
    glLoadIdentity();
    glColor3f(0.6f, 1.0f, 1.0f);
    glTranslatef(-5.0f, 0.0f, 4.0f);
    // Lighting is off, so the material has no visible effect.
    glMateriali(GL_FRONT, GL_SHININESS, 0);
    glutSolidCube(2.0);
}

} // namespace

void drawScene()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawSquare();
    drawPath();
    drawSphere();
    drawCube();

    glColor3f(1.0f, 0.2f, 0.3f);
    stepMotion();
    if (teapotPhase < 0.0f)
        drawOpeningTeapot();
    else
        glutWireTeapot(teapotSize);

    // The camera aimed at the teapot's new position is used from the next frame.
    if (chaseMode)
        setupView();
}
