// GLX as the desktop layer sees it, played by the test: a current window on
// a made-up display, the extensions and renderer the test chooses, and
// swap-interval functions that record their calls.
#include "glx_recorder.h"
#include "recorder.h"

#include <GL/glx.h>

#include <cstring>
#include <type_traits>

namespace {

// Only DefaultScreen looks inside the display; it reads screen 0.
std::remove_pointer_t<_XPrivDisplay> display{};
GLXDrawable drawable = 0;
std::string extensions;
std::string rendererName;

void record(const char* name, std::initializer_list<double> args)
{
    Call call;
    call.name = name;
    for (double a : args)
        call.args.at(std::size_t(call.argCount++)) = a;
    recordedCalls().push_back(call);
}

void swapIntervalExt(Display* on, GLXDrawable window, int interval)
{
    record("glXSwapIntervalEXT", {on == fakeDisplay() ? 1.0 : 0.0, double(window), double(interval)});
}

int swapIntervalMesa(unsigned int interval)
{
    record("glXSwapIntervalMESA", {double(interval)});
    return 0;
}

} // namespace

Display* fakeDisplay() { return reinterpret_cast<Display*>(&display); }

void setCurrentGlx(GLXDrawable window, const std::string& extensionList, const std::string& renderer)
{
    drawable = window;
    extensions = extensionList;
    rendererName = renderer;
}

extern "C" {

Display* glXGetCurrentDisplay() { return drawable ? fakeDisplay() : nullptr; }
GLXDrawable glXGetCurrentDrawable() { return drawable; }

const char* glXQueryExtensionsString(Display* /*display*/, int screen)
{
    record("glXQueryExtensionsString", {double(screen)});
    return extensions.c_str();
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name)
{
    const auto* function = reinterpret_cast<const char*>(name);
    if (std::strcmp(function, "glXSwapIntervalEXT") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&swapIntervalExt);
    if (std::strcmp(function, "glXSwapIntervalMESA") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&swapIntervalMesa);
    return nullptr;
}

const GLubyte* glGetString(GLenum name)
{
    return name == GL_RENDERER ? reinterpret_cast<const GLubyte*>(rendererName.c_str()) : nullptr;
}

} // extern "C"
