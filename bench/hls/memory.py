#!/usr/bin/env python3
"""The memory of a headless HLS download against the length of the stream.

A stream of 10-second segments of about 10 MB each (one made here with
ffmpeg, copied with shifted timestamps) is served by the test suite's fake
service on 127.0.0.1 (started here, stopped at the end), its master playlist
naming the rate. `kovinta --download LINK --save DIR` saves it with a private
HOME, for a stream of 10 and of 100 segments, alternating, ROUNDS times each.

Two figures per run: Kovinta's own peak resident memory (VmHWM, read from
/proc while it runs), and the peak of it and its children (the kernel's
accounting at wait4, ffmpeg's join included). Medians, and the ratio of the
long stream's to the short one's (aim: at most 1.2).

Usage: python3 bench/hls/memory.py KOVINTA [ROUNDS]
       (KOVINTA: the program, e.g. build/bin/kovinta)
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from local_servers import start_service, stop  # noqa: E402

SEGMENT_SECONDS = 10
RATE = 8_000_000  # bits a second: about 10 MB a segment
LENGTHS = (10, 100)


def make_segments(folder, count):
    base = os.path.join(folder, "base.ts")
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=duration={SEGMENT_SECONDS}:size=640x360:rate=25",
                    "-vf", "noise=alls=40:allf=t",
                    "-c:v", "mpeg2video", "-b:v", str(RATE), "-minrate", str(RATE), "-maxrate", str(RATE),
                    "-bufsize", "2M", "-f", "mpegts", base], check=True)
    for i in range(count):
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", base, "-c", "copy",
                        "-output_ts_offset", str(i * SEGMENT_SECONDS), "-f", "mpegts",
                        os.path.join(folder, f"s{i:03d}.ts")], check=True)
    os.remove(base)
    return os.path.getsize(os.path.join(folder, "s000.ts"))


def write_playlists(folder, count):
    with open(os.path.join(folder, f"media{count}.m3u8"), "w") as f:
        f.write(f"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:{SEGMENT_SECONDS}\n"
                "#EXT-X-PLAYLIST-TYPE:VOD\n")
        for i in range(count):
            f.write(f"#EXTINF:{SEGMENT_SECONDS}.0,\ns{i:03d}.ts\n")
        f.write("#EXT-X-ENDLIST\n")
    with open(os.path.join(folder, f"master{count}.m3u8"), "w") as f:
        f.write(f"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH={RATE + RATE // 20},RESOLUTION=640x360\n"
                f"media{count}.m3u8\n")


def video_id(count):
    return f"{count:032d}"


def put_video(root, port, count):
    vid = video_id(count)
    options = {"video_balancer": {"m3u8": f"http://127.0.0.1:{port}/hls/master{count}.m3u8"}, "live_streams": {}}
    info = {"id": vid, "title": f"Stream {count}", "duration": count * SEGMENT_SECONDS}
    for path, value in ((f"api/options/{vid}.json", options), (f"api/video/{vid}.json", info)):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            json.dump(value, f)


def make_home(home, port):
    config = os.path.join(home, ".config", "kovinta")
    os.makedirs(config)
    with open(os.path.join(config, "kovinta.ini"), "w") as f:
        f.write(f"[Service]\napi prefix=http://127.0.0.1:{port}/api/\n[Main]\ntimeout=20\n")
    with open(os.path.join(config, "regexp.txt"), "w") as f:
        f.write(f"exp_rutube_video ^\\s*https?://127\\.0\\.0\\.1:{port}/video/([0-9a-z]{{32}})(?:[/?#].*)?\\s*$\n")


def own_peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            found = re.search(r"^VmHWM:\s+(\d+) kB", f.read(), re.M)
            return int(found.group(1)) if found else 0
    except OSError:
        return 0


def download(kovinta, link, save, env):
    """Kovinta's own peak and the peak with its children, in MB."""
    os.makedirs(save)
    process = subprocess.Popen([kovinta, "--download", link, "--save", save], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    own = 0
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        own = max(own, own_peak_kib(process.pid))
        time.sleep(0.02)
    process.returncode = os.waitstatus_to_exitcode(status)
    shutil.rmtree(save)
    if process.returncode != 0:
        raise RuntimeError(f"kovinta ended with {process.returncode}")
    return own / 1024, usage.ru_maxrss / 1024


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    kovinta = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="kovinta-hls-memory-")
    service = None
    try:
        root = os.path.join(work, "root")
        hls = os.path.join(root, "hls")
        os.makedirs(hls)
        size = make_segments(hls, max(LENGTHS))
        for count in LENGTHS:
            write_playlists(hls, count)
        service, port = start_service(root, os.path.join(work, "service.log"))
        for count in LENGTHS:
            put_video(root, port, count)
        home = os.path.join(work, "home")
        make_home(home, port)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        print(f"segments of {size / 1e6:.1f} MB, {SEGMENT_SECONDS} s each; {rounds} rounds")
        figures = {count: ([], []) for count in LENGTHS}
        for r in range(rounds):
            for count in LENGTHS:
                own, whole = download(kovinta, f"http://127.0.0.1:{port}/video/{video_id(count)}/",
                                      os.path.join(work, f"save-{r}-{count}"), env)
                figures[count][0].append(own)
                figures[count][1].append(whole)
                print(f"  round {r + 1}, {count} segments: own {own:.1f} MB, with children {whole:.1f} MB",
                      flush=True)
        print("| stream | Kovinta's own peak | with its children |")
        print("|---|---|---|")
        medians = {}
        for count in LENGTHS:
            own, whole = (statistics.median(values) for values in figures[count])
            medians[count] = own
            print(f"| {count} x {size / 1e6:.0f} MB | {own:.1f} MB | {whole:.1f} MB |")
        short, long = medians[LENGTHS[0]], medians[LENGTHS[-1]]
        print(f"long / short (own peak): {long / short:.2f} (aim: at most 1.2)")
    finally:
        stop(service)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
