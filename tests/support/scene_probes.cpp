/*
 * Checks a picture against a scene whose layout is known, by projecting chosen points through the
 * camera and comparing the pixels found there. Points behind the camera or too near the picture's
 * border are skipped, so the number of checks depends on the view and is returned along with the
 * failures. The projected corners of the square serve twice, for their own colours and to tell
 * which border points must show background.
 */
#include "scene_probes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb pathColour{0, 204, 179};
constexpr Rgb sphereColour{255, 255, 153};
constexpr Rgb cubeColour{153, 255, 255};

std::string describe(const char* what, const WindowPoint& p)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s at (%.1f, %.1f)", what, p.column, p.row);
    return text;
}

// Whether the point lies inside the convex quadrilateral, at least `margin`
// pixels from its edges.
bool insideQuad(const WindowPoint (&quad)[4], double column, double row, double margin)
{
    // The sign of the first edge's distance, 0 until it is known. A point inside lies on the same
    // side of all four edges, whichever way round the corners run.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const WindowPoint& a = quad[i];
        const WindowPoint& b = quad[(i + 1) % 4];
        const double length = std::hypot(b.column - a.column, b.row - a.row);
        // The cross product over the edge's length is the signed distance to its line: for an edge
        // from 0, 0 to 10, 0 and the point 5, 3 it is 30 / 10 = 3.
        const double distance =
            ((b.column - a.column) * (row - a.row) - (b.row - a.row) * (column - a.column)) / length;
        if (std::abs(distance) < margin)
            return true; // too close to call: treat as inside
        const int s = distance > 0 ? 1 : -1;
        if (sign && s != sign)
            return false;
        sign = s;
    }
    return true;
}

} // namespace

Probes probeStaticScene(const Picture& picture, const Camera& camera)
{
    Probes probes;
    const auto place = [&](Vec3 p) { return project(camera, p, picture.width, picture.height); };
    const auto check = [&](bool ok, const char* what, const WindowPoint& p) {
        // Counts passes as well as failures, since showsScene asks for a minimum number of checks.
        ++probes.checked;
        if (!ok)
            probes.failures.push_back(describe(what, p));
    };
    const auto visible = [&](const WindowPoint& p, int margin) {
        return p.inFront && picture.contains(p.column, p.row, margin);
    };

    // The square's corners, each in its own colour; a little inside, where
    // the gradient has hardly begun.
    const struct {
        Vec3 corner;
        Rgb colour;
    } corners[] = {{{-10, 0, -10}, {255, 0, 0}},
                   {{10, 0, -10}, {0, 255, 0}},
                   {{10, 0, 10}, {0, 0, 255}},
                   {{-10, 0, 10}, {0, 255, 255}}};
    WindowPoint quad[4];
    for (int i = 0; i < 4; ++i) {
        const Vec3 c = corners[i].corner;
        // The true corner goes into the outline, in order around the square as insideQuad needs,
        // while the colour is sampled at 0.96 of the way out, 9.6 instead of 10.
        quad[i] = place(c);
        const WindowPoint inset = place({c.x * 0.96, 0, c.z * 0.96});
        if (visible(inset, 2))
            check(similar(picture.at(int(inset.column), int(inset.row)), corners[i].colour, 40), "square corner",
                  inset);
    }

    // Black all around the square: the picture's corners and edge midpoints.
    const double w = picture.width - 1, h = picture.height - 1;
    const WindowPoint around[] = {{1, 1, true},     {w - 1, 1, true},     {1, h - 1, true}, {w - 1, h - 1, true},
                                  {w / 2, 1, true}, {w / 2, h - 1, true}, {1, h / 2, true}, {w - 1, h / 2, true}};
    // With a corner behind the camera the four projected points do not outline the square, so the
    // background is not checked at all.
    const bool squareInFront = quad[0].inFront && quad[1].inFront && quad[2].inFront && quad[3].inFront;
    for (const WindowPoint& p : around)
        if (squareInFront && !insideQuad(quad, p.column, p.row, 4))
            check(similar(picture.at(int(p.column), int(p.row)), black, 8), "background", p);

    const WindowPoint sphere = place({5, 0, 1});
    // The margin equals the search radius, which keeps the searched area within the picture.
    if (visible(sphere, 8))
        check(findNear(picture, sphere.column, sphere.row, 8, sphereColour, 40), "sphere", sphere);
    const WindowPoint cube = place({-5, 0, 4});
    if (visible(cube, 3))
        check(findNear(picture, cube.column, cube.row, 3, cubeColour, 40), "cube", cube);

    // The path is one pixel wide and the teapot may stand on part of it, so
    // most, not all, of nine points along it must show it.
    const Vec3 path[] = {{0, 0, 5}, {-5, 0, -5}, {5, 0, -5}};
    int onPath = 0, pathPoints = 0;
    WindowPoint last{};
    for (int side = 0; side < 3; ++side)
        for (const double f : {0.3, 0.5, 0.7}) {
            // The remainder closes the triangle, joining the third corner to the first. On the
            // first side, 0.3 gives x = -1.5 and z = 2.
            const Vec3 a = path[side], b = path[(side + 1) % 3];
            last = place({a.x + f * (b.x - a.x), 0, a.z + f * (b.z - a.z)});
            if (!visible(last, 3))
                continue;
            ++pathPoints;
            onPath += findNear(picture, last.column, last.row, 2, pathColour, 40);
        }
    // Two thirds must match: 6 of 9 points, or 4 of 5. With fewer than five visible the path is
    // not judged. The point passed on merely gives the failure message a position.
    if (pathPoints >= 5)
        check(onPath * 3 >= pathPoints * 2, "path", last);
    return probes;
}

bool showsTeapotAt(const Picture& picture, const Camera& camera, Vec3 teapot, int radius)
{
    const WindowPoint p = project(camera, teapot, picture.width, picture.height);
    // A teapot behind the camera counts as not shown, whatever colour the picture has at the
    // projected place.
    return p.inFront && findNear(picture, p.column, p.row, radius, teapotColour, 40);
}
