"""The web edition on phones, small windows and other densities: the
scene fitted and drawn in device pixels, touches (taps, drags, long
presses), and a density changed while it runs.

    phones_test.py ENGINE CASE PAGE [REFERENCE_FOLDER]
    phones_test.py --cases ENGINE       the cases ENGINE runs, for CMake"""

import math
import os
import re
import time

import web_support

from web_support import (
    CHASE_ON, HEIGHT, MENU_LABEL, WIDTH, Page, aimed_views, answered, assert_close, centre, compare_pictures,
    differing_allowed, expect_message, main, read_reference, save_ppm, standard_view)

NO_TOUCHES = "X input has no touches, and WebKitGTK no touch emulation"
# What an engine cannot do, so the cases that need it are left out there.
LEFT_OUT = {
    "firefox": {"cancelled_drag": "WebDriver's actions cancel no touch",
                "touch": "its touches make no long-press gesture, so no context-menu event, which this case"
                         " expects from the browser (web.firefox.long_press has the page time the press)"},
    "webkit": {"touch": NO_TOUCHES, "phone_input": NO_TOUCHES, "long_press": NO_TOUCHES, "cancelled_drag": NO_TOUCHES,
               "density": "WebKitGTK's density is set as it starts (GDK_SCALE), not changed while it runs"},
}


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


def clustered(places):
    """Of the places given, those with another of them beside them: a
    missing or misplaced object, or a missing line, where lone ones are a
    line fallen a pixel aside under another object drawn over its
    neighbours."""
    given = set(places)
    return [(x, y) for x, y in places
            if any((x + dx, y + dy) in given for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy)]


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
        ok = centre(page.box("#message-ok"))
        touch(*ok, 0.1)
        answered(page)
        assert page.browser_menus() == 0, "the browser's own context menu was shown"
        # The browser's word alone, where the page's own timing of the
        # press has not run out (its timers of a long press held back).
        page.js("""(() => {
          const set = window.setTimeout;
          window.__heldTimers = 0;
          window.setTimeout = (run, ms, ...rest) => ms >= 500 ? (++window.__heldTimers, 0) : set(run, ms, ...rest);
        })()""")
        touch(200, 150, 1.5)
        assert page.js("window.__heldTimers") == 1, "the page timed the long press otherwise than with a timer"
        assert page.menu(), "the browser's long press alone opened no menu"
        assert page.js("__watch.menusShown") == 2, f"the menu was shown {page.js('__watch.menusShown') - 1} times"


def case_cancelled_drag(args):
    """A drag the browser takes over (a cancelled touch) gives the program
    the middle button's release it is owed, where the finger last was."""
    page_path, reference = args
    views = dict(aimed_views(reference))
    with Page(page_path, screen=PORTRAIT[1], mobile=True) as page:
        box = page.box("#canvas")
        start, end = window_place(box, 0, 0), window_place(box, 639, 479)
        page.browser.touch("touchStart", *start)
        page.browser.touch("touchMove", *end)
        page.step(1)
        assert_close(page.projection(), views[(0, 0)], "the drag's press")
        # DevTools answers before the page has had the cancel: the page's
        # own listener, put on first, has run once this one has.
        page.js("canvas.addEventListener('pointercancel', () => { window.__cancelled = true; }, {once: true})")
        page.browser.touch("touchCancel")
        assert page.browser.wait_until("window.__cancelled === true", 5), "the page was told of no cancelled touch"
        page.step(1)
        assert_close(page.projection(), views[(639, 479)], "the cancelled drag's release")
        page.browser.touch("touchStart", *start)
        page.browser.touch("touchEnd")
        page.step(1)
        assert_close(page.projection(), views[(0, 0)], "a tap after the cancelled drag")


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
    ("a window of the scene's own size, 640 x 480", (640, 480, 1), False, (640, 480), None),
    ("a window a little wider than the scene, 700 x 480", (700, 480, 1), False, (640, 480), None),
]


PORTRAIT, LANDSCAPE, NARROWEST = SCREENS[0], SCREENS[1], SCREENS[2]


# Where the line of the controls stands on each of the screens: under the
# scene, beside it (where the scene takes the whole height), cut short
# where neither leaves room for all of it, or out of sight where the scene
# leaves no room for a word (its margins alone would not fit).
CONTROLS_LINE = {(390, 844, 3): "under", (844, 390, 3): "beside", (320, 568, 2): "under", (430, 932, 3): "under",
                 (480, 400, 1): "cut short", (1280, 800, 1): "under", (640, 480, 1): "no room",
                 (700, 480, 1): "no room"}
