// A recorder linked in place of GL, GLU, GLUT and the desktop layer: every
// call is kept with its exact arguments, in order, so tests can read them.
#pragma once

#include <array>
#include <string>
#include <vector>

struct Call {
    const char* name = "";
    std::array<double, 9> args{};
    int argCount = 0;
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
// "glTranslatef(5, 0, -5)", for readable failures.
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
