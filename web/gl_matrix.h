// The matrix arithmetic of the page's GL (web/gl.cpp), done as Mesa and its
// GLU do it, so that the page draws with the desktop's matrices to the bit:
// matrices of single-precision floats, column by column (row r of column c
// is m[4c + r]), each product and sum rounded to single precision in the
// order Mesa computes them; GLU's own arithmetic as Mesa's GLU does it.
// Plain C++, so that the tests can hold it against Mesa itself.
#pragma once

namespace glmatrix {

using Matrix = float[16];

void loadIdentity(Matrix m);
// m = m * b.
void multiply(Matrix m, const Matrix b);
// m = m * b, b given in double precision, as glMultMatrixd takes it.
void multiply(Matrix m, const double b[16]);
void translate(Matrix m, float x, float y, float z);
void rotate(Matrix m, float angle, float x, float y, float z);
void perspective(Matrix m, double fovy, double aspect, double zNear, double zFar);
void lookAt(Matrix m, double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
            double upY, double upZ);

} // namespace glmatrix
