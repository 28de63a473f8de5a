/*
 * Asks the X server about a window through Xlib and turns the answers into plain C++ values.
 * Buffers that Xlib allocates are copied and then freed here, so callers own what they get. Both
 * icon functions walk the flat list that listProperty returns for _NET_WM_ICON. A missing property
 * gives an empty or zero result, not an exception.
 */
#include "window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::string utf8Property(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    // The length counts 32-bit units, so 4096 reads at most 16384 bytes; longer text is cut there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, XInternAtom(display, "UTF8_STRING", False), &type,
                           &format, &count, &after, &data) != Success)
        return "";
    std::string text = data && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
    if (data)
        XFree(data);
    return text;
}

std::string textProperty(Display* display, Window window, const char* name)
{
    XTextProperty property;
    if (!XGetTextProperty(display, window, &property, XInternAtom(display, name, False)))
        return "";
    char** list = nullptr;
    int count = 0;
    std::string text;
    // Only the first string of a list is kept. A positive return means some characters could not
    // be converted, and leaves the text empty.
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) == Success && count > 0)
        text = list[0];
    if (list)
        XFreeStringList(list);
    XFree(property.value);
    return text;
}

std::vector<unsigned long> listProperty(Display* display, Window window, const char* name, unsigned long type,
                                        long limit)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // Xlib hands 32-bit items over as longs, 8 bytes each on 64-bit Linux, hence the cast to
    // unsigned long.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, limit, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        items.assign(reinterpret_cast<const unsigned long*>(data),
                     reinterpret_cast<const unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return items;
}

namespace {

// A window's _NET_WM_ICON: for each picture its width, its height and its
// ARGB pixels.
std::vector<unsigned long> iconProperty(Display* display, Window window)
{
    return listProperty(display, window, "_NET_WM_ICON", XA_CARDINAL, 1 << 20);
}

} // namespace

std::string iconSizes(Display* display, Window window)
{
    const std::vector<unsigned long> items = iconProperty(display, window);
    std::string sizes;
    // Each picture takes two size items plus its pixels: after a 32x32 one at 0, the next starts
    // at 2 + 1024 = 1026.
    for (std::size_t i = 0; i + 2 <= items.size(); i += 2 + items[i] * items[i + 1])
        sizes += (sizes.empty() ? "" : " ") + std::to_string(items[i]) + "x" + std::to_string(items[i + 1]);
    return sizes;
}

Picture iconPicture(Display* display, Window window, int size)
{
    const std::vector<unsigned long> items = iconProperty(display, window);
    Picture picture;
    for (std::size_t i = 0; i + 2 <= items.size(); i += 2 + items[i] * items[i + 1]) {
        const auto pixels = std::size_t(size * size);
        // The pixels must all be present too, since the limit in iconProperty can cut the last
        // picture short.
        if (items[i] != unsigned(size) || items[i + 1] != unsigned(size) || i + 2 + pixels > items.size())
            continue;
        picture.width = picture.height = size;
        for (std::size_t p = 0; p < pixels; ++p) {
            const unsigned long argb = items[i + 2 + p];
            // Alpha is dropped: 0x80FF4000 becomes 255, 64, 0.
            picture.pixels.push_back({int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)});
        }
        break;
    }
    return picture;
}

Window transientFor(Display* display, Window window)
{
    Window owner = 0;
    return XGetTransientForHint(display, window, &owner) ? owner : 0;
}

bool keepsCoveredContents(Display* display, Window window)
{
    XWindowAttributes attributes{};
    // A failed query counts as false; WhenMapped and Always both count as true.
    return XGetWindowAttributes(display, window, &attributes) && attributes.backing_store != NotUseful;
}
