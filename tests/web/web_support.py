"""What the web tests share: the page in a browser of its own with its
animation frames handed out by the test (tools/browser.py's interface,
tools/launcher.py's engines), the program's texts, the desktop's views and
pictures from tests/web/desktop_reference.cpp, how pictures are compared,
and the runner each test file ends with.

Each case in each engine is a CTest test of its own and has passed only
when it prints "PASSED web.ENGINE.CASE". The page's animation frames are
handed out by the test (its requestAnimationFrame is the test's), so that
frame N is the same frame N as on the desktop; the page's WebGL calls are
watched to count frames and to read the matrices it draws with."""

import base64
import json
import math
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from launcher import ENGINES, launch  # noqa: E402

# The engine the cases run in (the command line's).
engine = "chromium"

MENU_LABEL = "Ne/pronásledování konvičky zákeřné"
CHASE_ON = "Sledování konvičky divoké, neposedné..."
CAPTION = "Mirabuz"
WIDTH, HEIGHT = 640, 480

# Runs in the page before its own scripts: hands out animation frames on
# request, counts cleared frames, and keeps the matrices of the last draw.
WATCH = """
(() => {
  const watch = window.__watch = {queue: [], cleared: 0, modelView: null, projection: null, modelViews: []};
  const browserFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => { watch.queue.push(callback); return watch.queue.length; };
  // One of the browser's own rendering updates, in which it tells the page
  // of resizes and changed media queries, which it does only when a frame
  // is asked for. (Every promise a case awaits in the page is bounded by
  // the driver's deadline for an answer, a minute unless the case says.)
  watch.rendered = () => new Promise(done => browserFrame(() => done(true)));
  watch.step = count => {
    for (let i = 0; i < count; ++i) {
      const due = watch.queue;
      watch.queue = [];
      due.forEach(callback => callback(performance.now()));
      watch.modelViews.push(watch.modelView);
    }
    return watch.cleared;
  };
  const gl = WebGLRenderingContext.prototype;
  const clear = gl.clear;
  gl.clear = function(mask) {
    if (mask & this.COLOR_BUFFER_BIT) ++watch.cleared;
    return clear.call(this, mask);
  };
  const uniforms = new Map();
  for (const name of ['drawArrays', 'drawElements']) {
    const draw = gl[name];
    gl[name] = function(...args) {
      const program = this.getParameter(this.CURRENT_PROGRAM);
      if (!uniforms.has(program))
        uniforms.set(program, ['u_modelView', 'u_projection'].map(u => this.getUniformLocation(program, u)));
      const [modelView, projection] = uniforms.get(program);
      if (modelView) watch.modelView = Array.from(this.getUniform(program, modelView));
      if (projection) watch.projection = Array.from(this.getUniform(program, projection));
      return draw.apply(this, args);
    };
  }
  // The viewport the program last set (its reshape handler sets it).
  const viewport = gl.viewport;
  gl.viewport = function(...args) {
    watch.viewport = args;
    return viewport.apply(this, args);
  };
  // The drawing buffer (or the part of it `width` x `height` from `left`,
  // `top`) as RGB rows from the top, read within the frame.
  watch.pixels = (left = 0, top = 0, width, height) => {
    const context = document.getElementById('canvas').getContext('webgl');
    width = width ?? context.drawingBufferWidth - left;
    height = height ?? context.drawingBufferHeight - top;
    const rgba = new Uint8Array(width * height * 4);
    context.readPixels(left, context.drawingBufferHeight - top - height, width, height, context.RGBA,
                       context.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x)
        for (let c = 0; c < 3; ++c)
          rgb[(y * width + x) * 3 + c] = rgba[((height - 1 - y) * width + x) * 4 + c];
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(text);
  };
  // Whether the browser would show its own context menu; how often it asked.
  watch.browserMenus = watch.contextMenuEvents = 0;
  window.addEventListener('contextmenu', event => {
    ++watch.contextMenuEvents;
    setTimeout(() => { if (!event.defaultPrevented) ++watch.browserMenus; });
  });
  // How many times a menu came onto the page.
  watch.menusShown = 0;
  new MutationObserver(records => {
    for (const record of records)
      for (const node of record.addedNodes)
        if (node.getAttribute && node.getAttribute('role') == 'menu') ++watch.menusShown;
  }).observe(document, {childList: true, subtree: true});
})();
"""


