#include "gl_matrix.h"

#include <cmath>
#include <cstring>

namespace glmatrix {

namespace {

constexpr double pi = 3.14159265358979323846;

// Row r of column c.
float& at(Matrix m, int r, int c) { return m[4 * c + r]; }

void normalize(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A rotation about a principal axis has exact ones and zeros; about any
// other, the published matrix of the unit axis.
void rotation(Matrix r, float s, float c, float x, float y, float z)
{
    loadIdentity(r);
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        at(r, 0, 0) = at(r, 1, 1) = c;
        at(r, 0, 1) = z < 0.0f ? s : -s;
        at(r, 1, 0) = -at(r, 0, 1);
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        at(r, 0, 0) = at(r, 2, 2) = c;
        at(r, 0, 2) = y < 0.0f ? -s : s;
        at(r, 2, 0) = -at(r, 0, 2);
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        at(r, 1, 1) = at(r, 2, 2) = c;
        at(r, 1, 2) = x < 0.0f ? s : -s;
        at(r, 2, 1) = -at(r, 1, 2);
    } else {
        float axis[3] = {x, y, z};
        normalize(axis);
        const float oneMinusC = 1.0f - c;
        for (int i = 0; i < 3; ++i)
            at(r, i, i) = oneMinusC * (axis[i] * axis[i]) + c;
        const float xy = oneMinusC * (axis[0] * axis[1]), yz = oneMinusC * (axis[1] * axis[2]),
                    zx = oneMinusC * (axis[2] * axis[0]);
        const float xs = axis[0] * s, ys = axis[1] * s, zs = axis[2] * s;
        at(r, 0, 1) = xy - zs;
        at(r, 1, 0) = xy + zs;
        at(r, 0, 2) = zx + ys;
        at(r, 2, 0) = zx - ys;
        at(r, 1, 2) = yz - xs;
        at(r, 2, 1) = yz + xs;
    }
}

} // namespace

void loadIdentity(Matrix m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Each element the sum of its four products, from the left.
void multiply(Matrix m, const Matrix b)
{
    Matrix product;
    for (int r = 0; r < 4; ++r) {
        const float a0 = at(m, r, 0), a1 = at(m, r, 1), a2 = at(m, r, 2), a3 = at(m, r, 3);
        for (int c = 0; c < 4; ++c)
            product[4 * c + r] = a0 * b[4 * c] + a1 * b[4 * c + 1] + a2 * b[4 * c + 2] + a3 * b[4 * c + 3];
    }
    std::memcpy(m, product, sizeof product);
}

void multiply(Matrix m, const double b[16])
{
    Matrix single;
    for (int i = 0; i < 16; ++i)
        single[i] = static_cast<float>(b[i]);
    multiply(m, single);
}

void translate(Matrix m, float x, float y, float z)
{
    for (int r = 0; r < 4; ++r)
        at(m, r, 3) = at(m, r, 0) * x + at(m, r, 1) * y + at(m, r, 2) * z + at(m, r, 3);
}

// The angle in radians is worked out in double precision and rounded; its
// sine and cosine are taken in single precision. A turn by 0 is none.
void rotate(Matrix m, float angle, float x, float y, float z)
{
    if (angle == 0.0f)
        return;
    const auto radians = static_cast<float>(double(angle) * pi / 180.0);
    Matrix r;
    rotation(r, std::sin(radians), std::cos(radians), x, y, z);
    multiply(m, r);
}

// GLU works in double precision and hands GL the matrix to multiply in,
// which GL takes in single precision. With near and far equal, no angle or
// no aspect it does nothing.
void perspective(Matrix m, double fovy, double aspect, double zNear, double zFar)
{
    const double radians = fovy / 2.0 * pi / 180.0;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0)
        return;
    const double cotangent = std::cos(radians) / sine;
    double p[16] = {};
    p[0] = cotangent / aspect;
    p[5] = cotangent;
    p[10] = -(zFar + zNear) / depth;
    p[11] = -1.0;
    p[14] = -2.0 * zNear * zFar / depth;
    multiply(m, p);
}

// GLU's viewing transformation is worked out in single precision: the unit
// vector f from the eye to the centre, the side s = f x up made a unit
// vector, the true up u = s x f; the rotation whose rows are s, u and -f,
// then a translation by -eye (which GL takes in single precision).
void lookAt(Matrix m, double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
            double upY, double upZ)
{
    float f[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                  static_cast<float>(centerZ - eyeZ)};
    const float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    normalize(f);
    float s[3];
    cross(f, up, s);
    normalize(s);
    float u[3];
    cross(s, f, u);
    Matrix r;
    loadIdentity(r);
    for (int c = 0; c < 3; ++c) {
        at(r, 0, c) = s[c];
        at(r, 1, c) = u[c];
        at(r, 2, c) = -f[c];
    }
    multiply(m, r);
    translate(m, static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

} // namespace glmatrix
