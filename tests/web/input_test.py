"""The web edition's input, with real input events: the menu by the mouse
and by the keyboard, the message, aiming with the middle button, the keys,
and presses the open menu takes.

    input_test.py ENGINE CASE PAGE [REFERENCE_FOLDER]
    input_test.py --cases ENGINE        the cases ENGINE runs, for CMake"""

import math
import os
import time

import web_support
from web_support import (
    CHASE_ON, HEIGHT, MENU_LABEL, WIDTH, Page, aimed_views, answered, assert_close, centre, choose_entry_by_clicks,
    expect_message, main, standard_view)

TEAPOT = (255, 51, 77)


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


CHASE_OFF = "Už se mi točí hlava. Dost pronásledování..."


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
        page.browser.click(*centre(page.box("#message-ok")))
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
        # F10 alone is the menu bar's key, not the context menu's.
        for key in ("a", "q", " ", "Enter", "ArrowLeft", "F1", "F10"):
            page.browser.key(key)
        before = page.step(0)
        assert page.step(5) == before + 5 and not page.ended(), "a key other than Escape stopped the program"
        assert page.projection() == projection, "a key other than Escape changed the view"
        assert page.js("__watch.menusShown") == 0, "a key other than the menu key or Shift+F10 opened the menu"
        page.browser.key("Escape")
        assert page.ended(), "Escape did not end the program"
        ended = page.step(0)
        assert page.step(10) == ended, "frames were drawn after Escape"
        notice = page.js("document.getElementById('ended').innerText")
        assert page.js("getComputedStyle(document.getElementById('ended')).display") != "none"
        assert "Program skončil" in notice and "Reload the page" in notice, notice
        assert page.js("document.activeElement.id") == "ended", "the keyboard is not on the notice after the end"
        page.browser.click(200, 150, "right")
        assert not page.menu(), "the menu opened after the end"


def case_message_freezes_frames(args):
    """With the browser's own animation frames: none drawn while the
    message is up."""
    with web_support.browser() as browser:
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
                # Pressed again, the key is the open menu's: no second menu.
                shown = page.js("__watch.menusShown")
                browser.key(key, shift)
                assert page.js("[__watch.menusShown, document.querySelectorAll('[role=menu]').length]") == [shown, 1], \
                    f"{what}: pressed again, it opened another menu"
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


# Keys given to the open menu, as a desktop's menu takes them, and what each
# does: close it, keep its one entry highlighted, choose the entry, or
# nothing at all.
MENU_KEYS = [("Escape", "closes"), ("Tab", "closes"), ("ArrowDown", "highlights"), ("ArrowUp", "highlights"),
             ("Home", "highlights"), ("End", "highlights"), ("a", "highlights"), ("Enter", "chooses"),
             (" ", "chooses")]


def case_menu_keys(args):
    """The keys of the open menu, opened by the mouse: Escape and Tab close
    it and the keyboard is back on the canvas; the arrows, Home and End
    keep the highlight on its one entry; Return and Space choose it; none
    reaches the program (an Escape that did would end it). The menu keys
    do nothing while the message is up."""
    with Page(args[0]) as page:
        browser = page.browser
        messages = iter([CHASE_ON, CHASE_OFF])
        for key, does in MENU_KEYS:
            what = f"{key!r} in the open menu"
            browser.click(200, 150, "right")
            assert page.menu(), "the right click opened no menu"
            browser.key(key)
            if does == "closes":
                assert not page.menu(), f"{what}: the menu is still open"
                assert page.js("document.activeElement === canvas"), \
                    f"{what}: the keyboard is on {page.js('document.activeElement.tagName')}, not on the canvas"
            elif does == "chooses":
                expect_message(page, next(messages))
                browser.key("Enter")
                answered(page)
            else:
                assert page.menu() and page.js("document.activeElement.getAttribute('role')") == "menuitem", \
                    f"{what}: the entry lost the highlight, or the menu closed"
                browser.key("Escape")
            assert not page.ended() and page.step(2) > 0, f"{what}: the key reached the program"
        assert page.js("__watch.menusShown") == len(MENU_KEYS)
        browser.click(200, 150, "right")
        browser.key("Enter")
        expect_message(page, CHASE_ON)
        for key, shift in (("ContextMenu", False), ("F10", True)):
            if key not in browser.keys_missing:
                browser.key(key, shift)
        assert page.js("__watch.menusShown") == len(MENU_KEYS) + 1, "a menu key opened the menu over the message"
        browser.key("Enter")
        answered(page)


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


if __name__ == "__main__":
    main(globals(), {})
