// A recorder linked in place of GL, GLU, GLUT and the desktop layer: every
// call is kept with its exact arguments, in order, so tests can read them.
#pragma once

#include <array>
#include <string>
#include <vector>

// The names of the values an argument of GL or GLUT can take.
struct ValueNames;

struct Call {
    const char* name = "";
    std::array<double, 9> args{};
    int argCount = 0;
    // For an argument that is one of GL's or GLUT's named values or masks,
    // the names describe() shows ("GL_PROJECTION"); null for a number.
    std::array<const ValueNames*, 9> argNames{};
    std::string text;   // labels, titles and captions, as the bytes passed
    std::string detail; // a message's text

    double arg(int i) const { return args.at(std::size_t(i)); }
};

std::vector<Call>& recordedCalls();
void clearCalls();

// The calls named `name`, in order.
std::vector<Call> callsNamed(const char* name);
// Index of the first call named `name` at or after `from`, or -1.
int findCall(const char* name, int from = 0);
// "glTranslatef(5, 0, -5)", "glMatrixMode(GL_PROJECTION)", for readable
// failures.
std::string describe(const Call& call);
std::string describeAll(const std::vector<Call>& calls);

// What GLUT was handed, so tests can play GLUT's part.
struct GlutHandlers {
    void (*display)() = nullptr;
    void (*reshape)(int, int) = nullptr;
    void (*keyboard)(unsigned char, int, int) = nullptr;
    void (*mouse)(int, int, int, int) = nullptr;
    void (*menu)(int) = nullptr;
    int* initArgc = nullptr;
    char** initArgv = nullptr;
    // What the desktop layer was handed before GLUT started.
    int preparedArgc = 0;
    char** preparedArgv = nullptr;
};
GlutHandlers& glutHandlers();

// The display's scale the recorded desktop layer converts the mouse's
// points with, in dots per inch: 96 (100 %) unless a test sets another.
int& desktopDpi();
