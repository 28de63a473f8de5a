// The floor of a frame: a GLX client that does nothing but what every frame
// of every program here does, clear the colour and depth buffers and swap,
// with a window of the same kind (RGBA, double-buffered, with depth) and no
// toolkit. XSync after the swap, as the frame is not done before the X
// server has it. -geometry WIDTHxHEIGHT+X+Y as for the others.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("glx_floor: cannot open the display\n", stderr);
        return 1;
    }
    int x = 0;
    int y = 0;
    unsigned width = 640;
    unsigned height = 480;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-geometry") == 0)
            XParseGeometry(argv[i + 1], &x, &y, &width, &height);

    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        std::fputs("glx_floor: no RGBA double-buffered visual with depth\n", stderr);
        return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, root, x, y, width, height, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap, &windowAttributes);
    XMapWindow(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    glXMakeCurrent(display, window, context);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    for (;;) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glXSwapBuffers(display, window);
        XSync(display, False);
    }
}
