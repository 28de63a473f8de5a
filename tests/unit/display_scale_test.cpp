// The display's scale as the X11 and Windows desktop layers take it: the
// window's sizes in the display's pixels, and the mouse's points back in the
// window's logical pixels.
#include "display_scale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using desktop::inDisplayPixels;
using desktop::inLogicalPixels;
using desktop::usableDpi;

TEST(DisplayScaleTest, TakesTheDesktopsScaleInWholeDotsPerInchFrom100To500Percent)
{
    struct Case {
        double given;
        int taken;
    };
    const Case cases[] = {
        {96, 96},   {144, 144}, {192, 192}, {120.4, 120},    {143.6, 144},    {72, 96},  {0, 96},
        {-144, 96}, {480, 480}, {1e9, 480}, {HUGE_VAL, 480}, {-HUGE_VAL, 96}, {NAN, 96}, // what the desktop layers make
                                                                                         // of no number
    };
    for (const Case& c : cases)
        EXPECT_EQ(usableDpi(c.given), c.taken) << "given " << c.given;
}

TEST(DisplayScaleTest, SizesTheWindowInTheDisplaysPixels)
{
    struct Case {
        int logical, dpi, physical;
    };
    const Case cases[] = {
        {640, 96, 640},  {480, 96, 480},  {640, 144, 960},    {480, 144, 720}, {640, 192, 1280},
        {480, 192, 960}, {640, 120, 800}, {320, 144, 480},    {321, 144, 482}, // 481.5, to the nearest
        {1, 144, 2},     {1, 120, 1},     {7000, 480, 32767},                  // no larger than a window can be
    };
    for (const Case& c : cases)
        EXPECT_EQ(inDisplayPixels(c.logical, c.dpi), c.physical) << c.logical << " at " << c.dpi << " dpi";
}

TEST(DisplayScaleTest, TakesAPointBackToTheLogicalPixelItIsPartOf)
{
    struct Case {
        int physical, dpi, logical;
    };
    const Case cases[] = {
        {0, 144, 0},
        {1, 144, 0},
        {2, 144, 1},
        {52, 144, 34},
        {53, 144, 35},
        {54, 144, 36},
        {959, 144, 639},
        {719, 144, 479},
        {69, 192, 34},
        {70, 192, 35},
        {1279, 192, 639},
        {350, 96, 350},
        // Left of and above the window, where a release can be: toward minus
        // infinity, not toward zero.
        {-1, 144, -1},
        {-2, 144, -2},
        {-105, 144, -70},
        {-106, 144, -71},
        {-1, 192, -1},
        {INT_MAX, 96, INT_MAX},
        {INT_MIN, 96, INT_MIN},
        {INT_MIN, 192, INT_MIN / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inLogicalPixels(c.physical, c.dpi), c.logical) << c.physical << " at " << c.dpi << " dpi";
}

// The window's physical pixels, whatever the scale, are its logical ones
// from 0 to 639 and 479: the middle button aims across all of them, and
// not past them.
TEST(DisplayScaleTest, TheWindowsPixelsAreItsLogicalOnesAtEveryScale)
{
    for (const int dpi : {96, 120, 144, 168, 192, 240, 288, 480})
        for (const int logical : {640, 480}) {
            SCOPED_TRACE(std::to_string(logical) + " at " + std::to_string(dpi) + " dpi");
            const int physical = inDisplayPixels(logical, dpi);
            EXPECT_EQ(inLogicalPixels(physical - 1, dpi), logical - 1);
            EXPECT_EQ(inLogicalPixels(physical, dpi), logical);
            EXPECT_EQ(inLogicalPixels(-1, dpi), -1);
        }
}

} // namespace
