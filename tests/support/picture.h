// A captured picture and the pixel probes that say whether it shows the
// scene's static objects where a camera puts them.
#pragma once

#include "camera.h"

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
bool savePng(const Picture& picture, const std::string& path);

struct Probes {
    int checked = 0;
    std::vector<std::string> failures;
};

// The square's corners, the background around it, the path, the sphere and
// the cube, as `camera` shows them. Only points inside the picture count.
Probes probeStaticScene(const Picture& picture, const Camera& camera);
// The teapot's colour near where `camera` shows `teapot`.
bool showsTeapotAt(const Picture& picture, const Camera& camera, Vec3 teapot, int radius);

constexpr Rgb teapotColour{255, 51, 77};
