#!/usr/bin/env python3
"""What a frame of the web edition costs in headless Chromium (WebGL on
its SwiftShader, as on a machine without a GPU): the CPU time of all of
Chromium's processes per frame the page draws, beside the desktop
program's CPU time per frame measured in the same run (given on the
command line by scripts/bench.sh), as a ratio.

    web_bench.py PAGE DESKTOP_CPU_MS_PER_FRAME [SECONDS]

Frames are counted from the page's own WebGL calls (each frame clears
once); CPU time is read from /proc for Chromium and every process it has
started, over the same interval, after a warm-up. Chromium draws at the
display's refresh (60 frames a second headless), so the figure is CPU per
frame, not frames per second."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from chromium import Chromium  # noqa: E402

COUNT_FRAMES = """
window.__cleared = 0;
const clear = WebGLRenderingContext.prototype.clear;
WebGLRenderingContext.prototype.clear = function(mask) { ++window.__cleared; return clear.call(this, mask); };
"""
# The baseline in the same browser: a page that only clears a WebGL canvas
# of the same size every animation frame.
CLEAR_ONLY = ("data:text/html,<canvas id=c width=640 height=480></canvas><script>"
              "const gl = c.getContext('webgl');"
              "(function frame() { gl.clearColor(0, 0, 0, 0); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);"
              " requestAnimationFrame(frame); })();</script>")
TICKS = os.sysconf("SC_CLK_TCK")


def tree(root):
    """The process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as file:
                    parent = int(file.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    """User and system time of the processes (and of their reaped children)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += sum(int(f) for f in fields[11:15])
    return total / TICKS


def measure(url, seconds):
    """Frames a second and CPU milliseconds a frame of the page at `url`."""
    with Chromium(800, 600) as browser:
        browser.open(url, before_load=COUNT_FRAMES)
        if not browser.wait_until("window.__cleared > 60", 30):
            sys.exit(f"web_bench: {url[:40]} draws no frames")
        time.sleep(2)  # warm-up: compiled, shaders made
        pids = tree(browser.process.pid)
        frames0, cpu0, wall0 = browser.evaluate("window.__cleared"), cpu_seconds(pids), time.monotonic()
        time.sleep(seconds)
        frames1, cpu1, wall1 = browser.evaluate("window.__cleared"), cpu_seconds(pids), time.monotonic()
        errors = browser.page_errors()
    if errors:
        sys.exit(f"web_bench: JavaScript errors on the page: {errors}")
    frames = frames1 - frames0
    return frames / (wall1 - wall0), (cpu1 - cpu0) * 1000 / frames


def main():
    page, desktop_ms = sys.argv[1], float(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    rate, web_ms = measure("file://" + os.path.abspath(page), seconds)
    _, baseline_ms = measure(CLEAR_ONLY, seconds)
    print(f"The web edition in headless Chromium (all its processes), 640 x 480, {seconds:.0f} s each:")
    print(f"  mirabuz.html:             {rate:.0f} frames/s (the refresh rate), {web_ms:.2f} ms of CPU per frame,"
          f" {web_ms / desktop_ms:.1f} x the desktop program's {desktop_ms:.2f} ms")
    print(f"  a page that only clears:  {baseline_ms:.2f} ms of CPU per frame;"
          f" the scene itself {web_ms - baseline_ms:.2f} ms, {(web_ms - baseline_ms) / desktop_ms:.1f} x the desktop's")


if __name__ == "__main__":
    main()
