#!/usr/bin/env python3
"""Download throughput of Kovinta's engine against bare wget, and lines per second.

1. A 1 GiB file from a local nginx (started here, on 127.0.0.1, and stopped at
   the end): bare `wget -O FILE URL` with its output merged into a pipe, against
   the same download run through Kovinta's engine (bench driver engine_download:
   the window's handlers and the real process runner). Five pairs, alternating,
   after one warm-up of each; medians of the wall times, their ratio, and
   Kovinta's own CPU seconds per GiB (wget's are not counted). For reference,
   wget with its output thrown away (no reader at all).
2. Output lines handled per second: a stand-in tool prints a million
   rtmpdump-style progress lines ended by bare CRs, as fast as it can; three runs.

Usage: python3 bench/throughput/run.py BUILD_DIR
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from local_servers import start_nginx, stop  # noqa: E402

PAIRS = 5
SIZE = 1 << 30

def parse(out):
    return {k: float(v) for k, v in (item.split("=") for item in out.split())}


def bare_wget(url, target, env):
    start = time.monotonic()
    with subprocess.Popen(["wget", "-O", target, url], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=env) as p:
        lines = sum(1 for _ in p.stdout)
        code = p.wait()
    wall = time.monotonic() - start
    if code != 0:
        raise RuntimeError(f"wget ended with {code}")
    return wall, lines


def quiet_wget(url, target, env):
    start = time.monotonic()
    subprocess.run(["wget", "-O", target, url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                   check=True)
    return time.monotonic() - start


def kovinta(driver, args, env):
    out = subprocess.run([driver] + args, env=env, capture_output=True, text=True, check=True).stdout
    return parse(out)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    folder = os.path.join(build, "bench", "throughput")
    driver = os.path.join(folder, "engine_download")
    progress_lines = os.path.abspath(os.path.join(folder, "progress_lines"))
    work = tempfile.mkdtemp(prefix="kovinta-throughput-")
    os.chmod(work, 0o755)  # nginx's workers drop their privileges
    for sub in ("www", "tmp", "out"):
        os.mkdir(os.path.join(work, sub))
    with open(os.path.join(work, "www", "big.bin"), "wb") as f:
        f.truncate(SIZE)
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="offscreen")
    for name in ("http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"):
        env.pop(name, None)
    nginx = None
    try:
        nginx, port = start_nginx(work)
        url = f"http://127.0.0.1:{port}/big.bin"
        target = os.path.join(work, "out", "big.flv")
        bare, kov, cpu, quiet = [], [], [], []
        for i in range(PAIRS + 1):
            b, bare_lines = bare_wget(url, target, env)
            os.remove(target)
            q = quiet_wget(url, target, env)
            os.remove(target)
            k = kovinta(driver, ["http", url, target], env)
            os.remove(target)
            if i == 0:
                continue  # warm-up
            bare.append(b)
            quiet.append(q)
            kov.append(k["wall_s"])
            cpu.append(k["cpu_s"])
        b, k, c = statistics.median(bare), statistics.median(kov), statistics.median(cpu)
        print(f"1 GiB over HTTP, median of {PAIRS} pairs:")
        print(f"  bare wget        {b:7.3f} s   ({bare_lines} output lines)")
        print(f"  kovinta engine   {k:7.3f} s   (ratio {k / b:.3f})")
        print(f"  kovinta own CPU  {c:7.3f} s per GiB")
        print(f"  (wget, output to /dev/null: {statistics.median(quiet):.3f} s)")

        runs = [kovinta(driver, ["lines", progress_lines], env) for _ in range(3)]
        rates = [r["lines"] / r["wall_s"] for r in runs]
        cpu_rates = [r["lines"] / r["cpu_s"] for r in runs]
        print("a million CR-ended progress lines, median of 3:")
        print(f"  {statistics.median(rates):,.0f} lines/s wall, "
              f"{statistics.median(cpu_rates):,.0f} lines per CPU second")
    finally:
        stop(nginx)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
