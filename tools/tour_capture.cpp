// Preloaded into mirabuz by scripts/tour.sh to record its animation exactly:
// just before each buffer swap it saves the frame the program has drawn, and
// after the last wanted frame it ends the program. The program itself is the
// ordinary binary; only GLX's swap, which GLUT calls, is wrapped.
#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

int setting(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

void saveFrame(int number)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    std::vector<unsigned char> rgb(std::size_t(width * height * 3));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

    char name[64];
    std::snprintf(name, sizeof name, "/frame-%04d.ppm", number);
    const char* directory = std::getenv("MIRABUZ_TOUR_DIR");
    FILE* file = std::fopen((std::string(directory ? directory : ".") + name).c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int row = height - 1; row >= 0; --row) // GL counts rows from the bottom
        std::fwrite(&rgb[std::size_t(row * width * 3)], 1, std::size_t(width * 3), file);
    std::fclose(file);
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const int first = setting("MIRABUZ_TOUR_FIRST", 1);
    static const int last = setting("MIRABUZ_TOUR_LAST", 313);
    static int frame = 0;
    ++frame;
    if (frame >= first && frame <= last)
        saveFrame(frame);
    realSwap(display, drawable);
    if (frame >= last)
        std::exit(0);
}
