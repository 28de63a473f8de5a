// The page's matrix arithmetic (web/gl_matrix.cpp) against Mesa's own, to
// the bit: each case makes the same calls on Mesa, in a GLUT window on a
// private Xvfb, and on the page's arithmetic, from the same matrix, and
// every element of the two results must be the same float. The cases are
// what the program asks for (the teapot's every placement and turn, the
// standard, chase and aimed views) and the general forms of the same calls.
#include "gl_matrix.h"
#include "gl_window.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

::testing::Environment* const window =
    ::testing::AddGlobalTestEnvironment(new GlWindow(64, 64, GLUT_RGB, "gl_matrix_test"));

// A matrix that is not the identity, so that a call that replaces the
// current matrix rather than multiplying it in is told apart.
constexpr GLfloat start[16] = {0.5f, 0.25f, 0, 0, -0.25f, 2, 0.125f, 0, 0, 0.75f, 1.5f, 0, 3, -1, 0.5f, 1};

// Mesa's result and the page's of `mesa` and `page`, made from `from` with
// `mode` current; how many elements differ (each said, up to a few).
int differences(const std::string& what, const GLfloat from[16], const std::function<void()>& mesa,
                const std::function<void(glmatrix::Matrix)>& page, GLenum mode = GL_PROJECTION)
{
    glMatrixMode(mode);
    glLoadMatrixf(from);
    mesa();
    GLfloat expected[16];
    glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, expected);
    glmatrix::Matrix actual;
    std::memcpy(actual, from, sizeof actual);
    page(actual);
    int differing = 0;
    for (int i = 0; i < 16; ++i)
        if (std::memcmp(&actual[i], &expected[i], sizeof(GLfloat)) != 0 && actual[i] != expected[i]) {
            if (++differing <= 3)
                ADD_FAILURE() << what << ": element " << i << " is " << std::hexfloat << actual[i] << ", Mesa's "
                              << expected[i];
        }
    return differing;
}

constexpr GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::string named(const char* format, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

TEST(PageGlMatrices, TeapotPlacedAndTurnedAsMesaDoes)
{
    // Every place on the path and every angle the teapot is turned by, in
    // steps finer than its own: glLoadIdentity, glTranslatef, glRotated.
    int cases = 0, wrong = 0;
    for (int step = -2600; step <= 2600; ++step) {
        const double angle = step * 0.5;
        const auto x = static_cast<GLfloat>(5.0 - (step % 31) / 3.0), z = static_cast<GLfloat>((step % 17) / 1.7 - 5.0);
        ++cases;
        wrong += differences(
                     named("the teapot at (%g, 0, %g) turned by %g", x, z, angle), identity,
                     [&] {
                         glLoadIdentity();
                         glTranslatef(x, 0.0f, z);
                         glRotated(angle, 0.0, 1.0, 0.0);
                     },
                     [&](glmatrix::Matrix m) {
                         glmatrix::loadIdentity(m);
                         glmatrix::translate(m, x, 0.0f, z);
                         glmatrix::rotate(m, static_cast<GLfloat>(angle), 0.0f, 1.0f, 0.0f);
                     },
                     GL_MODELVIEW) != 0;
        if (wrong > 3)
            break;
    }
    EXPECT_EQ(wrong, 0) << "of " << cases;
}

TEST(PageGlMatrices, RotationsAboutAnyAxisAsMesaDoes)
{
    // The principal axes either way, unit or not, and others; by 0 too.
    const GLfloat axes[][3] = {{1, 0, 0},     {0, 1, 0}, {0, 0, 1},           {-2, 0, 0},    {0, -3, 0},
                               {0, 0, -0.5f}, {1, 1, 1}, {0.3f, 0.5f, -0.8f}, {-4, 0.25f, 2}};
    int wrong = 0;
    for (const auto& axis : axes)
        for (int step = -740; step <= 740; step += 7) {
            const auto angle = static_cast<GLfloat>(step * 1.3);
            wrong += differences(
                         named("turned by %g about (%g, %g, ...)", angle, axis[0], axis[1]), start,
                         [&] { glRotatef(angle, axis[0], axis[1], axis[2]); },
                         [&](glmatrix::Matrix m) { glmatrix::rotate(m, angle, axis[0], axis[1], axis[2]); },
                         GL_MODELVIEW) != 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(PageGlMatrices, TranslationsAndPerspectivesMultipliedInAsMesaDoes)
{
    EXPECT_EQ(differences(
                  "a translation", start, [] { glTranslatef(1.5f, -2.25f, 7.0f); },
                  [](glmatrix::Matrix m) { glmatrix::translate(m, 1.5f, -2.25f, 7.0f); }),
              0);
    // The program's own (aspect -1, near 0), the usual kind, and those GLU
    // leaves alone (near and far equal, no angle, no aspect).
    const double perspectives[][4] = {{40, -1, 0, 10}, {40, 1.333, 0.1, 100}, {75.5, 0.5, 1, 10},
                                      {40, 1, 5, 5},   {0, 1, 0.1, 10},       {40, 0, 0.1, 10}};
    for (const auto& p : perspectives)
        EXPECT_EQ(differences(
                      named("gluPerspective(%g, %g, %g, ...)", p[0], p[1], p[2]), start,
                      [&] { gluPerspective(p[0], p[1], p[2], p[3]); },
                      [&](glmatrix::Matrix m) { glmatrix::perspective(m, p[0], p[1], p[2], p[3]); }),
                  0);
}

TEST(PageGlMatrices, ViewsAsMesasGluMakesThem)
{
    // The program's projection and camera: the standard view, each aimed
    // view (eye at height 20, a centre for every 35 pixels of the window
    // and beyond it), and the chase view at places all over the path.
    auto view = [](double eyeY, double cx, double cy, double cz) {
        return differences(
            named("gluLookAt from height %g at (%g, %g, ...)", eyeY, cx, cy), identity,
            [&] {
                glLoadIdentity();
                gluPerspective(40, -1, 0, 10);
                gluLookAt(0, eyeY, -10, cx, cy, cz, 0, 0, 1);
            },
            [&](glmatrix::Matrix m) {
                glmatrix::loadIdentity(m);
                glmatrix::perspective(m, 40, -1, 0, 10);
                glmatrix::lookAt(m, 0, eyeY, -10, cx, cy, cz, 0, 0, 1);
            });
    };
    int cases = 1, wrong = view(30, 0, 0, 0) != 0;
    for (int cx = -30; cx <= 12; ++cx)
        for (int cy = -30; cy <= 12; ++cy, ++cases)
            wrong += view(20, cx, cy, 0) != 0;
    for (int i = -600; i <= 600; ++i, ++cases) {
        const auto x = static_cast<GLfloat>(i / 120.0), z = static_cast<GLfloat>((i % 97) / 9.7);
        wrong += view(30, double(x), 0.0, double(z)) != 0;
    }
    // And a general one: up neither a unit vector nor at a right angle to
    // the line of sight.
    ++cases;
    wrong += differences(
                 "a general gluLookAt", start, [] { gluLookAt(1, 2, 3, 4, -5, 6, 0.3, 2, 0.7); },
                 [](glmatrix::Matrix m) { glmatrix::lookAt(m, 1, 2, 3, 4, -5, 6, 0.3, 2, 0.7); }) != 0;
    EXPECT_EQ(wrong, 0) << "of " << cases;
}

} // namespace
