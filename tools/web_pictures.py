#!/usr/bin/env python3
"""The web edition's pictures for the docs, from the real page in headless
Chromium with real input: the page with the menu open, and with the
message up after its entry was chosen.

    web_pictures.py PAGE FOLDER"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium  # noqa: E402

page, folder = sys.argv[1:3]
with Chromium(660, 500) as browser:
    browser.open("file://" + os.path.abspath(page))
    time.sleep(1)
    browser.mouse("mouseMoved", 260, 170)
    browser.mouse("mousePressed", 260, 170, "right", 2)
    browser.mouse("mouseMoved", 300, 190, held=2)
    time.sleep(0.3)
    browser.screenshot(os.path.join(folder, "web-menu.png"), clip=(0, 0, 640, 480))
    browser.mouse("mouseReleased", 300, 190, "right", 0)
    time.sleep(0.5)
    browser.screenshot(os.path.join(folder, "web-message.png"), clip=(0, 0, 640, 480))
    errors = browser.page_errors()
    if errors:
        sys.exit(f"JavaScript errors on the page: {errors}")