class Page:
    """The page in a browser of its own, its frames handed out by the
    test."""

    def __init__(self, path, scale=1, frames=1, styles=False, screen=None, mobile=False):
        """`path`: the page's file, or its URL; `screen`: width, height and
        device pixels per CSS pixel, if not 800 x 600 at `scale`; `mobile`:
        a phone's screen (touches, the page's viewport settings)."""
        width, height, scale = screen or (800, 600, scale)
        self.browser = browser(width, height, scale)
        if mobile:
            self.browser.metrics(width, height, scale, mobile=True)
        # Errors the case itself brings about and expects, as patterns.
        self.expected_errors = []
        if styles:
            # DevTools' style inspection, turned on before the page is there:
            # turned on later, it fetches the page's own file: URL to read
            # its styles, which Chromium refuses and logs as an error of the
            # page's ("Unsafe attempt to load URL").
            self.browser.send("DOM.enable")
            self.browser.send("CSS.enable")
        url = path if "://" in path else "file://" + os.path.abspath(path)
        self.browser.open(url, before_load=WATCH)
        if not self.browser.wait_until("window.__watch.queue.length > 0"):
            errors = self.browser.page_errors()
            self.browser.close()
            raise AssertionError(f"the program asked for no frame; errors on the page: {errors}")
        self.step(frames)

    def close(self):
        errors = [e for e in self.browser.page_errors() if not any(re.search(p, e) for p in self.expected_errors)]
        self.browser.close()
        assert not errors, f"JavaScript errors on the page: {errors}"

    def __enter__(self):
        return self

    def __exit__(self, kind, *rest):
        if kind:
            self.browser.close()
        else:
            self.close()

    def js(self, expression):
        return self.browser.evaluate(expression)

    def step(self, count=1):
        """Hands out `count` animation frames; returns the frames cleared so far."""
        return self.js(f"__watch.step({count})")

    def pixels_after(self, count, region=(0, 0, WIDTH, HEIGHT)):
        """The picture after `count` more frames: of `region` (left, top,
        width, height in the drawing buffer's pixels), which must be all
        there."""
        left, top, width, height = region
        data = base64.b64decode(self.js(f"(__watch.step({count}), __watch.pixels({left}, {top}, {width}, {height}))"))
        assert len(data) == width * height * 3, f"{len(data)} bytes of pixels"
        return data

    def menu(self):
        """The open menu: its box and its entries' labels and boxes, or None."""
        return self.js("""(() => {
          const menu = document.querySelector('[role=menu]');
          if (!menu) return null;
          const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
          return {box: box(menu), entries: Array.from(menu.querySelectorAll('[role=menuitem]'))
                                                 .map(e => ({label: e.textContent, box: box(e)}))};
        })()""")

    def box(self, selector):
        """The box of the element `selector` finds: left, top, width and
        height in CSS pixels."""
        return self.js("(r => [r.left, r.top, r.width, r.height])"
                       f"(document.querySelector({json.dumps(selector)}).getBoundingClientRect())")

    def message(self):
        """The open message: caption, text, buttons and the focused element."""
        return self.js("""(() => {
          const dialog = document.getElementById('message');
          if (!dialog.open) return null;
          return {caption: document.getElementById('message-caption').textContent,
                  text: document.getElementById('message-text').textContent,
                  role: dialog.getAttribute('role'), modal: dialog.matches(':modal'),
                  buttons: Array.from(dialog.querySelectorAll('button')).map(b => b.textContent),
                  focused: document.activeElement.textContent};
        })()""")

    def projection(self):
        return self.js("__watch.projection")

    def browser_menus(self):
        """How many times the browser would have shown its own context menu,
        once it has looked at every context-menu event so far."""
        return self.js("new Promise(done => setTimeout(() => done(__watch.browserMenus)))")

    def ended(self):
        return self.js("document.body.classList.contains('ended')")


def centre(box):
    return box[0] + box[2] / 2, box[1] + box[3] / 2


def read_matrices(path):
    rows = []
    with open(path) as file:
        for line in file:
            words = line.split()
            numbers = [w for w in words if w.startswith(("0x", "-0x"))]
            rows.append((" ".join(w for w in words if w not in numbers), [float.fromhex(n) for n in numbers]))
    return rows


def assert_close(web, desktop, what, tolerance=1e-5):
    assert web and len(web) == 16, f"{what}: no matrix on the page ({web})"
    for i, (a, b) in enumerate(zip(web, desktop)):
        assert not math.isnan(a), f"{what}: NaN on the page at {i}: {web}"
        assert abs(a - b) <= tolerance * max(1.0, abs(b)), f"{what}: element {i} is {a} on the page, {b} on Mesa"


def expect_message(page, text):
    message = page.message()
    assert message, "no message after choosing the entry"
    assert message["caption"] == CAPTION, f"caption {message['caption']!r}"
    assert message["text"] == text, f"text {message['text']!r}, expected {text!r}"
    assert message["buttons"] == ["OK"], f"buttons {message['buttons']}"
    assert message["modal"] and message["role"] == "alertdialog", message
    assert message["focused"] == "OK", f"the keyboard is on {message['focused']!r}, not on OK"
    # Frozen: no frame drawn however many the browser offers, and the view
    # still the one from before the choice.
    before, projection = page.step(0), page.projection()
    assert page.step(10) == before, "frames were drawn while the message was up"
    assert page.projection() == projection


