// Where the scene's points land in the window, computed from the camera's
// definition (a perspective projection and a look-at transformation), the
// same way for every test that probes pixels.
#pragma once

struct Vec3 {
    double x, y, z;
};

struct Camera {
    Vec3 eye, centre, up;
    double fieldOfView = 40.0;
    double aspect = -1.0; // mirrored left to right
};

// The program's three cameras.
Camera standardCamera();
Camera chaseCamera(Vec3 teapot);
Camera aimedCamera(int mouseX, int mouseY);

struct WindowPoint {
    double column, row; // from the top left corner of the image
    bool inFront;       // false for points behind the eye, which are clipped
};

WindowPoint project(const Camera& camera, Vec3 point, int width, int height);
