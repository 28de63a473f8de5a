// The least a client does with indirect GLX: an indirect context made
// current on a window, one frame cleared and swapped. The tests run it to
// learn what an X server makes of indirect GLX before they judge what the
// program does when asked for it (-indirect). Exit status 0 if it worked,
// 2 if the server refused, 3 if it took the context but has no renderer
// behind it; a server that crashes ends it through Xlib.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count == 0)
        return 2;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
    XSetWindowAttributes window{};
    window.colormap = XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
    const Window drawable = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, visual->depth,
                                          InputOutput, visual->visual, CWColormap, &window);
    const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, False);
    if (!context || !glXMakeContextCurrent(display, drawable, drawable, context))
        return 2;
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (!renderer || !*renderer)
        return 3;
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(display, drawable);
    glFinish();
    XSync(display, False);
    return 0;
}
