/*
 * Reads windows from the X server into rows of RGB values, compares and counts colours in them and
 * writes them out as PNG files. tryGrab does the reading and returns an empty picture when there
 * is nothing to read; grab turns that case into an exception, and screen is grab on the root
 * window. The colour counts pack a pixel into one number, red in the highest byte, as a key for
 * maps and sets.
 */
#include "pictures.h"

#include "window_tree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

bool similar(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

bool findNear(const Picture& picture, double column, double row, int radius, Rgb colour, int tolerance)
{
    // The neighbourhood is a square; positions outside the picture are skipped, so a point near or
    // beyond the border is allowed.
    for (int r = int(row) - radius; r <= int(row) + radius; ++r)
        for (int c = int(column) - radius; c <= int(column) + radius; ++c)
            if (picture.contains(c, r) && similar(picture.at(c, r), colour, tolerance))
                return true;
    return false;
}

long countDifferences(const Picture& a, const Picture& b)
{
    // An empty picture is a grab that never happened: comparing it would
    // find nothing and prove nothing.
    if (a.pixels.empty() || b.pixels.empty())
        throw std::invalid_argument("countDifferences: an empty picture (a failed grab?) cannot be compared");
    // The larger pixel count stands for every pixel being different.
    if (a.width != b.width || a.height != b.height)
        return long(std::max(a.pixels.size(), b.pixels.size()));
    long count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        count += !similar(a.pixels[i], b.pixels[i], 0);
    return count;
}

bool savePng(const Picture& picture, const std::string& path)
{
    // ImageMagick turns a binary PPM into the PNG.
    const std::string ppm = path + ".ppm";
    FILE* file = std::fopen(ppm.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (const Rgb& p : picture.pixels) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                        static_cast<unsigned char>(p.b)};
        std::fwrite(bytes, 1, 3, file);
    }
    std::fclose(file);
    // Run without a shell, so that no path can change the command.
    const pid_t child = fork();
    if (child == 0) {
        execlp("convert", "convert", ppm.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit leaves without flushing the stdio buffers copied from
        // the test or running its exit handlers, and 127 makes converted false.
        _exit(127);
    }
    int status = 0;
    const bool converted =
        child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The PPM has to last until the child has ended, so it is removed only after waitpid.
    std::remove(ppm.c_str());
    return converted;
}

Rgb mostCommonColour(const Picture& picture)
{
    std::map<long, int> counts;
    for (const Rgb& p : picture.pixels)
        ++counts[(long(p.r) << 16) | (p.g << 8) | p.b];
    // Black is the starting candidate, with a count of 0 unless it occurs, so an empty picture
    // gives black. On a tie the lower packed number stays, as only a greater count replaces it.
    long most = 0;
    for (const auto& [colour, count] : counts)
        if (count > counts[most])
            most = colour;
    return {int(most >> 16), int((most >> 8) & 0xFF), int(most & 0xFF)};
}

long pixelsOfOtherColours(const Picture& picture, const Picture& palette)
{
    std::set<long> colours;
    for (const Rgb& p : palette.pixels)
        colours.insert((long(p.r) << 16) | (p.g << 8) | p.b);
    long others = 0;
    for (const Rgb& p : picture.pixels)
        others += colours.count((long(p.r) << 16) | (p.g << 8) | p.b) == 0 ? 1 : 0;
    return others;
}

Picture tryGrab(Display* display, Window window)
{
    const Geometry g = geometryOf(display, window);
    Picture picture;
    if (g.width <= 0 || g.height <= 0)
        return picture;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(g.width), unsigned(g.height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = g.width;
    picture.height = g.height;
    picture.pixels.reserve(std::size_t(g.width * g.height));
    for (int row = 0; row < g.height; ++row)
        for (int column = 0; column < g.width; ++column) {
            // Takes the pixel as 0xRRGGBB: 0x80FF10 becomes (128, 255, 16).
            const unsigned long p = XGetPixel(image, column, row);
            picture.pixels.push_back({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
        }
    XDestroyImage(image);
    return picture;
}

Picture grab(Display* display, Window window)
{
    Picture picture = tryGrab(display, window);
    if (picture.pixels.empty()) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        throw std::runtime_error(std::string("cannot grab window ") + id + ": it is gone, unmapped or off the screen");
    }
    return picture;
}

Picture screen(Display* display) { return grab(display, DefaultRootWindow(display)); }
