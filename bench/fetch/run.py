#!/usr/bin/env python3
"""Fetches that never end: peak memory and the time from SIGTERM to exit.

Starts the test suite's fake service (tests/e2e/fake_service.py) on 127.0.0.1,
points a headless `kovinta --download` at an answer that never ends (as fast as
it goes, or a byte every half second) for the track descriptor and for the
JSON API, and reports the program's peak resident memory, and how long it
takes to exit after SIGTERM while the fetch trickles; the window's longest
event-loop stall while a descriptor and an API fetch go unanswered. Then times
the title search on the worst 256 KiB page.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def peak_rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def run(program, home, settings, link, seconds, signal_after=None):
    """Runs a headless download for at most `seconds`; returns (peak MB, seconds from SIGTERM to exit)."""
    config = os.path.join(home, ".config", "kovinta")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kovinta.ini"), "w") as f:
        f.write(settings)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"))
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    kovinta = subprocess.Popen([program, "--download", link, "--save", home + "/"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0.0
    deadline = time.monotonic() + seconds
    signalled = None
    while kovinta.poll() is None and time.monotonic() < deadline:
        peak = max(peak, peak_rss_mb(kovinta.pid))
        if signal_after is not None and signalled is None and time.monotonic() > deadline - seconds + signal_after:
            kovinta.send_signal(signal.SIGTERM)
            signalled = time.monotonic()
        time.sleep(0.02)
    if kovinta.poll() is None:
        kovinta.kill()
        kovinta.wait()
        return peak, None
    if signal_after is not None and signalled is None:
        raise SystemExit("kovinta ended before the signal (status %d): check the link and settings" % kovinta.returncode)
    return peak, (time.monotonic() - signalled) if signalled else None


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.join(build, "bin", "kovinta")
    with tempfile.TemporaryDirectory() as work:
        service = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "e2e", "fake_service.py"),
                                    "--root", work, "--log", os.path.join(work, "requests.log")],
                                   stdout=subprocess.PIPE, text=True)
        ports = re.match(r"http=(\d+) stall=(\d+)", service.stdout.readline())
        port = int(ports.group(1))
        stall_port = int(ports.group(2))
        host = "127.0.0.1:%d" % port
        track = "http://rutube.ru/tracks/1234567.html?v=" + "0" * 32
        video = "https://rutube.ru/video/" + "0" * 32 + "/"
        other = "[Other]\nget name timeout=4\n"
        try:
            cases = [
                ("descriptor, endless", "[Service]\ndescriptor host=%s/endless\n" % host + other, track),
                ("JSON API, endless", "[Service]\napi prefix=http://%s/endless/\n" % host + other, video),
            ]
            for name, settings, link in cases:
                with tempfile.TemporaryDirectory() as home:
                    peak, _ = run(program, home, settings, link, 25)
                print("%-22s peak resident %.1f MB" % (name, peak))
            for name, settings, link in [
                ("descriptor, trickle", "[Service]\ndescriptor host=%s/trickle\n" % host + other, track),
                ("JSON API, trickle", "[Service]\napi prefix=http://%s/trickle/\n" % host + other, video),
            ]:
                with tempfile.TemporaryDirectory() as home:
                    _, stop = run(program, home, settings, link, 40, signal_after=2.0)
                print("%-22s SIGTERM to exit: %s" % (name, "%.2f s" % stop if stop is not None else "never (killed)"))
            stall = os.path.join(build, "bench", "fetch", "event_loop_stall")
            subprocess.run([stall, "127.0.0.1:%d" % stall_port, "4"], check=False)
        finally:
            service.terminate()
            service.wait()
    title = os.path.join(build, "bench", "fetch", "title_search")
    subprocess.run([title] + sys.argv[2:3], check=False)


if __name__ == "__main__":
    main()
