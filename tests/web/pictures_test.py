"""The web edition's pictures and motion against the desktop program's
render path on Mesa (tests/web/desktop_reference.cpp): frames at full size
and at four times it, and the teapot's matrix in a thousand frames.

    pictures_test.py ENGINE CASE PAGE REFERENCE_FOLDER
    pictures_test.py --cases ENGINE     the cases ENGINE runs, for CMake"""

import os

from web_support import (
    HEIGHT, WIDTH, Page, assert_close, compare_pictures, differing_allowed, main, read_matrices, read_reference,
    save_ppm)

def case_picture(args):
    page_path, reference = args
    frames = [40, 150, 260]
    with Page(page_path, frames=0) as page:
        done = 0
        for frame in frames:
            web = page.pixels_after(frame - done)
            done = frame
            desktop = read_reference(reference, f"frame-{frame}.rgb")
            differing, unexplained = compare_pictures(web, desktop)
            unexplained = len(unexplained)
            print(f"frame {frame}: {differing} of {WIDTH * HEIGHT} pixels differ by more than 2 %,"
                  f" {unexplained} of them more than a line's shift by one pixel")
            if differing or unexplained:
                save_ppm(web, os.path.join(reference, f"web-frame-{frame}.ppm"))
            # A missing or misplaced object (the path alone is some 800
            # pixels) differs by more.
            assert differing <= differing_allowed(WIDTH * HEIGHT), f"frame {frame}: {differing} pixels differ"
            assert unexplained == 0, f"frame {frame}: {unexplained} pixels differ beyond a line's shift"


def case_motion(args):
    page_path, reference = args
    desktop = [m for _, m in read_matrices(os.path.join(reference, "motion.txt"))]
    with Page(page_path, frames=0) as page:
        page.step(len(desktop))
        web = page.js("__watch.modelViews")
    assert len(web) == len(desktop) == 1000, f"{len(web)} frames on the page, {len(desktop)} on the desktop"
    places = turns = 0
    for frame, (w, d) in enumerate(zip(web, desktop), start=1):
        # Where the teapot is: to the bit.
        assert w[12:15] == d[12:15], f"frame {frame}: the teapot at {w[12:15]} on the page, {d[12:15]} on Mesa"
        places += 1
        # How it is turned: the same angle, computed on each side in single
        # precision (Mesa in C, the page's own GL in WebAssembly).
        assert_close(w, d, f"frame {frame}: the teapot's model-view matrix", tolerance=1e-6)
        turns += w == d
    print(f"{places} frames: the teapot's position identical to the bit in every frame, its whole matrix in {turns}")


# The sphere's colour, and how far around it the fine picture is compared.
SPHERE = (255, 255, 153)


FINE = 4


def sphere_pixels(rgb):
    """Where the sphere's colour is, as indices of pixels."""
    return [i // 3 for i in range(0, len(rgb), 3) if all(abs(rgb[i + c] - SPHERE[c]) <= 12 for c in range(3))]


def case_picture_fine(args):
    """Frame 150 at four times the window's size, where each line of the
    wire sphere stands clear of the next (at full size they lie a pixel
    apart, so a missing line is explained by its neighbour), against Mesa's
    at that size, over the sphere."""
    page_path, reference = args
    width, height = WIDTH * FINE, HEIGHT * FINE
    desktop = read_reference(reference, f"frame-150-{width}x{height}.rgb")
    spots = sphere_pixels(desktop)
    xs, ys = [p % width for p in spots], [p // width for p in spots]
    margin = 8
    left, top = min(xs) - margin, min(ys) - margin
    region = (left, top, max(xs) + margin - left + 1, max(ys) + margin - top + 1)
    crop = b"".join(desktop[((top + y) * width + left) * 3:((top + y) * width + left + region[2]) * 3]
                    for y in range(region[3]))
    with Page(page_path, scale=FINE, frames=0) as page:
        assert page.js("[canvas.width, canvas.height]") == [width, height]
        web = page.pixels_after(150, region)
    differing, unexplained = compare_pictures(web, crop, region[2], region[3])
    # Two rasterizers give a line of the same length the same pixels but
    # for an end pixel now and then, so the sphere's 435 segments cover as
    # many on both; a segment missing along each ring is some 8 pixels less
    # for each (measured 5 more of 10,393 on the page, and 108 fewer with
    # each ring's closing segment missing: it lies at the sphere's outline,
    # within a pixel of other lines, which explain it pixel by pixel).
    on_page, on_mesa = len(sphere_pixels(web)), len(sphere_pixels(crop))
    print(f"the sphere at {FINE} x, {region[2]} x {region[3]} pixels: {differing} differ by more than 2 %,"
          f" {len(unexplained)} of them more than a line's shift by one pixel; its lines cover {on_page} pixels"
          f" on the page, {on_mesa} on Mesa")
    if unexplained or abs(on_page - on_mesa) > on_mesa // 400:
        save_ppm(web, os.path.join(reference, "web-sphere.ppm"), region[2], region[3])
        save_ppm(crop, os.path.join(reference, "desktop-sphere.ppm"), region[2], region[3])
    assert not unexplained, f"the sphere: {len(unexplained)} pixels differ beyond a line's shift: {unexplained[:10]}"
    assert abs(on_page - on_mesa) <= on_mesa // 400, \
        f"the sphere's lines cover {on_page} pixels on the page, {on_mesa} on Mesa: more than 0.25 % apart"


if __name__ == "__main__":
    main(globals(), {})
