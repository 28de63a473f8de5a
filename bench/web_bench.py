#!/usr/bin/env python3
"""What a frame of the web edition costs in each browser engine the tests
drive (tools/browser.py): headless Chromium (WebGL on its SwiftShader, as
on a machine without a GPU), and Firefox ESR and WebKitGTK on a virtual
display of their own (WebGL on Mesa's llvmpipe), each beside a page that
only clears a WebGL canvas of the same size and kind every frame, measured
in the same run:

- the CPU time of all of the browser's processes per frame the page draws,
  and of the X server it draws on, beside the desktop program's CPU time
  per frame measured in the same run (given on the command line by
  scripts/bench.sh), as a ratio;
- what a frame hands WebGL in steady state, after the opening: the bytes
  given to bufferData, bufferSubData and the texture uploads;
- the page's script per frame: the time spent in its animation-frame
  callback, where it does all its work.

    web_bench.py PAGE DESKTOP_CPU_MS_PER_FRAME [SECONDS] [--before OTHER_PAGE]

With --before, the same figures for another build of the page (main's, say)
come beside the first, from the same run, with the ratio of the two.

Frames are counted from the page's own WebGL calls (each frame clears
once); CPU time is read from /proc for the browser and every process it has
started, over the same interval, after a warm-up. Browsers draw at the
display's refresh (60 frames a second here), so the figure is CPU per
frame, not frames per second.

Firefox and WebKitGTK tell the time to a millisecond only (Chromium to a
tenth of one), far coarser than a frame's script. So each callback timed
starts on a tick of the clock, and the wait from its end to the next tick
is counted in turns of the waiting loop, whose length is calibrated against
whole ticks: the callback took the ticks between, less that wait. The
frames timed are the browser's own, paced as it paces them for any user;
they are timed apart from the CPU interval, which the waiting would swell."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from browser import ENGINES, launch  # noqa: E402

# Runs before the page's scripts: counts cleared frames and the bytes handed
# to WebGL, and times the page's animation-frame callbacks once asked to.
WATCH = """
(() => {
  const watch = window.__bench = {cleared: 0, bytes: 0, timing: 0, timed: 0, script: 0, tickMs: 0};
  const gl = WebGLRenderingContext.prototype;
  const clear = gl.clear;
  gl.clear = function(mask) { ++watch.cleared; return clear.call(this, mask); };
  // A buffer's data, its size if only a size is given (room made), or a
  // texture's pixels (an element or image: four bytes a pixel).
  const sizeOf = data => typeof data == 'number' ? data
      : ArrayBuffer.isView(data) || data instanceof ArrayBuffer ? data.byteLength
      : data && data.width * data.height * 4 || 0;
  const counted = {bufferData: a => a[1], bufferSubData: a => a[2], texImage2D: a => a[a.length - 1],
                   texSubImage2D: a => a[a.length - 1], compressedTexImage2D: a => a[a.length - 1],
                   compressedTexSubImage2D: a => a[a.length - 1]};
  for (const [name, data] of Object.entries(counted)) {
    const call = gl[name];
    gl[name] = function(...args) { watch.bytes += sizeOf(data(args)); return call.apply(this, args); };
  }
  // The clock's next tick, and the turns of the loop that waited for it.
  const nextTick = () => {
    const from = performance.now();
    let now = from, turns = 0;
    while (now == from) { now = performance.now(); ++turns; }
    return [now, turns];
  };
  // How long a turn of the waiting loop takes: whole ticks, counted.
  watch.calibrate = () => {
    let [start] = nextTick(), turns = 0, end = start;
    while (end - start < 50) { const [now, waited] = nextTick(); end = now; turns += waited; }
    watch.turnMs = (end - start) / turns;
    return watch.turnMs;
  };
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => frame(time => {
    if (!watch.timing) return callback(time);
    --watch.timing;
    const [start] = nextTick();
    callback(time);
    const [end, turns] = nextTick();
    watch.script += end - start - turns * watch.turnMs;
    ++watch.timed;
  });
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
# Frames whose callbacks are timed, and the seconds they may take at most.
TIMED_FRAMES = 600
TIMED_SECONDS = 60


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


class Figures:
    """One page's figures in one browser."""

    def __init__(self, version, rate, cpu_ms, x_ms, bytes_per_frame, script_ms):
        self.version, self.rate, self.cpu_ms, self.x_ms = version, rate, cpu_ms, x_ms
        self.bytes_per_frame, self.script_ms = bytes_per_frame, script_ms


def measure(engine, url, seconds):
    """The figures for the page at `url`: frames a second, CPU milliseconds
    a frame of the browser's processes and of its X server (0 headless),
    bytes handed to WebGL a frame and script milliseconds a frame."""
    with launch(engine, 800, 600) as browser:
        browser.open(url, before_load=WATCH)
        if not browser.wait_until("window.__bench.cleared > 60", 30):
            sys.exit(f"web_bench: {url[:40]} draws no frames in {browser.version}")
        time.sleep(2)  # warm-up: compiled, shaders made, the opening over
        pids = tree(browser.process.pid)
        server = [browser.display.server] if hasattr(browser, "display") else []

        def sample():
            return (browser.evaluate("[__bench.cleared, __bench.bytes]"), cpu_seconds(pids), cpu_seconds(server),
                    time.monotonic())

        (frames0, bytes0), cpu0, x0, wall0 = sample()
        time.sleep(seconds)
        (frames1, bytes1), cpu1, x1, wall1 = sample()
        frames = frames1 - frames0
        browser.evaluate(f"(__bench.calibrate(), __bench.timing = {TIMED_FRAMES})")
        if not browser.wait_until(f"__bench.timed >= {TIMED_FRAMES}", TIMED_SECONDS):
            sys.exit(f"web_bench: {url[:40]}: {TIMED_FRAMES} frames not timed in {TIMED_SECONDS} s in"
                     f" {browser.version}")
        script_ms = browser.evaluate("__bench.script / __bench.timed")
        errors = browser.page_errors()
        version = browser.version
    if errors:
        sys.exit(f"web_bench: JavaScript errors on the page in {version}: {errors}")
    return Figures(version, frames / (wall1 - wall0), (cpu1 - cpu0) * 1000 / frames, (x1 - x0) * 1000 / frames,
                   (bytes1 - bytes0) / frames, script_ms)


def main():
    args = sys.argv[1:]
    before = None
    if "--before" in args:
        at = args.index("--before")
        before = args[at + 1]
        del args[at:at + 2]
    page, desktop_ms = args[0], float(args[1])
    seconds = float(args[2]) if len(args) > 2 else 10
    pages = [("page", page)] + ([("before", before)] if before else [])
    results = {}
    for engine in ENGINES:
        results[engine] = {name: measure(engine, "file://" + os.path.abspath(path), seconds) for name, path in pages}
        results[engine]["clear only"] = measure(engine, CLEAR_ONLY, seconds)

    print(f"The web edition, 640 x 480, {seconds:.0f} s each: CPU per frame of all the browser's processes, and of the"
          f" X server it draws on; beside the desktop program's {desktop_ms:.2f} ms")
    print("  browser (display, WebGL)                        frames/s  page     x desktop  X server  clear only  scene"
          "   x desktop")
    for engine in ENGINES:
        web, baseline = results[engine]["page"], results[engine]["clear only"]
        scene_ms = web.cpu_ms - baseline.cpu_ms
        print(f"  {web.version + ' (' + WHERE[engine] + ')':48}{web.rate:6.0f}  {web.cpu_ms:7.2f} ms"
              f" {web.cpu_ms / desktop_ms:5.1f}   {web.x_ms:6.2f} ms {baseline.cpu_ms:7.2f} ms {scene_ms:7.2f} ms"
              f" {scene_ms / desktop_ms:5.1f}")
    print()
    print(f"Handed to WebGL per frame after the opening, and the page's script per frame (its animation-frame"
          f" callback, {TIMED_FRAMES} frames timed), beside the page that only clears")
    heading = "  browser                       bytes/frame  script/frame  clear only: bytes  script  x clear only"
    if before:
        heading += "   before: bytes/frame  script/frame  x clear only   script now / before"
    print(heading)
    for engine in ENGINES:
        web, baseline = results[engine]["page"], results[engine]["clear only"]
        line = (f"  {web.version:28}{web.bytes_per_frame:12.0f}  {web.script_ms:9.4f} ms  {baseline.bytes_per_frame:14.0f}"
                f"  {baseline.script_ms:7.4f} ms {web.script_ms / baseline.script_ms:7.1f}")
        if before:
            old = results[engine]["before"]
            line += (f"   {old.bytes_per_frame:18.0f}  {old.script_ms:9.4f} ms {old.script_ms / baseline.script_ms:9.1f}"
                     f"   {web.script_ms / old.script_ms:14.3f}")
        print(line)


if __name__ == "__main__":
    main()
