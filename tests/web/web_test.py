#!/usr/bin/env python3
"""The web edition in real browsers, Chromium, Firefox and WebKitGTK, driven
with real input events (tools/browser.py), against the desktop program's
own render path on Mesa (tests/web/desktop_reference.cpp).

    web_test.py ENGINE CASE PAGE [REFERENCE_FOLDER]
    web_test.py --cases ENGINE      the cases ENGINE runs, for CMake

Each case in each engine is a CTest test of its own and has passed only
when it prints "PASSED web.ENGINE.CASE". The page's animation frames are
handed out by the test (its requestAnimationFrame is the test's), so that
frame N is the same frame N as on the desktop; the page's WebGL calls are
watched to count frames and to read the matrices it draws with."""

import base64
import html.parser
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from browser import ENGINES, launch  # noqa: E402

# The engine the cases run in (the command line's).
engine = "chromium"
# What an engine cannot do, so the cases that need it are left out there.
LEFT_OUT = {
    "firefox": {"fonts": "which font draws each letter is told by DevTools alone (CSS.getPlatformFontsForNode)",
                "touch": "its touches make no long-press gesture, and the page opens the menu on a long press"
                         " from the browser's context-menu event"},
    "webkit": {"fonts": "which font draws each letter is told by DevTools alone (CSS.getPlatformFontsForNode)",
               "touch": "X input has no touches, and WebKitGTK no touch emulation"},
}

TITLE = "Q417 - Zápočet, 2000 jaro, {author}, {email}"
MENU_LABEL = "Ne/pronásledování konvičky zákeřné"
CHASE_ON = "Sledování konvičky divoké, neposedné..."
CHASE_OFF = "Už se mi točí hlava. Dost pronásledování..."
CAPTION = "Mirabuz"
WIDTH, HEIGHT = 640, 480
TEAPOT = (255, 51, 77)

# Runs in the page before its own scripts: hands out animation frames on
# request, counts cleared frames, and keeps the matrices of the last draw.
WATCH = """
(() => {
  const watch = window.__watch = {queue: [], cleared: 0, modelView: null, projection: null, modelViews: []};
  window.requestAnimationFrame = callback => { watch.queue.push(callback); return watch.queue.length; };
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
  // The drawing buffer as RGB rows from the top, read within the frame.
  watch.pixels = () => {
    const context = document.getElementById('canvas').getContext('webgl');
    const width = context.drawingBufferWidth, height = context.drawingBufferHeight;
    const rgba = new Uint8Array(width * height * 4);
    context.readPixels(0, 0, width, height, context.RGBA, context.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x)
        for (let c = 0; c < 3; ++c)
          rgb[(y * width + x) * 3 + c] = rgba[((height - 1 - y) * width + x) * 4 + c];
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(text);
  };
  // Whether the browser would show its own context menu.
  watch.browserMenus = 0;
  window.addEventListener('contextmenu', event => setTimeout(() => { if (!event.defaultPrevented) ++watch.browserMenus; }));
})();
"""


class Page:
    """The page in a browser of its own, its frames handed out by the
    test."""

    def __init__(self, path, scale=1, frames=1, styles=False):
        self.browser = launch(engine, 800, 600, scale)
        if styles:
            # DevTools' style inspection, turned on before the page is there:
            # turned on later, it fetches the page's own file: URL to read
            # its styles, which Chromium refuses and logs as an error of the
            # page's ("Unsafe attempt to load URL").
            self.browser.send("DOM.enable")
            self.browser.send("CSS.enable")
        self.browser.open("file://" + os.path.abspath(path), before_load=WATCH)
        if not self.browser.wait_until("window.__watch.queue.length > 0"):
            errors = self.browser.page_errors()
            self.browser.close()
            raise AssertionError(f"the program asked for no frame; errors on the page: {errors}")
        self.step(frames)

    def close(self):
        errors = self.browser.page_errors()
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

    def pixels_after(self, count):
        data = base64.b64decode(self.js(f"(__watch.step({count}), __watch.pixels())"))
        assert len(data) == WIDTH * HEIGHT * 3, f"{len(data)} bytes of pixels"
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


