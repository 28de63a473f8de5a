#!/usr/bin/env python3
"""The web edition's pictures for the docs, from the real page in headless
Chromium with real input: the page with the menu open, and with the
message up after its entry was chosen; and on a phone, upright with the
message up, and on its side with the menu opened by a long press.

    web_pictures.py PAGE FOLDER"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium  # noqa: E402

page, folder = sys.argv[1:3]
url = "file://" + os.path.abspath(page)
MENU_OPEN = "!!document.querySelector('[role=menu]')"
MESSAGE_UP = "document.getElementById('message').open"


def done(browser):
    errors = browser.page_errors()
    if errors:
        sys.exit(f"JavaScript errors on the page: {errors}")


with Chromium(660, 500) as browser:
    browser.open(url)
    time.sleep(1)
    browser.mouse("mouseMoved", 260, 170)
    browser.mouse("mousePressed", 260, 170, "right", 2)
    browser.mouse("mouseMoved", 300, 190, held=2)
    time.sleep(0.3)
    browser.screenshot(os.path.join(folder, "web-menu.png"), clip=(0, 0, 640, 480))
    browser.mouse("mouseReleased", 300, 190, "right", 0)
    time.sleep(0.5)
    browser.screenshot(os.path.join(folder, "web-message.png"), clip=(0, 0, 640, 480))
    done(browser)

# Phones, at one device pixel per CSS pixel to keep the pictures small.
for name, (width, height), held in (("web-phone-upright.png", (390, 844), (150, 100)),
                                    ("web-phone-on-its-side.png", (844, 390), (300, 160))):
    with Chromium(width, height) as browser:
        browser.metrics(width, height, 1, mobile=True)
        browser.open(url)
        time.sleep(1)
        browser.touch("touchStart", *held)
        if not browser.wait_until(MENU_OPEN, 5):
            sys.exit(f"{name}: a long press opened no menu within 5 seconds")
        browser.touch("touchEnd")
        if name == "web-phone-upright.png":
            entry = browser.evaluate("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                     "(document.querySelector('[role=menuitem]').getBoundingClientRect())")
            browser.touch("touchStart", *entry)
            browser.touch("touchEnd")
            if not browser.wait_until(MESSAGE_UP, 5):
                sys.exit(f"{name}: a tap on the entry brought no message within 5 seconds")
            time.sleep(0.3)
        browser.screenshot(os.path.join(folder, name))
        done(browser)
