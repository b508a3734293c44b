#!/usr/bin/env python3
"""Saving an HLS stream through Kovinta against bare ffmpeg.

A 60-second stream with two variants (320x240 and 640x480, one-second
segments, made here with ffmpeg) is served by a local nginx (started here, on
127.0.0.1, and stopped at the end). Five pairs, alternating, after one warm-up
of each:

- bare `ffmpeg -i URL -c copy out.mp4`, its output read to the end;
- the same stream through Kovinta's engine (bench driver hls_download: the
  window's handlers, the segment downloader and the ffmpeg join); its wall
  time runs from the call to the end report, its CPU time is the program's
  own (ffmpeg, a child, is not counted).

Medians of the wall times, their ratio (aim: at most 1.05) and Kovinta's own CPU.

With "relay", a 30-second stream (640x480, one-second segments, one media
playlist) is served through a relay started here that passes each connection's
server bytes on at 250 kB/s, as video services' servers limit each
connection. Three rounds, alternating, of:

- bare `ffmpeg -i URL -c copy out.mp4` (what Kovinta ran before; ffmpeg 5.1
  fetches the next segment over a second connection), and the same with
  `-http_multiple 0` (one connection, segment after segment);
- Kovinta's engine (bench driver hls_download, 4 and 8 connections);
- yt-dlp -N 4 (Debian's package yt-dlp; a peer, skipped when not installed);

then Kovinta stopped at half the gauge and run again: the segments the second
run asked nginx for (its access log). Medians, ratios (aim: at most 0.4 of
ffmpeg's time and no slower than yt-dlp), Kovinta's own CPU per GiB fetched.

Usage: python3 bench/hls/run.py BUILD_DIR [relay]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from local_servers import start_nginx, stop  # noqa: E402

PAIRS = 5
SECONDS = 60

def make_stream(folder):
    variants = [("v0", "320x240", 400000), ("v1", "640x480", 1200000)]
    for name, size, _ in variants:
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                        "-f", "lavfi", "-i", f"testsrc=duration={SECONDS}:size={size}:rate=25",
                        "-f", "lavfi", "-i", f"sine=duration={SECONDS}",
                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-shortest",
                        "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                        "-hls_segment_filename", os.path.join(folder, f"{name}_%03d.ts"),
                        os.path.join(folder, f"{name}.m3u8")], check=True)
    with open(os.path.join(folder, "master.m3u8"), "w") as f:
        f.write("#EXTM3U\n#EXT-X-VERSION:3\n")
        for name, size, bandwidth in variants:
            f.write(f"#EXT-X-STREAM-INF:BANDWIDTH={bandwidth},RESOLUTION={size}\n{name}.m3u8\n")


def bare_ffmpeg(url, target, env):
    start = time.monotonic()
    with subprocess.Popen(["ffmpeg", "-nostdin", "-i", url, "-c", "copy", target], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=env) as p:
        for _ in p.stdout:
            pass
        code = p.wait()
    if code != 0:
        raise RuntimeError(f"ffmpeg ended with {code}")
    return time.monotonic() - start


def kovinta(driver, url, target, env, more=(), seconds=SECONDS):
    out = subprocess.run([driver, url, target, str(seconds), *more], env=env, capture_output=True, text=True,
                         check=True).stdout
    return {k: float(v) for k, v in (item.split("=") for item in out.split())}


RELAY_SECONDS = 30
RELAY_RATE = 250_000  # bytes a second, for each connection
RELAY_ROUNDS = 3


class Relay:
    """Forwards TCP connections to 127.0.0.1:target; the server's bytes go on
    at `rate` bytes a second on each connection, the client's unthrottled."""

    def __init__(self, target, rate):
        import socket
        self.target, self.rate = target, rate
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self.closed = True
        self.listener.close()

    def _accept(self):
        import socket
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                server = socket.create_connection(("127.0.0.1", self.target))
            except OSError:
                client.close()
                continue
            threading.Thread(target=self._pipe, args=(client, server, 0), daemon=True).start()
            threading.Thread(target=self._pipe, args=(server, client, self.rate), daemon=True).start()

    @staticmethod
    def _pipe(source, sink, rate):
        import socket
        start, sent = time.monotonic(), 0
        try:
            while True:
                data = source.recv(16384)
                if not data:
                    break
                sink.sendall(data)
                if rate:
                    sent += len(data)
                    ahead = sent / rate - (time.monotonic() - start)
                    if ahead > 0:
                        time.sleep(ahead)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def make_single_stream(folder, seconds, size):
    # Noise keeps the picture from compressing to nothing: about 2 Mbit/s, the
    # rate of a video service's middle quality.
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=duration={seconds}:size={size}:rate=25",
                    "-f", "lavfi", "-i", f"sine=duration={seconds}", "-vf", "noise=alls=12:allf=t",
                    "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "2M", "-maxrate", "2M", "-bufsize", "2M",
                    "-g", "25", "-c:a", "aac", "-shortest",
                    "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                    "-hls_segment_filename", os.path.join(folder, "s_%03d.ts"),
                    os.path.join(folder, "s.m3u8")], check=True)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True).stdout.strip()
    return float(out) if out else -1.0


def timed(command, env):
    start = time.monotonic()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def segment_requests(log_path, since):
    with open(log_path, "rb") as f:
        f.seek(since)
        return sum(1 for line in f if b".ts HTTP" in line)


