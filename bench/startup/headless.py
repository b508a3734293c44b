#!/usr/bin/env python3
"""Start-up of a command-line download: `kovinta --download LINK --save DIR`.

The settings point wget at a stand-in that notes the moment it runs and the
resident memory of the program that started it, then ends with 0. Reports the
median over ten runs of the time from process start to the tool's start, the
program's resident memory at that moment, and the whole run to the exit. The
link is a direct media link (nothing is fetched before the tool starts).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 10

STUB = """#!/bin/sh
now=$(date +%s%N)
rss=$(awk '/^VmRSS:/ {print $2}' /proc/$PPID/status)
echo "$now $rss" > "$KOVINTA_BENCH_OUT"
exit 0
"""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.abspath(os.path.join(build, "bin", "kovinta"))
    link = "http://video-1-12.rutube.ru/vol3/movies/0f/b4/" + "0" * 32 + "-1.flv?e=1"
    to_tool, resident, whole = [], [], []
    with tempfile.TemporaryDirectory() as home:
        stub = os.path.join(home, "wget")
        with open(stub, "w") as f:
            f.write(STUB)
        os.chmod(stub, 0o755)
        config = os.path.join(home, ".config", "kovinta")
        os.makedirs(config)
        with open(os.path.join(config, "kovinta.ini"), "w") as f:
            f.write("[Main]\nwget binary=%s\n" % stub)
        out = os.path.join(home, "out")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), KOVINTA_BENCH_OUT=out)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        for run in range(RUNS + 1):
            start = time.time_ns()
            subprocess.run([program, "--download", link, "--save", home + "/"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            end = time.time_ns()
            with open(out) as f:
                stamp, rss = f.read().split()
            for name in os.listdir(home):
                if name.endswith(".flv"):
                    os.remove(os.path.join(home, name))
            if run == 0:
                continue  # warms the page cache
            to_tool.append((int(stamp) - start) / 1e6)
            resident.append(int(rss) / 1024)
            whole.append((end - start) / 1e6)
    print("headless: to the tool's start %.1f ms, resident then %.1f MB, whole run %.1f ms (median of %d)"
          % (statistics.median(to_tool), statistics.median(resident), statistics.median(whole), RUNS))


if __name__ == "__main__":
    main()
