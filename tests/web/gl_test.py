#!/usr/bin/env python3
"""The page's own GL on WebGL (web/gl.cpp, web/webgl.js) in real browsers,
Chromium, Firefox and WebKitGTK, against the desktop program on Mesa
(tests/web/desktop_reference.cpp), and the page's weight.

    gl_test.py ENGINE CASE PAGE REFERENCE_FOLDER
    gl_test.py --cases ENGINE      the cases ENGINE runs, for CMake
    gl_test.py weight PAGE         the page's weight, raw and with gzip -9

Each has passed only when it prints "PASSED web.ENGINE.CASE" (or
"PASSED web.weight")."""

import os
import subprocess
import sys

import web_support
from web_support import Page, aimed_views, answered, choose_entry_by_clicks, main, read_matrices, standard_view

# The most the page may weigh, as it is and as a server sends it compressed.
MOST_BYTES = 150_000
MOST_GZIPPED = 50_000

# Counts what the page hands WebGL (buffers' data, or their size where only
# a size is given; textures' pixels) and the buffers it makes; installed on
# WebGL's own calls, which the page looks up at each call.
COUNT_UPLOADS = """(() => {
  if (window.__uploads) return;
  const uploads = window.__uploads = {bytes: 0, buffers: 0};
  const gl = WebGLRenderingContext.prototype;
  const sizeOf = data => typeof data == 'number' ? data
      : ArrayBuffer.isView(data) || data instanceof ArrayBuffer ? data.byteLength : data.width * data.height * 4;
  const data = {bufferData: a => a[1], bufferSubData: a => a[2], texImage2D: a => a[a.length - 1],
                texSubImage2D: a => a[a.length - 1]};
  for (const [name, given] of Object.entries(data)) {
    const call = gl[name];
    gl[name] = function(...args) { uploads.bytes += sizeOf(given(args)); return call.apply(this, args); };
  }
  const create = gl.createBuffer;
  gl.createBuffer = function() { ++uploads.buffers; return create.call(this); };
})()"""

# The page's frames, each handed out alone: what each handed WebGL.
BYTES_PER_FRAME = """(count => {
  const handed = [];
  for (let i = 0; i < count; ++i) {
    const before = __uploads.bytes;
    __watch.step(1);
    handed.push(__uploads.bytes - before);
  }
  return handed;
})"""


def case_uploads(args):
    """Each shape's vertices are handed to WebGL once for each size it is
    drawn at: while the teapot grows in the opening, the teapot at its new
    size; from then on nothing at all, in the standard, aimed and chase
    views alike, and no buffer made after the opening."""
    page_path = args[0]
    with Page(page_path, frames=0) as page:
        page.js(COUNT_UPLOADS)
        opening = page.js(f"{BYTES_PER_FRAME}(27)")
        buffers = page.js("__uploads.buffers")
        print(f"the opening: {opening[0]} bytes in its first frame, then {opening[1:5]}..., {buffers} buffers")
        assert opening[0] > 0, "the first frame handed WebGL nothing: no shapes drawn?"
        assert all(0 < handed < opening[0] for handed in opening[1:]), \
            f"the opening's frames after the first each hand over the teapot at its new size alone: {opening}"
        standard = page.js(f"{BYTES_PER_FRAME}(300)")
        page.browser.click(320, 240, "middle")
        aimed = page.js(f"{BYTES_PER_FRAME}(50)")
        choose_entry_by_clicks(page, 300, 200)
        page.browser.key("Enter")
        answered(page)
        chase = page.js(f"{BYTES_PER_FRAME}(300)")
        for what, handed in (("the standard view", standard), ("the aimed view", aimed), ("the chase view", chase)):
            print(f"{what}: {len(handed)} frames, {sum(handed)} bytes handed to WebGL")
            assert sum(handed) == 0, f"{what}: handed WebGL {handed[:20]}... bytes, frame by frame, after the opening"
        assert page.js("__uploads.buffers") == buffers, \
            f"{page.js('__uploads.buffers') - buffers} buffers made after the opening"