def relay_bench(driver, work, env):
    stream = os.path.join(work, "www", "hls")
    make_single_stream(stream, RELAY_SECONDS, "640x480")
    segments = sorted(n for n in os.listdir(stream) if n.endswith(".ts"))
    fetched_bytes = sum(os.path.getsize(os.path.join(stream, n)) for n in segments)
    log_path = os.path.join(work, "access.log")
    nginx, port = start_nginx(work, f"access_log {log_path};")
    relay = None
    try:
        relay = Relay(port, RELAY_RATE)
        url = f"http://127.0.0.1:{relay.port}/hls/s.m3u8"
        target = os.path.join(work, "out", "video.mp4")
        ytdlp = shutil.which("yt-dlp")
        times = {"ffmpeg": [], "ffmpeg-1": [], "kovinta": [], "kovinta-8": [], "yt-dlp": []}
        cpu = []
        for _ in range(RELAY_ROUNDS):
            times["ffmpeg"].append(timed(["ffmpeg", "-nostdin", "-i", url, "-c", "copy", "-y", target], env))
            assert abs(probe(target) - RELAY_SECONDS) < 0.5, probe(target)
            os.remove(target)
            # ffmpeg's HLS reader fetches the next segment over a second
            # connection (-http_multiple, on by default); without it, one.
            times["ffmpeg-1"].append(timed(["ffmpeg", "-nostdin", "-http_multiple", "0", "-i", url, "-c", "copy",
                                            "-y", target], env))
            os.remove(target)
            for connections, key in (("4", "kovinta"), ("8", "kovinta-8")):
                k = kovinta(driver, url, target, env, [connections], RELAY_SECONDS)
                assert abs(probe(target) - RELAY_SECONDS) < 0.5, probe(target)
                os.remove(target)
                times[key].append(k["wall_s"])
                if key == "kovinta":
                    cpu.append(k["cpu_s"])
            if ytdlp:
                times["yt-dlp"].append(timed([ytdlp, "-q", "--no-progress", "--no-cache-dir", "-N", "4",
                                              "-o", target, url], env))
                assert abs(probe(target) - RELAY_SECONDS) < 0.5, probe(target)
                os.remove(target)
        # A stop at half the gauge, then the same download again.
        kovinta(driver, url, target, env, ["4", "50"], RELAY_SECONDS)
        kept = len([n for n in os.listdir(target + ".part") if n.endswith(".ts")])
        since = os.path.getsize(log_path)
        kovinta(driver, url, target, env, ["4"], RELAY_SECONDS)
        second = segment_requests(log_path, since)
        resumed_ok = abs(probe(target) - RELAY_SECONDS) < 0.5 and not os.path.exists(target + ".part")

        f, k = statistics.median(times["ffmpeg"]), statistics.median(times["kovinta"])
        c = statistics.median(cpu)
        gib = fetched_bytes / 2**30
        print(f"{RELAY_SECONDS} s stream, {len(segments)} segments, {fetched_bytes / 1e6:.1f} MB, "
              f"each connection at {RELAY_RATE // 1000} kB/s, median of {RELAY_ROUNDS}:")
        f1, k8 = statistics.median(times["ffmpeg-1"]), statistics.median(times["kovinta-8"])
        print(f"  bare ffmpeg (before)   {f:7.2f} s")
        print(f"  ffmpeg, one connection {f1:7.2f} s   (-http_multiple 0)")
        print(f"  kovinta, 4 connections {k:7.2f} s   (ratio to ffmpeg {k / f:.2f}, aim <= 0.4; "
              f"to one connection {k / f1:.2f})")
        print(f"  kovinta, 8 connections {k8:7.2f} s   (ratio to ffmpeg {k8 / f:.2f})")
        if times["yt-dlp"]:
            y = statistics.median(times["yt-dlp"])
            print(f"  yt-dlp -N 4            {y:7.2f} s   (kovinta / yt-dlp {k / y:.2f}, aim <= 1)")
        else:
            print("  yt-dlp                 not installed (Debian package yt-dlp)")
        print(f"  kovinta own CPU        {c:7.3f} s   ({c / gib:.2f} s per GiB)")
        print(f"  stopped at half: {kept} of {len(segments)} segments kept; the second run fetched "
              f"{second} segments ({'file complete' if resumed_ok else 'FILE WRONG'})")
    finally:
        if relay:
            relay.close()
        stop(nginx)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    relay_mode = len(sys.argv) > 2 and sys.argv[2] == "relay"
    driver = os.path.join(build, "bench", "hls", "hls_download")
    work = tempfile.mkdtemp(prefix="kovinta-hls-")
    os.chmod(work, 0o755)  # nginx's workers drop their privileges
    for sub in ("www", "www/hls", "tmp", "out"):
        os.mkdir(os.path.join(work, sub))
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="offscreen")
    for name in ("http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"):
        env.pop(name, None)
    if relay_mode:
        try:
            relay_bench(driver, work, env)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return
    make_stream(os.path.join(work, "www", "hls"))
    nginx = None
    try:
        nginx, port = start_nginx(work)
        url = f"http://127.0.0.1:{port}/hls/master.m3u8"
        target = os.path.join(work, "out", "video.mp4")
        bare, kov, cpu, lines = [], [], [], 0
        for i in range(PAIRS + 1):
            b = bare_ffmpeg(url, target, env)
            os.remove(target)
            k = kovinta(driver, url, target, env)
            os.remove(target)
            if i == 0:
                continue  # warm-up
            bare.append(b)
            kov.append(k["wall_s"])
            cpu.append(k["cpu_s"])
            lines = int(k["lines"])
        b, k, c = statistics.median(bare), statistics.median(kov), statistics.median(cpu)
        print(f"{SECONDS} s two-variant HLS stream, median of {PAIRS} pairs:")
        print(f"  bare ffmpeg      {b:7.3f} s")
        print(f"  kovinta engine   {k:7.3f} s   (ratio {k / b:.3f}, aim <= 1.05)")
        print(f"  kovinta own CPU  {c:7.3f} s   ({lines} output lines handled)")
    finally:
        stop(nginx)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