def teapot_pixels(pixels):
    """Where the teapot's colour is: a list of (x, y)."""
    found = []
    for i in range(0, len(pixels), 3):
        if all(abs(pixels[i + c] - TEAPOT[c]) <= 12 for c in range(3)):
            found.append(((i // 3) % WIDTH, (i // 3) // WIDTH))
    return found


def assert_teapot_near(pixels, x, y, radius, what):
    spots = teapot_pixels(pixels)
    assert len(spots) > 50, f"{what}: the teapot is not in the picture ({len(spots)} pixels of its colour)"
    cx = sum(p[0] for p in spots) / len(spots)
    cy = sum(p[1] for p in spots) / len(spots)
    assert math.hypot(cx - x, cy - y) <= radius, f"{what}: the teapot is at ({cx:.0f}, {cy:.0f}), not near ({x}, {y})"


def choose_entry_by_drag(page, x, y):
    """Right press at (x, y), drag onto the entry, release there."""
    browser = page.browser
    browser.mouse("mouseMoved", x, y)
    browser.mouse("mousePressed", x, y, "right", 2)
    menu = page.menu()
    assert menu, "the right press opened no menu"
    ex, ey = centre(menu["entries"][0]["box"])
    browser.mouse("mouseMoved", (x + ex) / 2, (y + ey) / 2, held=2)
    browser.mouse("mouseMoved", ex, ey, held=2)
    browser.mouse("mouseReleased", ex, ey, "right", 0)
    return menu


def choose_entry_by_clicks(page, x, y):
    browser = page.browser
    browser.click(x, y, "right")
    menu = page.menu()
    assert menu, "the right click opened no menu"
    assert not page.message(), "the click that opened the menu chose its entry"
    browser.click(*centre(menu["entries"][0]["box"]))
    return menu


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


# The cases.

def case_page(args):
    page_path = args[0]
    size = os.path.getsize(page_path)
    with open(page_path, encoding="utf-8") as file:
        text = file.read()
    # One file: nothing else is loaded.
    loaded = []

    class Links(html.parser.HTMLParser):
        def handle_starttag(self, tag, attributes):
            loaded.extend(f"<{tag} {name}={value[:40]}>" for name, value in attributes
                          if name in ("src", "href") and not value.startswith("data:"))

    Links().feed(text)
    assert not loaded, f"the page loads other files: {loaded}"
    print(f"The page: {size} bytes")
    author, email = os.environ["MIRABUZ_AUTHOR"], os.environ["MIRABUZ_EMAIL"]
    for scale in (1, 2):
        with Page(page_path, scale) as page:
            assert page.js("document.title") == TITLE.format(author=author, email=email), page.js("document.title")
            css = page.js("(r => [r.width, r.height])(canvas.getBoundingClientRect())")
            drawn = page.js("[canvas.width, canvas.height]")
            assert css == [WIDTH, HEIGHT], f"canvas of {css} CSS pixels"
            assert drawn == [WIDTH * scale, HEIGHT * scale], f"at {scale} device pixels per CSS pixel: drawn {drawn}"
            assert page.step(3) >= 4, "the page draws no frames"


def case_picture(args):
    page_path, reference = args
    frames = [40, 150, 260]
    with Page(page_path, frames=0) as page:
        done = 0
        for frame in frames:
            web = page.pixels_after(frame - done)
            done = frame
            with open(os.path.join(reference, f"frame-{frame}.rgb"), "rb") as file:
                desktop = file.read()
            differing, unexplained = compare_pictures(web, desktop)
            print(f"frame {frame}: {differing} of {WIDTH * HEIGHT} pixels differ by more than 2 %,"
                  f" {unexplained} of them more than a line's shift by one pixel")
            if differing or unexplained:
                save_ppm(web, os.path.join(reference, f"web-frame-{frame}.ppm"))
            # A missing or misplaced object (the path alone is some 800
            # pixels) differs by more.
            assert differing <= DIFFERING_PIXELS[engine], f"frame {frame}: {differing} pixels differ"
            assert unexplained == 0, f"frame {frame}: {unexplained} pixels differ beyond a line's shift"


# Two colours are the same within 2 % of the full scale in every channel.
SAME = 255 * 2 // 100
# The pixels that may differ from Mesa's picture. Firefox and WebKitGTK draw
# WebGL with the very Mesa (llvmpipe) the desktop reference draws with, and
# so draw the same picture; Chromium's SwiftShader puts some line edges a
# pixel aside (some 150 pixels a frame), up to 0.2 % of them.
DIFFERING_PIXELS = {"chromium": WIDTH * HEIGHT // 500, "firefox": 0, "webkit": 0}


def compare_pictures(web, desktop):
    """How many pixels differ, and how many of those no shift by one
    pixel explains: line edges fall a pixel apart on different rasterizers,
    so a differing pixel is explained where its colour in one picture lies
    within one pixel of it in the other."""
    def same(a, i, b, j):
        return all(abs(a[i + c] - b[j + c]) <= SAME for c in range(3))

    def near(a, i, b, x, y):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                if 0 <= x + dx < WIDTH and 0 <= y + dy < HEIGHT and same(a, i, b, ((y + dy) * WIDTH + x + dx) * 3):
                    return True
        return False

    differing = unexplained = 0
    for i in range(0, WIDTH * HEIGHT * 3, 3):
        if web[i:i + 3] == desktop[i:i + 3] or same(web, i, desktop, i):
            continue
        differing += 1
        x, y = (i // 3) % WIDTH, (i // 3) // WIDTH
        if not (near(web, i, desktop, x, y) or near(desktop, i, web, x, y)):
            unexplained += 1
    return differing, unexplained


def save_ppm(rgb, path):
    with open(path, "wb") as file:
        file.write(b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + rgb)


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
        # precision (Mesa in C, the emulation in JavaScript).
        assert_close(w, d, f"frame {frame}: the teapot's model-view matrix", tolerance=1e-6)
        turns += w == d
    print(f"{places} frames: the teapot's position identical to the bit in every frame, its whole matrix in {turns}")


def case_menu_drag(args):
    with Page(args[0]) as page:
        menu = choose_entry_by_drag(page, 200, 150)
        assert [e["label"] for e in menu["entries"]] == [MENU_LABEL], menu
        assert menu["box"][:2] == [200, 150], f"the menu opened at {menu['box'][:2]}, not at the pointer"
        assert not page.menu(), "the menu stayed open after its entry was chosen"
        expect_message(page, CHASE_ON)
        page.browser.key("Enter")
        answered(page)
        assert not page.ended()
        # The chase view, from the answer on: the teapot in the middle.
        for _ in range(4):
            assert_teapot_near(page.pixels_after(40), WIDTH / 2, HEIGHT / 2, 30, "in the chase view")
        assert page.js("__watch.browserMenus") == 0, "the browser's own context menu was shown"


def case_menu_clicks(args):
    page_path, reference = args
    standard = read_matrices(os.path.join(reference, "views.txt"))[0][1]
    with Page(page_path) as page:
        choose_entry_by_clicks(page, 300, 200)
        expect_message(page, CHASE_ON)
        page.browser.key("Escape")
        answered(page)
        page.step(30)
        assert not page.ended(), "the Escape that answered the message ended the program"
        choose_entry_by_clicks(page, 100, 300)
        expect_message(page, CHASE_OFF)
        page.browser.click(*page.js("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                    "(document.getElementById('message-ok').getBoundingClientRect())"))
        answered(page)
        page.step(2)
        assert_close(page.projection(), standard, "the standard view after the chase")
        assert page.js("__watch.browserMenus") == 0, "the browser's own context menu was shown"


def case_menu_release_elsewhere(args):
    with Page(args[0]) as page:
        browser = page.browser
        browser.mouse("mouseMoved", 200, 150)
        browser.mouse("mousePressed", 200, 150, "right", 2)
        menu = page.menu()
        x, y = centre(menu["entries"][0]["box"])
        browser.mouse("mouseMoved", x, y + 40, held=2)
        browser.mouse("mouseReleased", x, y + 40, "right", 0)
        page.step(3)
        assert not page.message(), "a release below the menu chose its entry"
        assert page.menu(), "a release below the menu closed it (GLUT's menu stays open)"
        # A click elsewhere closes it, and goes no further.
        browser.click(500, 400)
        assert not page.menu() and not page.message()
        # The keyboard: the entry has the focus, Escape closes the menu
        # without reaching the program, Return chooses.
        browser.click(200, 150, "right")
        assert page.js("document.activeElement.getAttribute('role')") == "menuitem"
        browser.key("Escape")
        assert not page.menu() and not page.ended() and page.step(2) > 0
        browser.click(200, 150, "right")
        browser.key("Enter")
        expect_message(page, CHASE_ON)


def case_fonts(args):
    """The menu and the message in a font that has every Czech letter: no
    letter falls back to another font."""
    with Page(args[0], styles=True) as page:
        browser = page.browser

        def fonts_of(selector):
            root = browser.send("DOM.getDocument")["root"]["nodeId"]
            node = browser.send("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
            fonts = browser.send("CSS.getPlatformFontsForNode", nodeId=node)["fonts"]
            assert len(fonts) == 1, f"{selector}: drawn with {fonts}"
            print(f"{selector}: {fonts[0]['familyName']}, {fonts[0]['glyphCount']} glyphs")

        browser.click(200, 150, "right")
        fonts_of("[role=menuitem]")
        browser.key("Enter")
        fonts_of("#message-caption")
        fonts_of("#message-text")


def case_aiming(args):
    page_path, reference = args
    views = read_matrices(os.path.join(reference, "views.txt"))
    aimed = [(tuple(int(n) for n in name.split()[1:]), m) for name, m in views if name.startswith("aimed")]
    for scale in (1, 2):
        with Page(page_path, scale) as page:
            for (x, y), matrix in aimed:
                page.browser.click(x, y, "middle")
                page.step(1)
                assert_close(page.projection(), matrix, f"aimed at ({x}, {y}) at scale {scale}")
            assert page.js("scrollX + scrollY") == 0, "the middle button scrolled the page"
    # Not while the chase view is on.
    with Page(page_path) as page:
        choose_entry_by_clicks(page, 300, 200)
        page.browser.key("Enter")
        answered(page)
        chase = page.projection()
        page.browser.click(0, 0, "middle")
        assert page.projection() == chase, "the middle button aimed in the chase view"


def case_keys_and_escape(args):
    with Page(args[0]) as page:
        projection = page.projection()
        for key in ("a", "q", " ", "Enter", "ArrowLeft", "F1"):
            page.browser.key(key)
        before = page.step(0)
        assert page.step(5) == before + 5 and not page.ended(), "a key other than Escape stopped the program"
        assert page.projection() == projection, "a key other than Escape changed the view"
        page.browser.key("Escape")
        assert page.ended(), "Escape did not end the program"
        ended = page.step(0)
        assert page.step(10) == ended, "frames were drawn after Escape"
        notice = page.js("document.getElementById('ended').innerText")
        assert page.js("getComputedStyle(document.getElementById('ended')).display") != "none"
        assert "Program skončil" in notice and "Reload the page" in notice, notice
        page.browser.click(200, 150, "right")
        assert not page.menu(), "the menu opened after the end"


def case_message_freezes_frames(args):
    """With the browser's own animation frames: none drawn while the
    message is up."""
    with launch(engine) as browser:
        browser.open("file://" + os.path.abspath(args[0]), before_load="""
          window.__cleared = 0;
          const clear = WebGLRenderingContext.prototype.clear;
          WebGLRenderingContext.prototype.clear = function(mask) { ++window.__cleared; return clear.call(this, mask); };""")
        assert browser.wait_until("window.__cleared > 10"), "the page draws no frames"
        browser.click(200, 150, "right")
        browser.key("Enter")
        assert browser.evaluate("document.getElementById('message').open")
        time.sleep(0.2)
        before = browser.evaluate("window.__cleared")
        time.sleep(1)
        assert browser.evaluate("window.__cleared") == before, "frames were drawn while the message was up"
        browser.key("Enter")
        assert browser.wait_until(f"window.__cleared > {before + 10}"), "no frames after the answer"
        assert not browser.page_errors(), browser.page_errors()


def case_touch(args):
    """A long press opens the menu, a tap on the entry chooses it: touches
    as DevTools' device mode makes them from the mouse, gestures included."""
    with Page(args[0]) as page:
        browser = page.browser
        browser.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        browser.send("Emulation.setEmitTouchEventsForMouse", enabled=True, configuration="mobile")

        def touch(x, y, seconds):
            # Answered only once the gesture is over, so not waited for.
            for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
                browser.post("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=buttons,
                             clickCount=1)
                time.sleep(seconds if buttons else 0.3)

        touch(200, 150, 0.2)
        assert not page.menu(), "a short tap opened the menu"
        touch(200, 150, 1.5)
        menu = page.menu()
        assert menu, "a long press opened no menu"
        assert [e["label"] for e in menu["entries"]] == [MENU_LABEL]
        assert menu["box"][:2] == [200, 150], f"the menu opened at {menu['box'][:2]}, not at the finger"
        touch(*centre(menu["entries"][0]["box"]), 0.1)
        assert page.browser.wait_until("document.getElementById('message').open", 5), "a tap on the entry chose nothing"
        expect_message(page, CHASE_ON)
        ok = page.js("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                     "(document.getElementById('message-ok').getBoundingClientRect())")
        touch(*ok, 0.1)
        answered(page)
        assert page.js("__watch.browserMenus") == 0, "the browser's own context menu was shown"


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if sys.argv[1] == "--cases":
        print(";".join(case for case in CASES if case not in LEFT_OUT.get(sys.argv[2], {})))
        sys.exit(0)
    engine, case = sys.argv[1:3]
    assert engine in ENGINES and case in CASES and case not in LEFT_OUT.get(engine, {}), sys.argv[1:3]
    CASES[case](sys.argv[3:])
    print(f"PASSED web.{engine}.{case}")