def choose_entry_by_clicks(page, x, y):
    """Right click at (x, y), then a click on the entry."""
    browser = page.browser
    browser.click(x, y, "right")
    menu = page.menu()
    assert menu, "the right click opened no menu"
    assert not page.message(), "the click that opened the menu chose its entry"
    browser.click(*centre(menu["entries"][0]["box"]))
    return menu


def answered(page):
    """The message is gone and the program goes on: frames are drawn again
    (the dialog's close event, which the program waits for, comes as a task
    of its own after the dialog has closed)."""
    assert not page.message(), "the message was not answered"
    before = page.step(0)
    deadline = time.monotonic() + 10
    while page.step(1) == before:
        assert time.monotonic() < deadline, "no frames after the message was answered"
        time.sleep(0.02)


# Two colours are the same within 2 % of the full scale in every channel.
SAME = 255 * 2 // 100


# The share of the pixels that may differ from Mesa's picture. Chromium's
# SwiftShader puts line edges a pixel aside (some 150 pixels a frame at 640 x
# 480), up to 0.2 % of them. Firefox and WebKitGTK draw WebGL with the very
# Mesa (llvmpipe) the desktop reference draws with: the same picture, but
# for a lone pixel where the page's vertex arithmetic (in JavaScript) rounds
# otherwise than the desktop's (measured: none at 640 x 480, 7 of 1,825,200
# on a phone on its side), up to one in 100,000.
DIFFERING_SHARE = {"chromium": 1 / 500, "firefox": 1 / 100_000, "webkit": 1 / 100_000}


def differing_allowed(pixels):
    return int(pixels * DIFFERING_SHARE[engine])


def compare_pictures(web, desktop, width=WIDTH, height=HEIGHT):
    """How many pixels differ, and how many of those no shift by one
    pixel explains: line edges fall a pixel apart on different rasterizers,
    so a differing pixel is explained where its colour in one picture lies
    within one pixel of it in the other."""
    def same(a, i, b, j):
        return all(abs(a[i + c] - b[j + c]) <= SAME for c in range(3))

    def near(a, i, b, x, y):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                if 0 <= x + dx < width and 0 <= y + dy < height and same(a, i, b, ((y + dy) * width + x + dx) * 3):
                    return True
        return False

    differing, unexplained = 0, []
    row = width * 3
    for start in range(0, width * height * 3, row):
        # Rows alike to the byte are passed over at once.
        if web[start:start + row] == desktop[start:start + row]:
            continue
        for i in range(start, start + row, 3):
            if web[i:i + 3] == desktop[i:i + 3] or same(web, i, desktop, i):
                continue
            differing += 1
            x, y = (i // 3) % width, (i // 3) // width
            if not (near(web, i, desktop, x, y) or near(desktop, i, web, x, y)):
                unexplained.append((x, y))
    return differing, unexplained


def save_ppm(rgb, path, width=WIDTH, height=HEIGHT):
    with open(path, "wb") as file:
        file.write(b"P6 %d %d 255\n" % (width, height) + rgb)


def read_reference(reference, name):
    with open(os.path.join(reference, name), "rb") as file:
        return file.read()


def standard_view(reference):
    """The desktop's standard view, the first in its views."""
    return read_matrices(os.path.join(reference, "views.txt"))[0][1]


def aimed_views(reference, in_window=False):
    """The desktop's views aimed at each place, ((x, y), matrix); those in
    the window alone if `in_window` (a release may also be beyond it:
    web.release)."""
    views = [(tuple(int(n) for n in name.split()[1:]), m)
             for name, m in read_matrices(os.path.join(reference, "views.txt")) if name.startswith("aimed")]
    return [(at, m) for at, m in views if at[0] < WIDTH and at[1] < HEIGHT] if in_window else views


def browser(width=800, height=600, scale=1, webgl=True):
    """A browser of the engine the cases run in (tools/launcher.py's launch)."""
    return launch(engine, width, height, scale, webgl)


def main(cases, left_out):
    """Runs the case the command line names, of the `case_` functions in
    `cases` (a test file's globals), in its engine, or lists the cases an
    engine runs (those `left_out` does not leave out there)."""
    global engine
    cases = {name[len("case_"):]: function for name, function in cases.items() if name.startswith("case_")}
    if sys.argv[1] == "--cases":
        print(";".join(case for case in cases if case not in left_out.get(sys.argv[2], {})))
        sys.exit(0)
    # What a case has printed is there however it ends (a test killed at
    # its time-out included).
    sys.stdout.reconfigure(line_buffering=True)
    engine, case = sys.argv[1:3]
    assert engine in ENGINES and case in cases and case not in left_out.get(engine, {}), sys.argv[1:3]
    cases[case](sys.argv[3:])
    print(f"PASSED web.{engine}.{case}")
