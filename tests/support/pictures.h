// Pictures: what a window shows, read from the X server, compared and saved.
#pragma once

#include "x_types.h"

#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels; // rows from the top

    Rgb at(int column, int row) const { return pixels[std::size_t(row * width + column)]; }
    bool contains(double column, double row, int margin = 0) const
    {
        return column >= margin && row >= margin && column < width - margin && row < height - margin;
    }
};

bool similar(Rgb a, Rgb b, int tolerance);
// Whether a pixel of `colour` lies within `radius` pixels of the point.
bool findNear(const Picture& picture, double column, double row, int radius, Rgb colour, int tolerance);
// How many pixels differ between two pictures; pictures of different sizes
// differ everywhere. Throws on an empty picture.
long countDifferences(const Picture& a, const Picture& b);
// The colour most of the picture has.
Rgb mostCommonColour(const Picture& picture);
// How many pixels of `picture` have a colour that none of `palette` has:
// the colours in between that a stretched, blurred picture has and the
// sharp one does not.
long pixelsOfOtherColours(const Picture& picture, const Picture& palette);
bool savePng(const Picture& picture, const std::string& path);

// What the window shows; throws if it cannot be read (the window is gone or
// unmapped), so that a failed grab never passes for a picture.
Picture grab(Display* display, Window window);
// The same, empty if it cannot be read: for polling a window that may not be
// there yet.
Picture tryGrab(Display* display, Window window);
// The whole screen.
Picture screen(Display* display);
