#!/usr/bin/env python3
"""Saving an HLS stream through Kovinta against bare ffmpeg.

A 60-second stream with two variants (320x240 and 640x480, one-second
segments, made here with ffmpeg) is served by a local nginx (started here, on
127.0.0.1, and stopped at the end). Five pairs, alternating, after one warm-up
of each:

- bare `ffmpeg -i URL -c copy out.mp4`, its output read to the end;
- the same stream through Kovinta's engine (bench driver hls_download: the
  window's handlers, the real ffmpeg command line, process runner and progress
  parsing); its wall time runs from the call to the termination report, its
  CPU time is the program's own (ffmpeg, a child, is not counted).

Medians of the wall times, their ratio (aim: at most 1.05) and Kovinta's own CPU.

Usage: python3 bench/hls/run.py BUILD_DIR
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 5
SECONDS = 60

NGINX_CONF = """worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {d}/tmp/body;
    proxy_temp_path {d}/tmp/proxy;
    fastcgi_temp_path {d}/tmp/fastcgi;
    uwsgi_temp_path {d}/tmp/uwsgi;
    scgi_temp_path {d}/tmp/scgi;
    default_type application/octet-stream;
    server {{ listen 127.0.0.1:{port}; root {d}/www; }}
}}
"""


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port):
    import socket
    for _ in range(3000):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.01)
    raise RuntimeError("nginx did not come up")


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


def kovinta(driver, url, target, env):
    out = subprocess.run([driver, url, target, str(SECONDS)], env=env, capture_output=True, text=True,
                         check=True).stdout
    return {k: float(v) for k, v in (item.split("=") for item in out.split())}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    driver = os.path.join(build, "bench", "hls", "hls_download")
    work = tempfile.mkdtemp(prefix="kovinta-hls-")
    os.chmod(work, 0o755)  # nginx's workers drop their privileges
    for sub in ("www", "www/hls", "tmp", "out"):
        os.mkdir(os.path.join(work, sub))
    make_stream(os.path.join(work, "www", "hls"))
    port = free_port()
    with open(os.path.join(work, "nginx.conf"), "w") as f:
        f.write(NGINX_CONF.format(d=work, port=port))
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="offscreen")
    for name in ("http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"):
        env.pop(name, None)
    nginx = subprocess.Popen(["nginx", "-p", work, "-c", os.path.join(work, "nginx.conf"),
                              "-e", os.path.join(work, "error.log"), "-g", "daemon off;"],
                             start_new_session=True)
    try:
        wait_for_port(port)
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
        nginx.send_signal(signal.SIGTERM)
        nginx.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
