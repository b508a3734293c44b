#!/usr/bin/env python3
"""Start-up time and memory of Kovinta against a bare Qt Widgets window.

Runs each program ten times (alternating), offscreen, with a private HOME, and
reports the median time from process start to the window shown and the event
loop idle, and the median resident memory then.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 10


def measure(command, env):
    start = time.monotonic_ns()
    out = subprocess.run(command, env=env, capture_output=True, text=True, check=True).stdout
    fields = dict(item.split("=") for item in out.split())
    return (int(fields["idle_ns"]) - start) / 1e6, int(fields["rss_kb"]) / 1024


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    folder = os.path.join(build, "bench", "startup")
    programs = {
        "kovinta": [os.path.join(folder, "kovinta_startup")],
        "bare window": [os.path.join(folder, "bare_window_startup")],
        "bare + label": [os.path.join(folder, "bare_window_startup"), "--label"],
    }
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"))
        results = {name: [] for name in programs}
        for program in programs.values():  # warm the page cache once
            measure(program, env)
        for _ in range(RUNS):
            for name, program in programs.items():
                results[name].append(measure(program, env))
    medians = {}
    for name, samples in results.items():
        ms = statistics.median(s[0] for s in samples)
        mb = statistics.median(s[1] for s in samples)
        medians[name] = (ms, mb)
        print(f"{name:13s} start-up {ms:7.1f} ms   resident {mb:6.1f} MB   (median of {RUNS})")
    k = medians["kovinta"]
    for name in ("bare window", "bare + label"):
        b = medians[name]
        print(f"kovinta against {name}: {k[0] / b[0]:.2f}x time, {k[1] - b[1]:+.1f} MB memory")


if __name__ == "__main__":
    main()
