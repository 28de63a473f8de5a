// Whether a picture shows the scene where a camera puts it: the pixel probes.
#pragma once

#include "camera.h"
#include "pictures.h"

#include <string>
#include <vector>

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
