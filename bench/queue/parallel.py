#!/usr/bin/env python3
"""The whole queue of three videos with "queue parallel" at 3 against 1.

Three 30-second videos (640x480, about 2 Mbit/s, one-second segments, made
here with ffmpeg) are served by a local nginx through a relay that passes each
connection's bytes on at 250 kB/s, as video services limit each connection
(the relay of bench/hls/run.py); the test suite's fake service answers the
API for them. Everything is on 127.0.0.1, started here and stopped at the end.

The bench driver queue_parallel runs the window's queue over the three video
links with the default 4 connections a video, from the queue's start to its
last entry's end. ROUNDS rounds, alternating parallel=1 and parallel=3;
medians and their ratio (aim: at most 0.45). For reference, yt-dlp -N 4 over
the three playlists (Debian's package; it takes a list one after another),
skipped when not installed.

Usage: python3 bench/queue/parallel.py BUILD_DIR [ROUNDS]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from local_servers import start_nginx, start_service, stop  # noqa: E402
from hls.run import Relay, make_single_stream, probe  # noqa: E402

SECONDS = 30
RATE = 250_000  # bytes a second, for each connection
VIDEOS = 3


def video_id(n):
    return f"{n:032d}"


def put_videos(root, relay_port):
    for n in range(1, VIDEOS + 1):
        vid = video_id(n)
        options = {"video_balancer": {"m3u8": f"http://127.0.0.1:{relay_port}/hls{n}/s.m3u8"},
                   "live_streams": {}}
        info = {"id": vid, "title": f"Video {n}", "duration": SECONDS}
        for path, value in ((f"api/options/{vid}.json", options), (f"api/video/{vid}.json", info)):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                json.dump(value, f)


def write_program_files(folder, service_port):
    os.makedirs(folder)
    with open(os.path.join(folder, "kovinta.ini"), "w") as f:
        f.write(f"[Service]\napi prefix=http://127.0.0.1:{service_port}/api/\n[Main]\ntimeout=30\n")
    with open(os.path.join(folder, "regexp.txt"), "w") as f:
        f.write(f"exp_rutube_video ^\\s*https?://127\\.0\\.0\\.1:{service_port}/video/([0-9a-z]{{32}})"
                "(?:[/?#].*)?\\s*$\n")


def run_queue(driver, parallel, files, links, env):
    out = subprocess.run([driver, str(parallel), files, *links], env=env, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(f"queue_parallel {parallel} ended with {out.returncode}: {out.stderr[-2000:]}")
    return {k: float(v) for k, v in (item.split("=") for item in out.stdout.split())}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    driver = os.path.join(build, "bench", "queue", "queue_parallel")
    work = tempfile.mkdtemp(prefix="kovinta-queue-parallel-")
    os.chmod(work, 0o755)  # nginx's workers drop their privileges
    for sub in ("www", "www/hls1", "tmp", "out", "root"):
        os.mkdir(os.path.join(work, sub))
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="offscreen")
    for name in ("http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"):
        env.pop(name, None)
    nginx = service = relay = None
    try:
        first = os.path.join(work, "www", "hls1")
        make_single_stream(first, SECONDS, "640x480")
        for n in range(2, VIDEOS + 1):
            shutil.copytree(first, os.path.join(work, "www", f"hls{n}"), copy_function=os.link)
        size = sum(os.path.getsize(os.path.join(first, name)) for name in os.listdir(first))
        nginx, port = start_nginx(work)
        relay = Relay(port, RATE)
        root = os.path.join(work, "root")
        service, service_port = start_service(root, os.path.join(work, "service.log"))
        put_videos(root, relay.port)
        files = os.path.join(work, "files")
        write_program_files(files, service_port)
        links = [f"http://127.0.0.1:{service_port}/video/{video_id(n)}/" for n in range(1, VIDEOS + 1)]

        times = {1: [], 3: []}
        at_once = {1: 0, 3: 0}
        for _ in range(rounds):
            for parallel in (1, 3):
                figures = run_queue(driver, parallel, files, links, env)
                times[parallel].append(figures["wall_s"])
                at_once[parallel] = max(at_once[parallel], int(figures["at_once"]))
        ytdlp = shutil.which("yt-dlp")
        peer = []
        if ytdlp:
            playlists = [f"http://127.0.0.1:{relay.port}/hls{n}/s.m3u8" for n in range(1, VIDEOS + 1)]
            for _ in range(rounds):
                target = os.path.join(work, "out")
                shutil.rmtree(target)
                start = time.monotonic()
                subprocess.run([ytdlp, "-q", "--no-progress", "--no-cache-dir", "-N", "4",
                                "-o", os.path.join(target, "%(autonumber)s.%(ext)s"), *playlists],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
                peer.append(time.monotonic() - start)
                for name in os.listdir(target):
                    assert abs(probe(os.path.join(target, name)) - SECONDS) < 0.5, name

        one, three = statistics.median(times[1]), statistics.median(times[3])
        print(f"{VIDEOS} videos of {SECONDS} s, {size / 1e6:.1f} MB each, each connection at {RATE // 1000} kB/s, "
              f"4 connections a video; median of {rounds}:")
        print(f"  queue parallel=1  {one:7.2f} s   (at most {at_once[1]} at once)")
        print(f"  queue parallel=3  {three:7.2f} s   (at most {at_once[3]} at once)")
        print(f"  ratio             {three / one:7.2f}     (aim <= 0.45)")
        if peer:
            print(f"  yt-dlp -N 4, the three one after another  {statistics.median(peer):7.2f} s")
        else:
            print("  yt-dlp            not installed (Debian package yt-dlp)")
    finally:
        if relay:
            relay.close()
        stop(service)
        stop(nginx)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
