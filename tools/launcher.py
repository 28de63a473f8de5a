"""Starts a browser of any of the engines the web tests, scripts and
benchmark drive (tools/browser.py's interface): kept apart from that shared
base, which each engine's driver imports, so that no module imports one
that imports it back."""

from chromium import Chromium
from firefox import Firefox
from webkit import WebKit

ENGINES = ("chromium", "firefox", "webkit")


def launch(engine, width=800, height=600, scale=1, webgl=True):
    """A browser of `engine` (one of ENGINES) showing an empty page; without
    `webgl`, one whose WebGL is turned off, as some users' are."""
    if engine == "chromium":
        return Chromium(width, height, scale, extra_flags=() if webgl else ("--disable-webgl",))
    if engine == "firefox":
        return Firefox(width, height, scale, webgl)
    if engine == "webkit":
        return WebKit(width, height, scale, webgl)
    raise ValueError(f"no browser engine {engine!r} (one of {', '.join(ENGINES)})")
