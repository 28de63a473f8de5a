// Fake GL, GLU and GLUT entry points that record their calls.
#include "recorder.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>

#include <cstdio>
#include <initializer_list>

namespace {

std::vector<Call> calls;
GlutHandlers handlers;

void record(const char* name, std::initializer_list<double> args, const char* text = nullptr)
{
    Call call;
    call.name = name;
    for (double a : args)
        call.args.at(std::size_t(call.argCount++)) = a;
    if (text)
        call.text = text;
    calls.push_back(std::move(call));
}

} // namespace

std::vector<Call>& recordedCalls() { return calls; }
void clearCalls() { calls.clear(); }
GlutHandlers& glutHandlers() { return handlers; }

std::vector<Call> callsNamed(const char* name)
{
    std::vector<Call> found;
    for (const Call& call : calls)
        if (std::string(call.name) == name)
            found.push_back(call);
    return found;
}

int findCall(const char* name, int from)
{
    for (std::size_t i = std::size_t(from); i < calls.size(); ++i)
        if (std::string(calls[i].name) == name)
            return int(i);
    return -1;
}

std::string describe(const Call& call)
{
    std::string out = std::string(call.name) + "(";
    for (int i = 0; i < call.argCount; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%.9g", call.arg(i));
        out += (i ? ", " : "") + std::string(number);
    }
    for (const std::string* text : {&call.text, &call.detail})
        if (!text->empty())
            out += (out.back() == '(' ? "\"" : ", \"") + *text + "\"";
    return out + ")";
}

std::string describeAll(const std::vector<Call>& list)
{
    std::string out;
    for (const Call& call : list)
        out += describe(call) + "\n";
    return out;
}

extern "C" {

void glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void glEnd() { record("glEnd", {}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex3f", {x, y, z}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { record("glColor3f", {r, g, b}); }
void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
void glLoadIdentity() { record("glLoadIdentity", {}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record("glTranslatef", {x, y, z}); }
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) { record("glRotated", {angle, x, y, z}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    record("glViewport", {double(x), double(y), double(w), double(h)});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { record("glClearColor", {r, g, b, a}); }
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
void glMateriali(GLenum face, GLenum name, GLint value)
{
    record("glMateriali", {double(face), double(name), double(value)});
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    record("gluPerspective", {fovy, aspect, zNear, zFar});
}
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux, GLdouble uy,
               GLdouble uz)
{
    record("gluLookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz});
}

void glutInitDisplayMode(unsigned int mode) { record("glutInitDisplayMode", {double(mode)}); }
void glutInitWindowSize(int width, int height) { record("glutInitWindowSize", {double(width), double(height)}); }
void glutInitWindowPosition(int x, int y) { record("glutInitWindowPosition", {double(x), double(y)}); }
void glutInit(int* argc, char** argv)
{
    handlers.initArgc = argc;
    handlers.initArgv = argv;
    record("glutInit", {double(*argc)});
}
int glutCreateWindow(const char* title)
{
    record("glutCreateWindow", {}, title);
    return 1;
}
void glutDisplayFunc(void (*callback)())
{
    handlers.display = callback;
    record("glutDisplayFunc", {});
}
void glutReshapeFunc(void (*callback)(int, int))
{
    handlers.reshape = callback;
    record("glutReshapeFunc", {});
}
void glutKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    handlers.keyboard = callback;
    record("glutKeyboardFunc", {});
}
void glutMouseFunc(void (*callback)(int, int, int, int))
{
    handlers.mouse = callback;
    record("glutMouseFunc", {});
}
int glutCreateMenu(void (*callback)(int))
{
    handlers.menu = callback;
    record("glutCreateMenu", {});
    return 1;
}
void glutAddMenuEntry(const char* label, int value) { record("glutAddMenuEntry", {double(value)}, label); }
void glutAttachMenu(int button) { record("glutAttachMenu", {double(button)}); }
void glutMenuStatusFunc(void (* /*callback*/)(int, int, int)) { record("glutMenuStatusFunc", {}); }
void glutMainLoop() { record("glutMainLoop", {}); }
void glutPostRedisplay() { record("glutPostRedisplay", {}); }
void glutSwapBuffers() { record("glutSwapBuffers", {}); }
void glutWireTeapot(double size) { record("glutWireTeapot", {size}); }
void glutWireSphere(double radius, GLint slices, GLint stacks)
{
    record("glutWireSphere", {radius, double(slices), double(stacks)});
}
void glutSolidCube(double size) { record("glutSolidCube", {size}); }

} // extern "C"