CONTROLS = ("Nabídka: pravé tlačítko myši nebo dlouhý stisk. Zamířit kameru: prostřední tlačítko nebo klepnutí."
            " Konec: Escape.")


def case_phone(args):
    """Phones and small windows: the whole scene on the screen, drawn in
    device pixels one for one, nothing to scroll, not zoomed out; the same
    picture as the desktop's window of that size; a wide screen as before;
    the line of the controls under the scene or beside it, whole, where
    there is room."""
    page_path, reference = args
    for what, screen, mobile, drawn, picture in SCREENS:
        width, height, scale = screen
        with Page(page_path, screen=screen, mobile=mobile, frames=0) as page:
            assert page.js("[innerWidth, visualViewport.scale]") == [width, 1], \
                f"{what}: opened zoomed out: {page.js('[innerWidth, visualViewport.scale]')}"
            box = page.box("#canvas")
            assert box[:2] == [0, 0], f"{what}: the canvas at {box[:2]}, not at the top left"
            assert box[0] + box[2] <= width and box[1] + box[3] <= height, f"{what}: the canvas {box} is off the screen"
            line = page.js("""(() => {
              const line = document.getElementById('controls'), shown = line.getBoundingClientRect();
              const scene = canvas.getBoundingClientRect();
              return {text: line.textContent.replace(/\\s+/g, ' ').trim(),
                      whole: line.scrollHeight <= line.clientHeight,
                      under: shown.top >= scene.bottom - 0.5 && shown.left < scene.right,
                      beside: shown.left >= scene.right - 0.5 && shown.top < scene.bottom,
                      onScreen: shown.right <= innerWidth + 0.5 && shown.bottom <= innerHeight + 0.5};
            })()""")
            place = CONTROLS_LINE[screen]
            assert line["text"] == CONTROLS, f"{what}: the line of the controls says {line['text']!r}"
            assert line["onScreen"] or place == "no room", f"{what}: the line of the controls goes beyond the screen:" \
                                                            f" {line}"
            if place == "cut short":
                assert line["under"], f"{what}: the line of the controls is not under the scene: {line}"
            elif place != "no room":
                assert line[place] and line["whole"], f"{what}: the line of the controls is not {place} the scene," \
                                                      f" whole: {line}"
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


# How tall what a finger taps is at least, in CSS pixels, where the pointer
# is coarse: the touch guideline of both phone platforms.
FINGER = 44


def assert_finger_sized(page, what, name, selector):
    """Where the pointer is a finger (as DevTools' phone emulation says; a
    desktop browser's window of a phone's size has a mouse), what it taps
    is at least FINGER CSS pixels tall."""
    coarse = page.js("matchMedia('(pointer: coarse)').matches")
    assert coarse or web_support.engine != "chromium", f"{what}: Chromium's phone has no coarse pointer"
    if coarse:
        height = page.box(selector)[3]
        assert height >= FINGER, f"{what}: {name} is {height} CSS pixels tall, under {FINGER} for a finger"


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
            box = page.box("#canvas")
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
                assert_finger_sized(page, what, "the menu's entry", "[role=menuitem]")
                tap(page.browser, *centre(menu["entries"][0]["box"]))
                assert page.browser.wait_until("document.getElementById('message').open", 5), \
                    f"{what}: a tap on the entry chose nothing"
                dialog = page.box("#message")
                assert all(abs(a - b) <= 1 for a, b in zip(centre(dialog), centre(box))), \
                    f"{what}: the message {dialog} is not over the middle of the scene {box}"
                assert dialog[0] >= 0 and dialog[0] + dialog[2] <= width, \
                    f"{what}: the message {dialog} is off the screen"
                assert_finger_sized(page, what, "the message's OK", "#message-ok")
                tap(page.browser, *centre(page.box("#message-ok")))
                answered(page)
            assert page.browser_menus() == 0, f"{what}: the browser's own context menu was shown"
    # A small window on a desktop, scaled to three quarters: middle clicks.
    # The mouse gives whole CSS pixels, so each click is where the window
    # pixel is shown exactly.
    with Page(page_path, screen=(480, 400, 1)) as page:
        assert page.box("#canvas") == [0, 0, 480, 360]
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
        box = page.box("#canvas")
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
        # Further than the slop in CSS pixels, however many device pixels
        # each is: a drag, pressed at once where it began.
        browser.touch("touchStart", *place[(0, 0)])
        browser.touch("touchMove", place[(0, 0)][0] + 12, place[(0, 0)][1])
        page.step(1)
        assert_close(page.projection(), views[(0, 0)], "a touch moved 12 CSS pixels (36 device pixels): a drag's press")
        browser.touch("touchEnd")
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