def case_exact_views(args):
    """The projection the page draws with is Mesa's and its GLU's to the
    bit: the standard view, every aimed view, and the chase view in each of
    500 frames, aimed at the teapot where the frame before left it."""
    page_path, reference = args
    standard = standard_view(reference)
    aimed = aimed_views(reference, in_window=True)
    chase = [m for _, m in read_matrices(os.path.join(reference, "chase.txt"))]
    with Page(page_path) as page:
        assert page.projection() == standard, f"the standard view: {page.projection()} on the page, {standard}"
        for (x, y), matrix in aimed:
            page.browser.click(x, y, "middle")
            page.step(1)
            assert page.projection() == matrix, \
                f"aimed at ({x}, {y}): {page.projection()} on the page, {matrix} on Mesa"
        choose_entry_by_clicks(page, 300, 200)
        page.browser.key("Enter")
        answered(page)
        followed = page.js("""(() => {
          const seen = [];
          for (let i = 0; i < 500; ++i) seen.push([__watch.step(0), (__watch.step(1), __watch.projection)]);
          return seen;
        })()""")
    for drawn, projection in followed:
        assert drawn < len(chase), f"frame {drawn}: beyond the desktop's {len(chase)}"
        assert projection == chase[drawn - 1], \
            f"the chase view after frame {drawn}: {projection} on the page, {chase[drawn - 1]} on Mesa"
    print(f"the standard view, {len(aimed)} aimed views and the chase view after frames {followed[0][0]} to"
          f" {followed[-1][0]}: Mesa's, to the bit")


# Records every message the page's scripts give the console, of any kind.
RECORD_CONSOLE = """
window.__console = [];
for (const kind of ['log', 'info', 'warn', 'error', 'debug']) {
  const say = console[kind].bind(console);
  console[kind] = (...words) => { window.__console.push(kind + ': ' + words.join(' ')); say(...words); };
}
window.__cleared = 0;
const clear = WebGLRenderingContext.prototype.clear;
WebGLRenderingContext.prototype.clear = function(mask) { ++window.__cleared; return clear.call(this, mask); };
"""


def case_console(args):
    """The page says nothing on the console, of any kind: not as it loads,
    not while it draws, not around the menu and the message."""
    with web_support.browser() as browser:
        browser.open("file://" + os.path.abspath(args[0]), before_load=RECORD_CONSOLE)
        assert browser.wait_until("window.__cleared > 60"), "the page draws no frames"
        browser.click(200, 150, "right")
        browser.key("Enter")
        assert browser.wait_until("document.getElementById('message').open", 10), "no message after the menu"
        browser.key("Enter")
        assert browser.wait_until(f"window.__cleared > {browser.evaluate('window.__cleared') + 10}"), \
            "no frames after the message"
        said = browser.evaluate("window.__console")
        errors = browser.page_errors()
    assert said == [], f"the page said on the console: {said}"
    assert not errors, f"errors on the page: {errors}"


def weight(page_path):
    """The page's weight is within what is allowed, as it is and as gzip -9
    compresses it."""
    size = os.path.getsize(page_path)
    gzipped = len(subprocess.run(["gzip", "-9", "-c", page_path], check=True, capture_output=True).stdout)
    print(f"the page: {size} bytes, {gzipped} with gzip -9")
    assert size <= MOST_BYTES, f"the page weighs {size} bytes, more than {MOST_BYTES}"
    assert gzipped <= MOST_GZIPPED, f"the page weighs {gzipped} bytes with gzip -9, more than {MOST_GZIPPED}"


if __name__ == "__main__":
    if sys.argv[1] == "weight":
        sys.stdout.reconfigure(line_buffering=True)
        weight(sys.argv[2])
        print("PASSED web.weight")
        sys.exit(0)
    main(globals(), {})
