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
- the page's script per frame: the time of the main thread that runs it
  (the scheduler's count for that thread, to the nanosecond: the browsers
  tell the page the time to a millisecond or a tenth of one only, far
  coarser than a frame's script), beyond what the same page's frames take
  when each only clears the canvas (its own frames held), as it is and
  with its draw calls left out, which tells their share: in WebKitGTK a
  draw call runs Mesa's vertex stage on that thread before it returns,
  which is the drawing, not the page's script. The three take turns of a
  second each, so that what else the machine does weighs on them alike.

    web_bench.py PAGE DESKTOP_CPU_MS_PER_FRAME [SECONDS] [--before OTHER_PAGE]

With --before, the same figures for another build of the page (main's, say)
come beside the first, from the same run, with the ratio of the two.

Frames are counted from the page's own WebGL calls (each frame clears
once); CPU time is read from /proc for the browser and every process it has
started, over the same interval, after a warm-up. Browsers draw at the
display's refresh (60 frames a second here), so the figure is CPU per
frame, not frames per second."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from launcher import ENGINES, launch  # noqa: E402

# Runs before the page's scripts: counts cleared frames and the bytes handed
# to WebGL, and leaves the page's draws out when asked to.
WATCH = """
(() => {
  const watch = window.__bench = {cleared: 0, bytes: 0, drawsLeftOut: false, idle: false};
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
  // Whether the page's draws are left out (it draws nothing then), so that
  // the time WebGL's draw calls take is told from the page's own.
  for (const name of ['drawArrays', 'drawElements']) {
    const draw = gl[name];
    gl[name] = function(...args) { if (!watch.drawsLeftOut) return draw.apply(this, args); };
  }
  // While idle, the page's animation frames are held, and each frame of the
  // browser's only clears the page's canvas, as the clear-only page does: the
  // same page, less its script.
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => frame(function run(time) {
    if (!watch.idle) return callback(time);
    const context = document.querySelector('canvas').getContext('webgl');
    context.clear(context.COLOR_BUFFER_BIT | context.DEPTH_BUFFER_BIT);
    frame(run);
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
# The processes in which each engine runs a page's script: their main
# threads run it (and do the browser's own work for the page).
def runs_pages(engine, command):
    if engine == "chromium":
        return "--type=renderer" in command
    if engine == "firefox":
        return "-contentproc" in command and command[-1:] == ["tab"]
    return os.path.basename(command[0]) == "WebKitWebProcess" if command else False


# The processes in which each engine runs a page's script (their main
# threads run it, and do the browser's own work for the page), by their
# command lines, which Chromium and Firefox rewrite as one string.
def runs_pages(engine, command):
    words = " ".join(command).split()
    if engine == "chromium":
        return "--type=renderer" in words
    if engine == "firefox":
        return "-contentproc" in words and words[-1:] == ["tab"]
    return bool(words) and os.path.basename(words[0]) == "WebKitWebProcess"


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


def main_thread_seconds(engine, pids):
    """The time on a CPU of the main threads of the processes that run the
    engine's pages (the scheduler's own count, to the nanosecond)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                command = [a.decode(errors="replace") for a in file.read().split(b"\0") if a]
            if not runs_pages(engine, command):
                continue
            with open(f"/proc/{pid}/task/{pid}/schedstat") as file:
                total += int(file.read().split()[0])
        except OSError:
            continue
    return total / 1e9


class Figures:
    """One page's figures in one browser."""

    def __init__(self, version, rate, cpu_ms, x_ms, bytes_per_frame, main_ms, bare_ms, idle_ms):
        self.version, self.rate, self.cpu_ms, self.x_ms = version, rate, cpu_ms, x_ms
        self.bytes_per_frame, self.main_ms, self.bare_ms, self.idle_ms = bytes_per_frame, main_ms, bare_ms, idle_ms
        # The page's own script: what its frames take beyond frames that only
        # clear, as it is and with its draw calls left out.
        self.script_ms, self.outside_draws_ms = main_ms - idle_ms, bare_ms - idle_ms


def measure(engine, url, seconds):
    """The figures for the page at `url`: frames a second, CPU milliseconds
    a frame of the browser's processes and of its X server (0 headless),
    bytes handed to WebGL a frame, and milliseconds a frame of the main
    thread that runs the page, as it is, with its draws left out, and when
    its frames only clear."""
    with launch(engine, 800, 600) as browser:
        browser.open(url, before_load=WATCH)
        if not browser.wait_until("window.__bench.cleared > 60", 30):
            sys.exit(f"web_bench: {url[:40]} draws no frames in {browser.version}")
        time.sleep(2)  # warm-up: compiled, shaders made, the opening over
        pids = tree(browser.process.pid)
        server = [browser.display.server] if hasattr(browser, "display") else []

        def sample():
            frames, handed = browser.evaluate("[__bench.cleared, __bench.bytes]")
            return (frames, handed, cpu_seconds(pids), cpu_seconds(server), main_thread_seconds(engine, pids),
                    time.monotonic())

        frames0, bytes0, cpu0, x0, _, wall0 = sample()
        time.sleep(seconds)
        frames1, bytes1, cpu1, x1, _, wall1 = sample()
        # The page as it is, without its draws, and its frames only
        # clearing, in turns of a second each, so that whatever else the
        # machine does in the meantime weighs on all three alike.
        states = {"as it is": "(__bench.drawsLeftOut = false, __bench.idle = false)",
                  "without draws": "(__bench.drawsLeftOut = true, __bench.idle = false)",
                  "clearing only": "(__bench.drawsLeftOut = false, __bench.idle = true)"}
        main = {state: [0, 0.0] for state in states}
        for _ in range(round(seconds)):
            for state, setting in states.items():
                browser.evaluate(setting)
                time.sleep(0.1)
                start_frames, _, _, _, start_main, _ = sample()
                time.sleep(1)
                end_frames, _, _, _, end_main, _ = sample()
                main[state][0] += end_frames - start_frames
                main[state][1] += end_main - start_main
        errors = browser.page_errors()
        version = browser.version
    if errors:
        sys.exit(f"web_bench: JavaScript errors on the page in {version}: {errors}")
    frames = frames1 - frames0
    return Figures(version, frames / (wall1 - wall0), (cpu1 - cpu0) * 1000 / frames, (x1 - x0) * 1000 / frames,
                   (bytes1 - bytes0) / frames, *(main[state][1] * 1000 / main[state][0] for state in states))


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
    print("Handed to WebGL per frame after the opening, and the page's script per frame: the time of the main thread"
          " that runs it, beyond the same page's frames when they only clear, as it is and outside its draw calls")
    heading = "  browser                       bytes/frame    script  outside draws  (main thread: page  clears only)"
    if before:
        heading += "   before: bytes/frame    script  outside draws   now / before: script  outside draws"
    print(heading)
    for engine in ENGINES:
        web = results[engine]["page"]
        line = (f"  {web.version:28}{web.bytes_per_frame:12.0f} {web.script_ms:7.3f} ms {web.outside_draws_ms:9.3f} ms"
                f"   {web.main_ms:14.3f} ms {web.idle_ms:8.3f} ms)")
        if before:
            old = results[engine]["before"]
            line += (f" {old.bytes_per_frame:17.0f} {old.script_ms:7.3f} ms {old.outside_draws_ms:9.3f} ms"
                     f" {web.script_ms / old.script_ms:18.3f} {web.outside_draws_ms / old.outside_draws_ms:14.3f}")
        print(line)


if __name__ == "__main__":
    main()