# Density changes: what, device pixels per CSS pixel at load, and after.
DENSITIES = [("loaded at 2", 2, ()), ("loaded at 1, then 2", 1, (2,)), ("loaded at 2, then 1", 2, (1,)),
             ("loaded at 1, then 1.5", 1, (1.5,)), ("loaded at 1, then 2, then 1", 1, (2, 1))]


# The screen changed while the page runs: what, the screen before and after
# (CSS width, height, device pixels per CSS pixel), whether a phone's, the
# drawing buffer after, and the engines that can change it so (WebKitGTK's
# virtual screen is as large as the first window needs).
RESIZES = [("a phone turned on its side", PORTRAIT[1], LANDSCAPE[1], True, LANDSCAPE[3], ("chromium", "firefox")),
           ("a window made smaller", (800, 600, 1), (480, 400, 1), False, (480, 360), ("chromium", "firefox",
                                                                                     "webkit"))]


def case_resized(args):
    """The screen changes while the page runs, with the message up: the
    canvas takes the new room, drawn in device pixels, the program is told
    of its size once the message is answered, and the message stays over
    the middle of the scene."""
    page_path = args[0]
    for what, before, after, mobile, drawn, engines in RESIZES:
        if web_support.engine not in engines:
            continue
        with Page(page_path, screen=before, mobile=mobile) as page:
            page.browser.key("F10", True)
            page.browser.key("Enter")
            expect_message(page, CHASE_ON)
            page.browser.metrics(*after, mobile=mobile)
            deadline = time.monotonic() + 20
            while not page.js(f"__watch.rendered().then(() => canvas.width == {drawn[0]})"):
                assert time.monotonic() < deadline, \
                    f"{what}: the canvas kept its buffer of {page.js('[canvas.width, canvas.height]')}, not {drawn}"
            assert page.js("[canvas.width, canvas.height]") == list(drawn), f"{what}: drawn at the wrong size"
            box = page.box("#canvas")
            dialog = page.box("#message")
            assert all(abs(a - b) <= 1 for a, b in zip(centre(dialog), centre(box))), \
                f"{what}: the message {dialog} is not over the middle of the scene {box}"
            page.browser.key("Enter")
            answered(page)
            page.step(1)
            assert page.js("__watch.viewport") == [0, 0, *drawn], \
                f"{what}: the program was told of a window of {page.js('__watch.viewport')[2:]}, drawn at {drawn}"


def case_density(args):
    """At any density, and when it changes (page zoom, another display), the
    program is told of its drawing buffer's size, so the scene fills the
    canvas; a change is a reshape, which ends an aimed view."""
    page_path, reference = args
    standard = standard_view(reference)
    desktop_box = lit_rows_and_columns(read_reference(reference, "frame-40.rgb"), WIDTH, HEIGHT)
    for what, start, changes in DENSITIES:
        scale = (changes or (start,))[-1]
        with Page(page_path, scale=start) as page:
            for change in changes:
                page.browser.click(35, 35, "middle")
                page.step(1)
                assert page.projection() != standard, \
                    f"{what}: before the change to {change}, a middle click aimed nowhere"
                page.browser.metrics(800, 600, change)
                size = [round(WIDTH * change), round(HEIGHT * change)]
                deadline = time.monotonic() + 20
                while not page.js(f"__watch.rendered().then(() => canvas.width == {size[0]})"):
                    assert time.monotonic() < deadline, f"{what}: at {change}, the canvas kept its buffer"
                    page.browser.look_at_media_again()
                # The change's reshape comes with the next frame, as GLUT's
                # does after the events it came with, and ends the aimed view.
                page.step(1)
                assert_close(page.projection(), standard, f"{what}: the view after the change to {change}")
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


if __name__ == "__main__":
    main(globals(), LEFT_OUT)
