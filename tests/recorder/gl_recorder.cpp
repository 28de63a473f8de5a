// Fake GL, GLU and GLUT entry points that record their calls.
#include "recorder.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// One list for the whole process, in call order; clearCalls() empties it but leaves the handlers
// below registered.
std::vector<Call> calls;
GlutHandlers handlers;

// Returns the stored call so that a fake can attach value names to its arguments. The reference
// points into the vector and is good just until the next record(), which may reallocate it.
Call& record(const char* name, std::initializer_list<double> args, const char* text = nullptr)
{
    Call call;
    call.name = name;
    // The checked at() throws if a fake passes more arguments than a Call has room for.
    for (double a : args)
        call.args.at(std::size_t(call.argCount++)) = a;
    if (text)
        call.text = text;
    calls.push_back(std::move(call));
    return calls.back();
}

struct Named {
    unsigned value;
    const char* name;
};
// The # operator takes the argument before macro expansion, so NAMED(GL_LINES) pairs the number
// with the text "GL_LINES".
#define NAMED(value) (Named{value, #value})

} // namespace

// Declared outside the unnamed namespace because Call, which recorder.h shares with other sources,
// points to it through argNames. The tables below are static, so copies of a call can keep those
// pointers.
struct ValueNames {
    std::vector<Named> values;
    bool mask; // named bit by bit, joined with " | "
};

namespace {

const ValueNames primitives{{NAMED(GL_POINTS), NAMED(GL_LINES), NAMED(GL_LINE_LOOP), NAMED(GL_LINE_STRIP),
                             NAMED(GL_TRIANGLES), NAMED(GL_TRIANGLE_STRIP), NAMED(GL_TRIANGLE_FAN), NAMED(GL_QUADS),
                             NAMED(GL_QUAD_STRIP), NAMED(GL_POLYGON)},
                            false};
const ValueNames matrixModes{{NAMED(GL_MODELVIEW), NAMED(GL_PROJECTION), NAMED(GL_TEXTURE)}, false};
const ValueNames faces{{NAMED(GL_FRONT), NAMED(GL_BACK), NAMED(GL_FRONT_AND_BACK)}, false};
// GL_AMBIENT_AND_DIFFUSE is an enum value of its own, not the union of two bits, so this table is
// matched by equality.
const ValueNames materialParameters{{NAMED(GL_AMBIENT), NAMED(GL_DIFFUSE), NAMED(GL_SPECULAR), NAMED(GL_EMISSION),
                                     NAMED(GL_SHININESS), NAMED(GL_AMBIENT_AND_DIFFUSE)},
                                    false};
const ValueNames buffers{
    {NAMED(GL_COLOR_BUFFER_BIT), NAMED(GL_DEPTH_BUFFER_BIT), NAMED(GL_ACCUM_BUFFER_BIT), NAMED(GL_STENCIL_BUFFER_BIT)},
    true};
// GLUT_RGB(A) is 0: a mode without GLUT_INDEX has it.
const ValueNames displayModes{{NAMED(GLUT_RGB), NAMED(GLUT_INDEX), NAMED(GLUT_DOUBLE), NAMED(GLUT_ACCUM),
                               NAMED(GLUT_ALPHA), NAMED(GLUT_DEPTH), NAMED(GLUT_STENCIL), NAMED(GLUT_MULTISAMPLE),
                               NAMED(GLUT_STEREO), NAMED(GLUT_LUMINANCE)},
                              true};
const ValueNames buttons{{NAMED(GLUT_LEFT_BUTTON), NAMED(GLUT_MIDDLE_BUTTON), NAMED(GLUT_RIGHT_BUTTON)}, false};
#undef NAMED

// A value by its name, a mask by the names of its bits (and of its zero
// bit, GLUT_RGB, unless GLUT_INDEX stands in its place); what has no name
// as a number.
std::string nameOf(const ValueNames& names, unsigned value)
{
    std::string out;
    const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " | ") + part; };
    for (const Named& named : names.values) {
        if (!names.mask && named.value == value)
            return named.name;
        // GLUT_RGB has no bit to test, so it is inferred from GLUT_INDEX being absent. It must
        // precede GLUT_INDEX in the table: that bit is cleared from value once named, and a later
        // check would miss it. GLUT_DOUBLE | GLUT_DEPTH, 18, becomes "GLUT_RGB | GLUT_DOUBLE |
        // GLUT_DEPTH".
        const bool zeroBit = named.value == 0 && &names == &displayModes && !(value & GLUT_INDEX);
        // The test for a non-zero named.value matters because (value & 0) == 0 holds for every
        // value.
        if (names.mask && (zeroBit || (named.value && (value & named.value) == named.value))) {
            add(named.name);
            // Removing the named bits leaves in value just those that no entry accounts for.
            value &= ~named.value;
        }
    }
    // Unnamed bits follow the names as one number: 0x4001 given to glClear reads
    // "GL_COLOR_BUFFER_BIT | 1". An empty mask without a zero name reads "0", and an unmatched
    // plain value is its number.
    if (!names.mask || value || out.empty())
        add(std::to_string(value));
    return out;
}

} // namespace

std::vector<Call>& recordedCalls() { return calls; }
void clearCalls() { calls.clear(); }
GlutHandlers& glutHandlers() { return handlers; }

