#!/usr/bin/env python3
""""Limit download speed" on today's video links: the rate an HLS download
keeps, against the limit.

A 40-second stream of about 4 Mbit/s (about 20 MB; H.264 made here with
ffmpeg, two-second segments) is served by a local nginx (started here on
127.0.0.1, stopped at the end), as MPEG-TS segments, which Kovinta's segment
downloader saves, and as fragmented MP4, which it hands to ffmpeg. Each has a
master playlist naming the stream's peak (BANDWIDTH) and average
(AVERAGE-BANDWIDTH) rate. The test suite's fake service answers the service's
API. `kovinta --download LINK --save DIR` saves it with a private HOME whose
settings file sets the limit (the Http page's keys).

The rate is the bytes of the segments over the time from the program's line
that segment fetching starts ("[HLS] N segments..." for the segment
downloader, "... ffmpeg downloads this stream." for ffmpeg) to its end
("[HLS] Joining..." for the segment downloader, the program's exit for ffmpeg).
Each case with the limit off ("before": what a limit came to when only wget
took it) and on, ROUNDS times; medians, and measured / limit (aim: within
0.85 .. 1.15).

Usage: python3 bench/hls/speed_limit.py KOVINTA [LIMIT_KB [ROUNDS]]
       (KOVINTA: the program, e.g. build/bin/kovinta; LIMIT_KB: 2000)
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

SECONDS = 40
SEGMENT = 2
RATE = "4M"


def make_streams(folder):
    """The MPEG-TS stream, and the same pictures as fragmented MP4."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=duration={SECONDS}:size=640x360:rate=25",
                    "-vf", "noise=alls=30:allf=t", "-an",
                    "-c:v", "libx264", "-preset", "ultrafast", "-b:v", RATE, "-minrate", RATE, "-maxrate", RATE,
                    "-bufsize", "1M", "-x264-params", "nal-hrd=cbr", "-g", str(25 * SEGMENT),
                    "-f", "hls", "-hls_time", str(SEGMENT), "-hls_playlist_type", "vod",
                    "-hls_segment_filename", os.path.join(folder, "ts_%03d.ts"),
                    os.path.join(folder, "ts.m3u8")], check=True)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-i", os.path.join(folder, "ts.m3u8"), "-c", "copy",
                    "-f", "hls", "-hls_segment_type", "fmp4", "-hls_time", str(SEGMENT),
                    "-hls_playlist_type", "vod", "-hls_fmp4_init_filename", "f_init.mp4",
                    "-hls_segment_filename", os.path.join(folder, "f_%03d.m4s"),
                    os.path.join(folder, "f.m3u8")], check=True)
    sizes = {}
    for kind, suffixes in (("ts", (".ts",)), ("f", (".m4s", ".mp4"))):
        names = [n for n in os.listdir(folder) if n.startswith(kind + "_") and n.endswith(suffixes)]
        segments = [os.path.getsize(os.path.join(folder, n)) for n in names if not n.endswith("init.mp4")]
        total = sum(os.path.getsize(os.path.join(folder, n)) for n in names)
        average = total * 8 // SECONDS
        peak = max(segments) * 8 // SEGMENT
        with open(os.path.join(folder, f"{kind}_master.m3u8"), "w") as f:
            f.write(f"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH={peak},AVERAGE-BANDWIDTH={average},"
                    f"RESOLUTION=640x360\n{kind}.m3u8\n")
        sizes[kind] = (total, average, peak)
    return sizes


def put_video(root, video, playlist):
    options = {"video_balancer": {"m3u8": playlist}, "live_streams": {}}
    info = {"id": video, "title": video, "duration": SECONDS}
    for path, value in ((f"api/options/{video}.json", options), (f"api/video/{video}.json", info)):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            json.dump(value, f)


def write_settings(home, service_port, connections, limit_kb):
    config = os.path.join(home, ".config", "kovinta")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kovinta.ini"), "w") as f:
        f.write(f"[Service]\napi prefix=http://127.0.0.1:{service_port}/api/\n[Main]\ntimeout=20\n"
                f"hls connections={connections}\n[Http]\nwget limit speed={1 if limit_kb else 0}\n"
                f"wget speed={limit_kb or 200}\n")
    with open(os.path.join(config, "regexp.txt"), "w") as f:
        f.write(f"exp_rutube_video ^\\s*https?://127\\.0\\.0\\.1:{service_port}/video/([0-9a-z]{{32}})"
                "(?:[/?#].*)?\\s*$\n")


