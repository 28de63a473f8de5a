// Mends for the faults of emscripten's legacy GL emulation that this
// program meets, each written from the published definition of the call.
// Definitions in the program take precedence over emscripten's JavaScript
// ones, so the program's calls stay exactly as they are; where the
// emulation itself does the work, its copy under the emscripten_ prefix is
// called.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

extern "C" {
void emscripten_glBegin(GLenum mode);
void emscripten_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
}

namespace {

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

void normalize(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

extern "C" {

// The emulation throws on GL_POLYGON ("unsupported immediate mode 9"). A
// polygon is convex by definition, and a fan from its first vertex covers
// exactly it, with the same triangles that Mesa draws it with.
void glBegin(GLenum mode) { emscripten_glBegin(mode == GL_POLYGON ? GL_TRIANGLE_FAN : mode); }

// Missing from the emulation (a link error). The integer form sets the same
// parameter as the vector form, converted to floating point.
void glMateriali(GLenum face, GLenum pname, GLint param)
{
    const GLfloat value = static_cast<GLfloat>(param);
    emscripten_glMaterialfv(face, pname, &value);
}

// The emulation replaces the current matrix instead of multiplying it, and
// divides by the near distance, which gives NaN for a near distance of 0.
// The published matrix has no such division: with f = cot(fovy / 2),
//   f/aspect 0  0                        0
//   0        f  0                        0
//   0        0  (far+near)/(near-far)    2*far*near/(near-far)
//   0        0  -1                       0
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    const double f = 1.0 / std::tan(fovy * degreesToRadians / 2.0);
    const double depth = zNear - zFar;
    // OpenGL takes matrices column by column: row r of column c is m[4c + r].
    GLdouble m[16] = {};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / depth;
    m[11] = -1.0;
    m[14] = 2.0 * zFar * zNear / depth;
    glMultMatrixd(m);
}

// The emulation's gluLookAt has no effect (its arguments reach its matrix
// code in the wrong order). The published definition: f is the unit vector
// from eye to centre, s = f x up, u = s x f, and the rotation whose rows are
// s, u and -f is multiplied in, followed by a translation by -eye. s is
// made a unit vector before u is taken from it, as every GLU does (where f
// and up are not perpendicular, the reference page's unnormalized s would
// scale the picture).
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    double f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    double up[3] = {upX, upY, upZ};
    normalize(f);
    normalize(up);
    double s[3];
    cross(f, up, s);
    normalize(s);
    double u[3];
    cross(s, f, u);
    const GLdouble m[16] = {s[0], u[0], -f[0], 0, // first column
                            s[1], u[1], -f[1], 0, // second
                            s[2], u[2], -f[2], 0, // third
                            0,    0,    0,     1};
    glMultMatrixd(m);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}
}