// Returns copies, which stay valid after clearCalls() or further recording.
std::vector<Call> callsNamed(const char* name)
{
    std::vector<Call> found;
    for (const Call& call : calls)
        if (std::string(call.name) == name)
            found.push_back(call);
    return found;
}

// The search includes index `from`, so finding a later call of the same name needs the previous
// index plus one. A negative `from` becomes a huge index and gives -1, so a failed search passed
// straight on fails too.
int findCall(const char* name, int from)
{
    for (std::size_t i = std::size_t(from); i < calls.size(); ++i)
        if (std::string(calls[i].name) == name)
            return int(i);
    return -1;
}

// Writes a call much as source code would: numbers or names first, then the quoted texts, as in
// glutAddMenuEntry(97, "label").
std::string describe(const Call& call)
{
    std::string out = std::string(call.name) + "(";
    for (int i = 0; i < call.argCount; ++i) {
        char number[32];
        // Nine significant digits tell any two floats apart, at the price of showing 0.1f as
        // 0.100000001.
        std::snprintf(number, sizeof number, "%.9g", call.arg(i));
        const ValueNames* names = call.argNames.at(std::size_t(i));
        out += (i ? ", " : "") + (names ? nameOf(*names, unsigned(call.arg(i))) : std::string(number));
    }
    // An opening parenthesis at the end means nothing has been written yet, so the first text
    // needs no comma before it.
    for (const std::string* text : {&call.text, &call.detail})
        if (!text->empty())
            out += (out.back() == '(' ? "\"" : ", \"") + *text + "\"";
    return out + ")";
}

// One call per line, so that a comparison of two recordings shows which call differs.
std::string describeAll(const std::vector<Call>& list)
{
    std::string out;
    for (const Call& call : list)
        out += describe(call) + "\n";
    return out;
}

extern "C" {

void glBegin(GLenum mode) { record("glBegin", {double(mode)}).argNames[0] = &primitives; }
void glEnd() { record("glEnd", {}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex3f", {x, y, z}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { record("glColor3f", {r, g, b}); }
void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}).argNames[0] = &matrixModes; }
void glLoadIdentity() { record("glLoadIdentity", {}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record("glTranslatef", {x, y, z}); }
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) { record("glRotated", {angle, x, y, z}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    // The casts are required: int to double counts as narrowing inside braces, while float to
    // double does not.
    record("glViewport", {double(x), double(y), double(w), double(h)});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { record("glClearColor", {r, g, b, a}); }
void glClear(GLbitfield mask) { record("glClear", {double(mask)}).argNames[0] = &buffers; }
void glMateriali(GLenum face, GLenum name, GLint value)
{
    // Both names are set before anything else is recorded, while the reference still holds.
    Call& call = record("glMateriali", {double(face), double(name), double(value)});
    call.argNames[0] = &faces;
    call.argNames[1] = &materialParameters;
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

void glutInitDisplayMode(unsigned int mode)
{
    record("glutInitDisplayMode", {double(mode)}).argNames[0] = &displayModes;
}
void glutInitWindowSize(int width, int height) { record("glutInitWindowSize", {double(width), double(height)}); }
void glutInitWindowPosition(int x, int y) { record("glutInitWindowPosition", {double(x), double(y)}); }
// Keeps the caller's own pointers, so a test can check which argc and argv arrived, and records
// the count at this moment. Unlike the real glutInit, it removes no options from them.
void glutInit(int* argc, char** argv)
{
    handlers.initArgc = argc;
    handlers.initArgv = argv;
    record("glutInit", {double(*argc)});
}
// Returns 1 because GLUT numbers windows from 1, and 0 stands for no window.
int glutCreateWindow(const char* title)
{
    record("glutCreateWindow", {}, title);
    return 1;
}
void glutReshapeWindow(int width, int height) { record("glutReshapeWindow", {double(width), double(height)}); }
void glutPositionWindow(int x, int y) { record("glutPositionWindow", {double(x), double(y)}); }
void glutSetOption(GLenum option, int value) { record("glutSetOption", {double(option), double(value)}); }
// Answers 0 whatever state is asked for, so code under test sees that value for sizes, times and
// flags alike.
int glutGet(GLenum state)
{
    record("glutGet", {double(state)});
    return 0;
}
// Stores the callback for a test to call through glutHandlers(), in place of the event loop.
// Registering again replaces the one before, as in GLUT; the other handlers work the same way.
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
void glutAttachMenu(int button) { record("glutAttachMenu", {double(button)}).argNames[0] = &buttons; }
// The callback is dropped, so a test can see that one was registered but cannot call it from the
// handlers.
void glutMenuStatusFunc(void (* /*callback*/)(int, int, int)) { record("glutMenuStatusFunc", {}); }
// Returns at once without calling a handler, so whatever follows it in the caller runs too.
void glutMainLoop() { record("glutMainLoop", {}); }
// Leaves a mark in the list but draws nothing: a test that wants the frame must call the display
// handler itself.
void glutPostRedisplay() { record("glutPostRedisplay", {}); }
void glutSwapBuffers() { record("glutSwapBuffers", {}); }
void glutWireTeapot(double size) { record("glutWireTeapot", {size}); }
void glutWireSphere(double radius, GLint slices, GLint stacks)
{
    record("glutWireSphere", {radius, double(slices), double(stacks)});
}
void glutSolidCube(double size) { record("glutSolidCube", {size}); }

} // extern "C"