def download(kovinta, link, save, env, start_mark, end_mark):
    """Seconds from the line holding start_mark to the one holding end_mark
    (None: the program's exit), and the program's output."""
    os.makedirs(save)
    began = ended = None
    lines = []
    with subprocess.Popen([kovinta, "--download", link, "--save", save], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True) as process:
        for line in process.stdout:
            now = time.monotonic()
            lines.append(line.rstrip())
            if began is None and start_mark in line:
                began = now
            if end_mark and ended is None and end_mark in line:
                ended = now
        code = process.wait()
    if ended is None:
        ended = time.monotonic()
    shutil.rmtree(save)
    if code != 0 or began is None:
        raise RuntimeError(f"kovinta ended with {code}:\n" + "\n".join(lines))
    return ended - began, lines


def peer_download(command, save):
    """Seconds a peer's whole run takes (start-up included)."""
    os.makedirs(save)
    began = time.monotonic()
    done = subprocess.run(command, cwd=save, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seconds = time.monotonic() - began
    shutil.rmtree(save)
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} ended with {done.returncode}:\n{done.stdout}")
    return seconds


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    kovinta = os.path.abspath(sys.argv[1])
    limit_kb = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="kovinta-speed-limit-")
    os.chmod(work, 0o755)  # nginx's workers drop their privileges
    service = nginx = None
    try:
        for sub in ("www/hls", "tmp", "root", "home"):
            os.makedirs(os.path.join(work, sub))
        hls = os.path.join(work, "www", "hls")
        sizes = make_streams(hls)
        nginx, port = start_nginx(work)
        root = os.path.join(work, "root")
        service, service_port = start_service(root, os.path.join(work, "service.log"))
        home = os.path.join(work, "home")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), LC_ALL="C")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "http_proxy",
                     "HTTP_PROXY"):
            env.pop(name, None)
        for kind in ("ts", "f"):
            total, average, peak = sizes[kind]
            print(f"{kind}: {total / 1e6:.1f} MB, average {average / 1e6:.2f} Mbit/s, peak {peak / 1e6:.2f} Mbit/s")
        limit = limit_kb * 1024
        print(f"limit {limit_kb} KB/s ({limit * 8 / 1e6:.2f} Mbit/s); median of {rounds}:")
        print("| path | limit off (before) | limit on | limit on / limit |")
        print("|---|---|---|---|")
        cases = [(f"segment downloader, {c} connection{'s' if c > 1 else ''}", "ts", c,
                  " segments, ", "[HLS] Joining") for c in (1, 4, 8)]
        cases.append(("ffmpeg (fragmented MP4)", "f", 4, "ffmpeg downloads this stream.", None))
        n = 0
        for name, kind, connections, start_mark, end_mark in cases:
            rates = {}
            for limited in (0, limit_kb):
                measured = []
                for _ in range(rounds):
                    video = f"{n:032d}"
                    n += 1
                    put_video(root, video, f"http://127.0.0.1:{port}/hls/{kind}_master.m3u8")
                    write_settings(home, service_port, connections, limited)
                    seconds, _ = download(kovinta, f"http://127.0.0.1:{service_port}/video/{video}/",
                                          os.path.join(work, f"save-{n}"), env, start_mark, end_mark)
                    measured.append(sizes[kind][0] / seconds)
                rates[limited] = statistics.median(measured)
            off, on = rates[0], rates[limit_kb]
            print(f"| {name} | {off / 1024:.0f} KB/s ({off / limit:.2f} x limit) | {on / 1024:.0f} KB/s | "
                  f"{on / limit:.3f} |", flush=True)
        # The peer beside it: yt-dlp's own HLS downloader with its rate limit
        # (timed as a whole process, so its start-up counts against it).
        if shutil.which("yt-dlp"):
            for connections in (1, 4):
                measured = []
                for _ in range(rounds):
                    n += 1
                    seconds = peer_download(["yt-dlp", "--no-config", "-q", "-N", str(connections),
                                             "-r", f"{limit_kb}K", "-o", "video.ts",
                                             f"http://127.0.0.1:{port}/hls/ts_master.m3u8"],
                                            os.path.join(work, f"save-{n}"))
                    measured.append(sizes["ts"][0] / seconds)
                on = statistics.median(measured)
                print(f"| peer: yt-dlp -N {connections} -r {limit_kb}K | | {on / 1024:.0f} KB/s | "
                      f"{on / limit:.3f} |", flush=True)
    finally:
        stop(service)
        stop(nginx)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
