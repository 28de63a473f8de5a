/*
 * Computes where scene points land in the window: the camera functions supply eye, centre and up,
 * and project builds a view basis from them and divides by depth.
 */
#include "camera.h"

#include <cmath>

namespace {

Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector has no direction, so a camera's eye and centre must differ and its up must not be
// parallel to the view.
Vec3 normalised(Vec3 v)
{
    const double length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

} // namespace

Camera standardCamera() { return {{0, 30, -10}, {0, 0, 0}, {0, 0, 1}}; }
Camera chaseCamera(Vec3 teapot) { return {{0, 30, -10}, teapot, {0, 0, 1}}; }

// Mouse (350, 70) aims at (0, 8, 0), and (639, 479) at (-8, -3, 0).
Camera aimedCamera(int mouseX, int mouseY)
{
    // One unit per 35 pixels, from (10, 10) at the top left; truncating.
    return {{0, 20, -10}, {10.0 - mouseX / 35, 10.0 - mouseY / 35, 0}, {0, 0, 1}};
}

WindowPoint project(const Camera& camera, Vec3 point, int width, int height)
{
    const Vec3 forward = normalised(minus(camera.centre, camera.eye));
    const Vec3 side = normalised(cross(forward, camera.up));
    const Vec3 up = cross(side, forward);
    const Vec3 relative = minus(point, camera.eye);
    const double depth = dot(forward, relative); // distance in front of the eye

    // Dividing by 360 halves the angle as it becomes radians: 40 degrees gives 1 / tan 20°, about
    // 2.75.
    const double focal = 1.0 / std::tan(camera.fieldOfView * M_PI / 360.0);
    const double ndcX = focal / camera.aspect * dot(side, relative) / depth;
    const double ndcY = focal * dot(up, relative) / depth;
    return {(ndcX + 1.0) / 2.0 * width, height - (ndcY + 1.0) / 2.0 * height, depth > 0.0};
}
