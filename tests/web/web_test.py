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
import json
import math
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from browser import ENGINES, launch  # noqa: E402

# The engine the cases run in (the command line's).
engine = "chromium"
# What an engine cannot do, so the cases that need it are left out there.
FONTS = "which font draws each letter is told by DevTools alone (CSS.getPlatformFontsForNode)"
ACCESSIBILITY = "the accessibility tree is read through DevTools alone (Accessibility.getFullAXTree)"
NO_TOUCHES = "X input has no touches, and WebKitGTK no touch emulation"
LEFT_OUT = {
    "firefox": {"fonts": FONTS, "accessibility": ACCESSIBILITY,
                "touch": "its touches make no long-press gesture, so no context-menu event, which this case"
                         " expects from the browser (web.firefox.long_press has the page time the press)"},
    "webkit": {"fonts": FONTS, "accessibility": ACCESSIBILITY, "touch": NO_TOUCHES, "phone_input": NO_TOUCHES,
               "long_press": NO_TOUCHES, "density": "WebKitGTK's density is set as it starts (GDK_SCALE), not changed"
                                                    " while it runs"},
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
  const browserFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => { watch.queue.push(callback); return watch.queue.length; };
  // One of the browser's own rendering updates, in which it tells the page
  // of resizes and changed media queries, which it does only when a frame
  // is asked for.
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
        self.browser = launch(engine, width, height, scale)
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


def clustered(places):
    """Of the places given, those with another of them beside them: a
    missing or misplaced object, or a missing line, where lone ones are a
    line fallen a pixel aside under another object drawn over its
    neighbours."""
    given = set(places)
    return [(x, y) for x, y in places
            if any((x + dx, y + dy) in given for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy)]


def save_ppm(rgb, path, width=WIDTH, height=HEIGHT):
    with open(path, "wb") as file:
        file.write(b"P6 %d %d 255\n" % (width, height) + rgb)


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
        assert page.browser_menus() == 0, "the browser's own context menu was shown"


def case_menu_clicks(args):
    page_path, reference = args
    standard = standard_view(reference)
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
        assert page.browser_menus() == 0, "the browser's own context menu was shown"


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
    aimed = aimed_views(reference, in_window=True)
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
        # The browser sent its word for the long press too, and the menu
        # came once.
        assert page.js("__watch.contextMenuEvents") > 0, "the browser sent no context-menu event"
        assert page.js("__watch.menusShown") == 1, f"the menu was shown {page.js('__watch.menusShown')} times"
        assert [e["label"] for e in menu["entries"]] == [MENU_LABEL]
        assert menu["box"][:2] == [200, 150], f"the menu opened at {menu['box'][:2]}, not at the finger"
        touch(*centre(menu["entries"][0]["box"]), 0.1)
        assert page.browser.wait_until("document.getElementById('message').open", 5), "a tap on the entry chose nothing"
        expect_message(page, CHASE_ON)
        ok = page.js("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                     "(document.getElementById('message-ok').getBoundingClientRect())")
        touch(*ok, 0.1)
        answered(page)
        assert page.browser_menus() == 0, "the browser's own context menu was shown"


# Small screens. The page shows the whole window (640 x 480 window pixels)
# scaled to fit, drawn in device pixels; positions are mapped back to window
# pixels.

# Each: what, the screen (CSS width, height, device pixels per CSS pixel),
# whether a phone's, the drawing buffer the scene gets there, and the
# desktop's picture of frame 40 at that size, where the reference has one.
SCREENS = [
    ("a phone upright, 390 x 844", (390, 844, 3), True, (1170, 877), "frame-40-1170x877.rgb"),
    ("a phone on its side, 844 x 390", (844, 390, 3), True, (1560, 1170), "frame-40-1560x1170.rgb"),
    ("a small phone, 320 x 568", (320, 568, 2), True, (640, 480), None),
    ("a large phone, 430 x 932", (430, 932, 3), True, (1290, 967), None),
    ("a small window, 480 x 400", (480, 400, 1), False, (480, 360), None),
    ("a wide screen, 1280 x 800", (1280, 800, 1), False, (640, 480), None),
]
PORTRAIT, LANDSCAPE, NARROWEST = SCREENS[0], SCREENS[1], SCREENS[2]


def canvas_box(page):
    return page.js("(r => [r.left, r.top, r.width, r.height])(canvas.getBoundingClientRect())")


def lit_rows_and_columns(pixels, width, height):
    """The box of what is drawn over the black background: left, top,
    right and bottom, inclusive."""
    lit = re.compile(rb"[\x11-\xff]")
    rows = [y for y in range(height) if lit.search(pixels, y * width * 3, (y + 1) * width * 3)]
    assert rows, "nothing drawn"
    left, right = width, -1
    for y in rows:
        line = pixels[y * width * 3:(y + 1) * width * 3]
        first, last = lit.search(line).start() // 3, (len(line) - 1 - lit.search(line[::-1]).start()) // 3
        left, right = min(left, first), max(right, last)
    return left, rows[0], right, rows[-1]


def read_reference(reference, name):
    with open(os.path.join(reference, name), "rb") as file:
        return file.read()


def case_phone(args):
    """Phones and small windows: the whole scene on the screen, drawn in
    device pixels one for one, nothing to scroll, not zoomed out; the same
    picture as the desktop's window of that size; a wide screen as before."""
    page_path, reference = args
    for what, screen, mobile, drawn, picture in SCREENS:
        width, height, scale = screen
        with Page(page_path, screen=screen, mobile=mobile, frames=0) as page:
            assert page.js("[innerWidth, visualViewport.scale]") == [width, 1], \
                f"{what}: opened zoomed out: {page.js('[innerWidth, visualViewport.scale]')}"
            box = canvas_box(page)
            assert box[:2] == [0, 0], f"{what}: the canvas at {box[:2]}, not at the top left"
            assert box[0] + box[2] <= width and box[1] + box[3] <= height, f"{what}: the canvas {box} is off the screen"
            buffer = page.js("[canvas.width, canvas.height]")
            assert buffer == list(drawn), f"{what}: drawn at {buffer}, not {drawn}"
            assert all(abs(b - c * scale) < 0.1 for b, c in zip(buffer, box[2:])), \
                f"{what}: {buffer} device pixels shown on {box[2:]} CSS pixels: not one for one"
            fits = min(WIDTH, width, height * WIDTH / HEIGHT)
            assert abs(box[2] - fits) < 1 / scale + 0.01, f"{what}: the canvas {box[2]} wide where {fits} would fit"
            scroll = page.js("(e => [e.scrollWidth, e.clientWidth, e.scrollHeight, e.clientHeight])"
                             "(document.documentElement)")
            assert scroll[0] <= scroll[1] and scroll[2] <= scroll[3], f"{what}: the page scrolls: {scroll}"
            web = page.pixels_after(40, (0, 0, *drawn))
            assert page.js("__watch.viewport") == [0, 0, *drawn], \
                f"{what}: the program was told of a window of {page.js('__watch.viewport')}"
            if picture:
                differing, unexplained = compare_pictures(web, read_reference(reference, picture), *drawn)
                pixels = drawn[0] * drawn[1]
                print(f"{what}: {differing} of {pixels} pixels differ by more than 2 %,"
                      f" {len(unexplained)} of them more than a line's shift by one pixel: {unexplained[:10]}")
                if differing or unexplained:
                    save_ppm(web, os.path.join(reference, "web-" + picture.replace(".rgb", ".ppm")), *drawn)
                assert differing <= differing_allowed(pixels), f"{what}: {differing} pixels differ"
                assert not clustered(unexplained), \
                    f"{what}: pixels beside each other differ beyond a line's shift: {clustered(unexplained)[:10]}"
                page.browser.screenshot(os.path.join(reference, f"phone-{width}x{height}.png"))


def window_place(box, x, y):
    """Where window pixel (x, y) is shown: the middle of it, in CSS pixels."""
    return box[0] + (x + 0.5) * box[2] / WIDTH, box[1] + (y + 0.5) * box[3] / HEIGHT


def touchable_place(browser, box, x, y):
    """Where to touch window pixel (x, y): the middle of it, or, where the
    engine's input lands on whole CSS pixels only (WebDriver's in Firefox),
    the first whole one within it; None if none is (the pixel is shown
    between two)."""
    middle = window_place(box, x, y)
    if not browser.whole_pixels:
        return middle
    left, right = box[0] + x * box[2] / WIDTH, box[0] + (x + 1) * box[2] / WIDTH
    top, bottom = box[1] + y * box[3] / HEIGHT, box[1] + (y + 1) * box[3] / HEIGHT
    whole = math.ceil(left), math.ceil(top)
    return whole if whole[0] < right and whole[1] < bottom else None


def tap(browser, x, y):
    browser.touch("touchStart", x, y)
    browser.touch("touchEnd")


# A long press: held still this long.
LONG_PRESS = 0.5


def hold_until_menu(page, x, y, tremble=None):
    """A finger held at (x, y), and moved to `tremble` if given, until the
    menu comes, which is no sooner than a long press; then lifted."""
    held = time.monotonic()
    page.browser.touch("touchStart", x, y)
    if tremble:
        page.browser.touch("touchMove", *tremble)
    came = page.browser.wait_until("!!document.querySelector('[role=menu]')", 5)
    took = time.monotonic() - held
    page.browser.touch("touchEnd")
    assert came, f"a finger held at ({x}, {y}){' trembling' if tremble else ''} opened no menu"
    assert took >= LONG_PRESS, f"the menu came {took:.2f} s after the finger: before a long press"
    return page.menu()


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


def case_phone_input(args):
    """On a phone and in a small window the program behaves as in its
    window: the menu at the finger, and on the screen however near its edge
    the finger is; the message over the scene; a tap, or a middle click, at
    a place in the picture aims as that place does at full size. The
    touches come without the browser's context-menu event."""
    page_path, reference = args
    aimed = aimed_views(reference, in_window=True)
    for what, screen, mobile, _, _ in (PORTRAIT, LANDSCAPE, NARROWEST):
        width, height, scale = screen
        with Page(page_path, screen=screen, mobile=True) as page:
            box = canvas_box(page)
            tapped = 0
            for (x, y), matrix in aimed:
                place = touchable_place(page.browser, box, x, y)
                if not place:
                    continue
                tap(page.browser, *place)
                tapped += 1
                page.step(1)
                assert_close(page.projection(), matrix, f"{what}: a tap at window pixel ({x}, {y})")
            print(f"{what}: taps at {tapped} of the {len(aimed)} places aimed at")
            assert tapped, f"{what}: none of the places could be touched"
            # Fingers on whole CSS pixels, where every engine's input lands.
            for x, y in ((60, 40), (math.floor(box[2]) - 10, math.floor(box[3]) - 10)):
                menu = hold_until_menu(page, x, y)
                left, top, w, h = menu["box"]
                assert left >= 0 and top >= 0 and left + w <= width and top + h <= height, \
                    f"{what}: the menu {menu['box']} opened at ({x}, {y}) is off the screen"
                assert left <= x <= left + w and top in (y, y - h), \
                    f"{what}: the menu {menu['box']} is not at the finger ({x}, {y})"
                assert [e["label"] for e in menu["entries"]] == [MENU_LABEL], menu
                assert page.js("(e => e.scrollWidth <= e.clientWidth)(document.documentElement)"), \
                    f"{what}: the menu made the page scroll sideways"
                tap(page.browser, *centre(menu["entries"][0]["box"]))
                assert page.browser.wait_until("document.getElementById('message').open", 5), \
                    f"{what}: a tap on the entry chose nothing"
                dialog = page.js("(r => [r.left, r.top, r.width, r.height])"
                                 "(document.getElementById('message').getBoundingClientRect())")
                assert all(abs(a - b) <= 1 for a, b in zip(centre(dialog), centre(box))), \
                    f"{what}: the message {dialog} is not over the middle of the scene {box}"
                assert dialog[0] >= 0 and dialog[0] + dialog[2] <= width, \
                    f"{what}: the message {dialog} is off the screen"
                tap(page.browser, *centre(page.js("(r => [r.left, r.top, r.width, r.height])"
                                                  "(document.getElementById('message-ok').getBoundingClientRect())")))
                answered(page)
            assert page.browser_menus() == 0, f"{what}: the browser's own context menu was shown"
    # A small window on a desktop, scaled to three quarters: middle clicks.
    # The mouse gives whole CSS pixels, so each click is where the window
    # pixel is shown exactly.
    with Page(page_path, screen=(480, 400, 1)) as page:
        assert canvas_box(page) == [0, 0, 480, 360]
        for (x, y), matrix in aimed:
            if (x * 3) % 4 or (y * 3) % 4:
                continue
            page.browser.click(x * 3 // 4, y * 3 // 4, "middle")
            page.step(1)
            assert_close(page.projection(), matrix, f"in a small window: a middle click at window pixel ({x}, {y})")


def case_long_press(args):
    """A long press timed by the page itself, with touches that bring no
    context-menu event from the browser: held still it opens the menu once,
    at the finger; a tap, a touch that moves first, or a tremble below the
    limit are told apart."""
    page_path, reference = args
    views = dict(aimed_views(reference))
    with Page(page_path, screen=PORTRAIT[1], mobile=True) as page:
        browser = page.browser
        box = canvas_box(page)
        place = {at: window_place(box, *at) for at in ((0, 0), (320, 240), (639, 479))}
        # A tap aims, and opens no menu: the next long press opens the
        # only one, where it is held.
        tap(browser, *place[(320, 240)])
        page.step(1)
        assert_close(page.projection(), views[(320, 240)], "a tap")
        # A touch that moves further than a few pixels is a drag of the
        # middle button: pressed where it began, released where it ended.
        browser.touch("touchStart", *place[(0, 0)])
        browser.touch("touchMove", place[(0, 0)][0] + 30, place[(0, 0)][1] + 20)
        browser.touch("touchMove", *place[(639, 479)])
        page.step(1)
        assert_close(page.projection(), views[(0, 0)], "a drag's press")
        browser.touch("touchEnd")
        page.step(1)
        assert_close(page.projection(), views[(639, 479)], "a drag's release")
        # Held with a tremble of a few pixels: still a long press.
        menu = hold_until_menu(page, 50, 100, tremble=(53, 98))
        assert menu["box"][:2] == [50, 100], f"the menu opened at {menu['box'][:2]}, not at the finger"
        assert page.js("__watch.menusShown") == 1, \
            f"the menu was shown {page.js('__watch.menusShown')} times: the tap or the drag opened one too"
        assert page.js("__watch.contextMenuEvents") == 0, "the browser sent a context-menu event after all"
        assert not page.message(), "lifting the finger chose the entry"
        # Once open, a tap elsewhere closes it and goes no further.
        projection = page.projection()
        tap(browser, *place[(320, 240)])
        page.step(2)
        assert not page.menu(), "a tap beside the menu left it open"
        assert page.projection() == projection, "the tap that closed the menu aimed"


def case_keyboard(args):
    """The keyboard: the canvas has the focus from the start and again on a
    click; the menu key and Shift+F10 open the menu at the canvas's middle,
    its entry focused, whatever the mouse did before; Escape closes it and
    Return chooses, neither reaching the program."""
    with Page(args[0]) as page:
        browser = page.browser
        focused = "document.activeElement === canvas"
        assert page.js(focused), "the canvas has no focus after loading"
        browser.click(700, 500)
        assert not page.js(focused), "a click beside the canvas left the focus on it"
        browser.click(100, 100)
        assert page.js(focused), "a click on the canvas did not focus it"

        def middle_click():
            browser.click(35, 35, "middle")

        def right_click_and_escape():
            browser.click(200, 150, "right")
            assert page.menu()
            browser.key("Escape")

        preludes = [("nothing", lambda: None), ("a left click", lambda: browser.click(100, 100)),
                    ("a middle click", middle_click), ("the menu by the right button, closed", right_click_and_escape),
                    ("a right click beside the canvas", lambda: browser.click(700, 300, "right"))]
        keys = [("the menu key", "ContextMenu", False), ("Shift+F10", "F10", True)]
        keys = [k for k in keys if k[1] not in browser.keys_missing]
        for prelude, before in preludes:
            for name, key, shift in keys:
                what = f"{name} after {prelude}"
                before()
                page.step(1)
                projection = page.projection()
                browser_menus = page.browser_menus()
                browser.key(key, shift)
                menu = page.menu()
                assert menu, f"{what}: no menu"
                assert menu["box"][:2] == [WIDTH / 2, HEIGHT / 2], \
                    f"{what}: the menu at {menu['box'][:2]}, not at the canvas's middle"
                assert page.js("document.activeElement.getAttribute('role')") == "menuitem", \
                    f"{what}: the entry has no focus"
                browser.key("Escape")
                assert not page.menu(), f"{what}: Escape left the menu open"
                assert not page.ended() and page.step(2) > 0, f"{what}: Escape reached the program"
                assert page.projection() == projection, f"{what}: the view changed"
                assert page.js(focused), f"{what}: the focus did not come back to the canvas"
                assert page.browser_menus() == browser_menus, f"{what}: the browser's own context menu"
        for text, (name, key, shift) in zip((CHASE_ON, CHASE_OFF), keys):
            browser.key(key, shift)
            browser.key("Enter")
            expect_message(page, text)
            browser.key("Enter")
            answered(page)
            assert page.js(focused), "the focus did not come back to the canvas after the message"


def case_menu_press_outside(args):
    """With the menu open, a press anywhere outside it closes it and goes no
    further (GLUT's menu takes it), and the browser's own context menu never
    shows for it."""
    page_path, reference = args
    standard = standard_view(reference)
    # What, the button, and where (None: on the menu's own frame, beside
    # its entry, which takes the press without closing).
    presses = [("a middle press on the canvas", "middle", (35, 35)),
               ("a right press on the canvas", "right", (400, 300)),
               ("a left press on the canvas", "left", (100, 400)),
               ("a right press beside the canvas", "right", (700, 300)),
               ("a middle press below the canvas", "middle", (300, 550)),
               ("a right press on the menu", "right", None)]
    with Page(page_path) as page:
        for shown, (what, button, at) in enumerate(presses, start=1):
            page.browser.click(200, 150, "right")
            menu = page.menu()
            assert menu, "the right click opened no menu"
            page.browser.click(*(at or (menu["box"][0] + 1, menu["box"][1] + 1)), button)
            page.step(2)
            if at:
                assert not page.menu(), f"{what}: the menu is open after it"
            else:
                assert page.menu() and not page.message(), f"{what}: the menu closed or chose"
                page.browser.key("Escape")
            assert page.js("__watch.menusShown") == shown, f"{what}: the menu opened again"
            assert_close(page.projection(), standard, f"{what}, with the menu open, went on to the program: the view")
            assert page.browser_menus() == 0, f"{what}: the browser's own context menu was shown"


def case_release(args):
    """A middle press, a drag and a release: the release is reported with
    its own button and where it happens, in the canvas or beyond it (as
    GLUT's implicit grab does), and the release aims."""
    page_path, reference = args
    views = dict(aimed_views(reference))
    with Page(page_path) as page:
        browser = page.browser
        for press, release in (((0, 0), (320, 240)), ((320, 240), (700, 550))):
            what = f"pressed at {press}, released at {release}"
            browser.mouse("mouseMoved", *press)
            browser.mouse("mousePressed", *press, "middle", 4)
            page.step(1)
            assert_close(page.projection(), views[press], f"{what}: the press")
            browser.mouse("mouseMoved", (press[0] + release[0]) / 2, (press[1] + release[1]) / 2, held=4)
            browser.mouse("mouseMoved", *release, held=4)
            browser.mouse("mouseReleased", *release, "middle", 0)
            page.step(1)
            assert_close(page.projection(), views[release], f"{what}: the release")


# Density changes: what, device pixels per CSS pixel at load, and after.
DENSITIES = [("loaded at 2", 2, None), ("loaded at 1, then 2", 1, 2), ("loaded at 2, then 1", 2, 1),
             ("loaded at 1, then 1.5", 1, 1.5)]


def case_density(args):
    """At any density, and when it changes (page zoom, another display), the
    program is told of its drawing buffer's size, so the scene fills the
    canvas; a change is a reshape, which ends an aimed view."""
    page_path, reference = args
    standard = standard_view(reference)
    desktop_box = lit_rows_and_columns(read_reference(reference, "frame-40.rgb"), WIDTH, HEIGHT)
    for what, start, change in DENSITIES:
        scale = change or start
        with Page(page_path, scale=start) as page:
            if change:
                page.browser.click(35, 35, "middle")
                page.step(1)
                assert page.projection() != standard
                page.browser.metrics(800, 600, change)
                size = [round(WIDTH * change), round(HEIGHT * change)]
                deadline = time.monotonic() + 20
                while not page.js(f"__watch.rendered().then(() => canvas.width == {size[0]})"):
                    assert time.monotonic() < deadline, f"{what}: the canvas kept its buffer"
                    page.browser.look_at_media_again()
            drawn = page.js("[canvas.width, canvas.height]")
            assert drawn == [round(WIDTH * scale), round(HEIGHT * scale)], f"{what}: drawn at {drawn}"
            pixels = page.pixels_after(40, (0, 0, *drawn))
            assert page.js("__watch.viewport") == [0, 0, *drawn], \
                f"{what}: the program was told of a window of {page.js('__watch.viewport')[2:]}, drawn at {drawn}"
            box = lit_rows_and_columns(pixels, *drawn)
            expected = [edge * scale for edge in desktop_box]
            assert all(abs(a - b) <= scale + 1 for a, b in zip(box, expected)), \
                f"{what}: the scene drawn over {box}, not over {expected} (the desktop's at this density)"
            assert_close(page.projection(), standard, f"{what}: the view after the change")


def case_no_webgl(args):
    """Without WebGL: the exact title, and the page's plain word in place of
    the scene. (Each engine's WebGL turned off: Chromium's --disable-webgl,
    Firefox's webgl.disabled, WebKit's enable-webgl setting.)"""
    author, email = os.environ["MIRABUZ_AUTHOR"], os.environ["MIRABUZ_EMAIL"]
    with launch(engine, webgl=False) as browser:
        browser.open("file://" + os.path.abspath(args[0]))
        assert browser.evaluate("document.createElement('canvas').getContext('webgl')") is None, \
            "this browser has WebGL after all"
        assert browser.wait_until("document.body.classList.length > 0"), \
            f"the program never came to a decision; errors on the page: {browser.page_errors()}"
        title = browser.evaluate("document.title")
        assert title == TITLE.format(author=author, email=email), f"the title is {title!r}"
        said = browser.evaluate("document.getElementById('no-webgl').textContent")
        assert "nemůže kreslit WebGL" in said and "cannot draw with WebGL" in said, f"the word is {said!r}"
        shown = browser.evaluate("(r => [r.width, r.height])"
                                 "(document.getElementById('no-webgl').getBoundingClientRect())")
        assert min(shown) > 0, f"the page's word is not shown (a box of {shown}): a blank page"
        assert browser.evaluate("canvas.getBoundingClientRect().height") == 0, "the empty canvas is still shown"
        assert not browser.page_errors(), browser.page_errors()


def ax_nodes(browser):
    """The accessibility tree, as a screen reader gets it: role, name,
    description and properties of each node."""
    nodes = []
    for node in browser.send("Accessibility.getFullAXTree")["nodes"]:
        if node.get("ignored"):
            continue
        value = lambda key: (node.get(key) or {}).get("value")  # noqa: E731
        nodes.append({"role": value("role"), "name": value("name"), "description": value("description"),
                      **{p["name"]: p["value"].get("value") for p in node.get("properties", [])}})
    return nodes


def ax_node(browser, role):
    found = [n for n in ax_nodes(browser) if n["role"] == role]
    assert len(found) == 1, f"{len(found)} nodes of role {role} in {ax_nodes(browser)}"
    return found[0]


def case_accessibility(args):
    """What a screen reader is told (DevTools' accessibility tree): the
    canvas by its name, with a menu; the menu and its entry; the message as
    a modal alert named by its caption, described by its text."""
    with Page(args[0]) as page:
        browser = page.browser
        browser.send("Accessibility.enable")
        canvas = [n for n in ax_nodes(browser) if n["name"] == "Mirabuz: konvička objíždí trojúhelník"]
        assert canvas and canvas[0].get("focusable") and canvas[0].get("focused"), f"the canvas: {canvas}"
        assert canvas[0].get("hasPopup") == "menu", f"the canvas: {canvas}"
        browser.click(200, 150, "right")
        assert ax_node(browser, "menu")
        item = ax_node(browser, "menuitem")
        assert item["name"] == MENU_LABEL and item.get("focused"), f"the entry: {item}"
        browser.key("Enter")
        dialog = ax_node(browser, "alertdialog")
        assert dialog["name"] == CAPTION, f"the message is named {dialog['name']!r}, not by its caption"
        assert dialog["description"] == CHASE_ON, f"the message is described as {dialog['description']!r}"
        assert dialog.get("modal"), f"the message is not modal: {dialog}"
        browser.key("Enter")
        answered(page)


def case_icon(args):
    """The page's icon, as the browser decodes it, is the program's icon
    (packaging/mirabuz.svg decoded by the same browser)."""
    svg = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "mirabuz.svg")
    with open(svg, "rb") as file:
        own = "data:image/svg+xml;base64," + base64.b64encode(file.read()).decode()
    with Page(args[0]) as page:
        pictures = page.js("""(async own => {
          const picture = async url => {
            const image = new Image();
            image.src = url;
            try { await image.decode(); } catch (e) { return String(e); }
            const drawn = document.createElement('canvas');
            drawn.width = drawn.height = 48;
            const context = drawn.getContext('2d');
            context.drawImage(image, 0, 0, 48, 48);
            return Array.from(context.getImageData(0, 0, 48, 48).data);
          };
          return [await picture(document.querySelector('link[rel=icon]').href), await picture(own)];
        })(%s)""" % json.dumps(own))
    page_icon, program_icon = pictures
    assert isinstance(program_icon, list) and any(program_icon[3::4]), f"the program's own icon: {program_icon}"
    assert isinstance(page_icon, list), f"the page's icon does not decode: {page_icon}"
    differing = sum(1 for i in range(0, len(page_icon), 4) if page_icon[i:i + 4] != program_icon[i:i + 4])
    assert differing == 0, f"the page's icon differs from the program's in {differing} of 2304 pixels"


class Elsewhere:
    """A web server on this machine that records every request it gets:
    "elsewhere" for the page. It serves the page itself too, so that the
    page can be opened from a server, as when it is published."""

    def __init__(self, page_path):
        import http.server
        import threading
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                if self.path == "/mirabuz.html":
                    with open(page_path, "rb") as file:
                        body, kind = file.read(), "text/html; charset=utf-8"
                else:
                    body, kind = b"/* loaded */", "text/plain"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# What the page might be made to load from elsewhere, and the directive of
# its policy that refuses it.
LOADS = {
    "a fetch": ("connect-src", "fetch(at + '/fetch').then(() => 'loaded', () => 'refused')"),
    "an image": ("img-src", "load(document.createElement('img'), 'src', at + '/image.png')"),
    "a script": ("script-src-elem", "load(document.createElement('script'), 'src', at + '/script.js')"),
    "a style sheet": ("style-src-elem", "load(Object.assign(document.createElement('link'), {rel: 'stylesheet'}),"
                                      " 'href', at + '/style.css')"),
    "a font": ("font-src",
               "new FontFace('Elsewhere', `url(${at}/font.woff2)`).load().then(() => 'loaded', () => 'refused')"),
    "a web socket": ("connect-src", """new Promise(done => {
        try {
          const socket = new WebSocket(at.replace('http', 'ws') + '/socket');
          socket.onopen = () => done('loaded');
          socket.onerror = () => done('refused');
        } catch (e) { done('refused'); }
      })"""),
    "a frame": ("frame-src", "load(document.createElement('iframe'), 'src', at + '/frame.html')"),
    "an inline script put into the page": ("script-src-elem", """new Promise(done => {
        const script = document.createElement('script');
        script.textContent = 'window.__ranInline = true';
        document.body.append(script);
        done(window.__ranInline ? 'loaded' : 'refused');
      })"""),
}

TRY_LOADS = """(async at => {
  const violations = window.__violations = [];
  document.addEventListener('securitypolicyviolation', e => violations.push(e.effectiveDirective));
  // An element's load or error; an iframe whose load the policy refuses
  // still loads, showing the browser's own error page, so the server's
  // word counts for it.
  const load = (element, attribute, url) => new Promise(done => {
    element.onload = () => done('loaded');
    element.onerror = () => done('refused');
    element[attribute] = url;
    document.body.append(element);
  });
  const tried = {};
  %s
  return tried;
})"""


# How each engine words the refusals it logs as the page's errors.
REFUSALS = {
    "chromium": [r"violates the following Content Security Policy directive",
                 r"violates the document's Content Security Policy"],
    "firefox": [r"^Content-Security-Policy: The page’s settings blocked ",
                r"^downloadable font: failed to start download .* content blocked "],
    "webkit": [r"^Refused to (connect to|load|execute a script) .* of the Content Security Policy\. \[SECURITY, "],
}


def case_policy(args):
    """The page's content security policy refuses every load and connection
    to elsewhere (a server on this machine, which sees no request), whether
    the page is opened from disk or from a server, and the page still
    runs."""
    page_path = args[0]
    server = Elsewhere(page_path)
    try:
        for opened in ("file://" + os.path.abspath(page_path), server.url + "/mirabuz.html"):
            server.requests.clear()
            with Page(opened) as page:
                page.expected_errors = REFUSALS[engine]
                attempts = "\n  ".join(f"tried[{json.dumps(what)}] = await {code};"
                                       for what, (_, code) in LOADS.items())
                tried = page.js(f"({TRY_LOADS % attempts})({json.dumps(server.url)})")
                # The browser reports each refusal in a task of its own.
                directives = json.dumps(sorted({directive for directive, _ in LOADS.values()}))
                page.browser.wait_until(f"{directives}.every(d => __violations.includes(d))", 5)
                violations = page.js("__violations")
                for what, (directive, _) in LOADS.items():
                    assert tried[what] == "refused" or what == "a frame", \
                        f"opened from {opened}: {what} was let through ({tried[what]})"
                    assert directive in violations, \
                        f"opened from {opened}: no refusal by {directive} for {what}: {violations}"
                asked = [r for r in server.requests if r != "/mirabuz.html"]
                assert not asked, f"opened from {opened}: the server was asked for {asked}"
                # And the page runs: frames, the menu, the message.
                before = page.step(0)
                assert page.step(5) == before + 5, "the page draws no frames"
                page.browser.click(200, 150, "right")
                page.browser.key("Enter")
                expect_message(page, CHASE_ON)
                page.browser.key("Enter")
                answered(page)
            if opened.startswith("http"):
                assert server.requests == ["/mirabuz.html"], f"the page, from a server, asked for {server.requests}"
    finally:
        server.close()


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


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if sys.argv[1] == "--cases":
        print(";".join(case for case in CASES if case not in LEFT_OUT.get(sys.argv[2], {})))
        sys.exit(0)
    # What a case has printed is there however it ends (a test killed at
    # its time-out included).
    sys.stdout.reconfigure(line_buffering=True)
    engine, case = sys.argv[1:3]
    assert engine in ENGINES and case in CASES and case not in LEFT_OUT.get(engine, {}), sys.argv[1:3]
    CASES[case](sys.argv[3:])
    print(f"PASSED web.{engine}.{case}")
