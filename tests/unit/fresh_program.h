// What the unit tests of the program's handlers start from.
#pragma once

#include "program_state.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <string>

// The program in its first state, on a display at 100 %, and nothing
// recorded yet.
class FreshProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        clearCalls();
        desktopDpi() = 96;
    }
};

// What every view sets first: the projection.
inline const std::string projection = "glMatrixMode(GL_PROJECTION)\nglLoadIdentity()\ngluPerspective(40, -1, 0, 10)\n";
