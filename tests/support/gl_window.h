// One GLUT window on a private Xvfb for all of a test program's cases, its
// GL current from the start: a GoogleTest environment, set up before the
// first case.
#pragma once

#include "virtual_display.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

class GlWindow : public ::testing::Environment {
public:
    GlWindow(int width, int height, unsigned int mode, std::string title)
        : width_(width), height_(height), mode_(mode), title_(std::move(title))
    {
    }

    void SetUp() override
    {
        display_ = std::make_unique<VirtualDisplay>();
        setenv("DISPLAY", display_->name().c_str(), 1);
        int argc = 1;
        std::string program = title_;
        char* argv[] = {program.data(), nullptr};
        glutInitDisplayMode(mode_);
        glutInitWindowSize(width_, height_);
        glutInit(&argc, argv);
        glutCreateWindow(title_.c_str());
    }

private:
    int width_, height_;
    unsigned int mode_;
    std::string title_;
    std::unique_ptr<VirtualDisplay> display_;
};
