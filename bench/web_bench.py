#!/usr/bin/env python3
"""What a frame of the web edition costs in each browser engine the tests
drive (tools/browser.py): headless Chromium (WebGL on its SwiftShader, as
on a machine without a GPU), and Firefox ESR and WebKitGTK on a virtual
display of their own (WebGL on Mesa's llvmpipe): the CPU time of all of the
browser's processes per frame the page draws, and of the X server it draws
on, beside the desktop program's CPU time per frame measured in the same
run (given on the command line by scripts/bench.sh), as a ratio.

    web_bench.py PAGE DESKTOP_CPU_MS_PER_FRAME [SECONDS]

Frames are counted from the page's own WebGL calls (each frame clears
once); CPU time is read from /proc for the browser and every process it has
started, over the same interval, after a warm-up. Browsers draw at the
display's refresh (60 frames a second here), so the figure is CPU per
frame, not frames per second. The baseline in the same browser is a page
that only clears a WebGL canvas of the same size and kind every frame."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from launcher import ENGINES, launch  # noqa: E402

COUNT_FRAMES = """
(() => {
  window.__cleared = 0;
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function(mask) { ++window.__cleared; return clear.call(this, mask); };
})();
"""
# Its context as the page's GLUT asks for the program's window (RGBA with a
# depth buffer: no alpha, stencil or multisampling), since the browser's
# defaults (alpha, antialias) cost more than the whole scene on llvmpipe.
CLEAR_ONLY = ("data:text/html,<canvas id=c width=640 height=480></canvas><script>"
              "const gl = c.getContext('webgl', {alpha: false, depth: true, stencil: false, antialias: false});"
              "(function frame() { gl.clearColor(0, 0, 0, 0); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);"
              " requestAnimationFrame(frame); })();</script>")
TICKS = os.sysconf("SC_CLK_TCK")
WHERE = {"chromium": "headless, SwiftShader", "firefox": "Xvfb, llvmpipe", "webkit": "Xvfb, llvmpipe"}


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


def measure(engine, url, seconds):
    """Frames a second, and CPU milliseconds a frame of the browser's
    processes and of its X server (0 headless), for the page at `url`."""
    with launch(engine, 800, 600) as browser:
        browser.open(url, before_load=COUNT_FRAMES)
        if not browser.wait_until("window.__cleared > 60", 30):
            sys.exit(f"web_bench: {url[:40]} draws no frames in {browser.version}")
        time.sleep(2)  # warm-up: compiled, shaders made
        pids = tree(browser.process.pid)
        server = [browser.display.server] if hasattr(browser, "display") else []

        def sample():
            return browser.evaluate("window.__cleared"), cpu_seconds(pids), cpu_seconds(server), time.monotonic()

        frames0, cpu0, x0, wall0 = sample()
        time.sleep(seconds)
        frames1, cpu1, x1, wall1 = sample()
        errors = browser.page_errors()
        version = browser.version
    if errors:
        sys.exit(f"web_bench: JavaScript errors on the page in {version}: {errors}")
    frames = frames1 - frames0
    return version, frames / (wall1 - wall0), (cpu1 - cpu0) * 1000 / frames, (x1 - x0) * 1000 / frames


def main():
    page, desktop_ms = sys.argv[1], float(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    print(f"The web edition, 640 x 480, {seconds:.0f} s each: CPU per frame of all the browser's processes, and of the"
          f" X server it draws on; beside the desktop program's {desktop_ms:.2f} ms")
    print("  browser (display, WebGL)                        frames/s  page     x desktop  X server  clear only  scene"
          "   x desktop")
    for engine in ENGINES:
        version, rate, web_ms, x_ms = measure(engine, "file://" + os.path.abspath(page), seconds)
        _, _, baseline_ms, _ = measure(engine, CLEAR_ONLY, seconds)
        scene_ms = web_ms - baseline_ms
        print(f"  {version + ' (' + WHERE[engine] + ')':48}{rate:6.0f}  {web_ms:7.2f} ms {web_ms / desktop_ms:5.1f}"
              f"   {x_ms:6.2f} ms {baseline_ms:7.2f} ms {scene_ms:7.2f} ms {scene_ms / desktop_ms:5.1f}")


if __name__ == "__main__":
    main()
