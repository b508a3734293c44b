#!/usr/bin/env python3
"""Clipboard latency and idle cost of Kovinta on a real X display.

Starts Xvfb (a display of its own), trayer (the tray host) and a small HTTP
server on 127.0.0.1 that plays the service (track descriptors, the file wget
downloads), runs clipboard_latency against them, and stops them all by process
id.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.join(build, "bench", "clipboard", "clipboard_latency")
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        with open(os.path.join(home, "clip.flv"), "wb") as f:
            f.write(os.urandom(256 * 1024))
        handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=home, **k)  # noqa: E731
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        host = "127.0.0.1:%d" % server.server_address[1]

        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        display = ":" + xvfb.stdout.readline().decode().strip()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                   "--width", "200", "--height", "32"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        try:
            result = subprocess.run([program, host, home], env=env, capture_output=True, text=True, timeout=600)
            sys.stdout.write(result.stdout)
            sys.stderr.write(result.stderr[-2000:] if result.returncode else "")
        finally:
            trayer.terminate()
            trayer.wait()
            xvfb.terminate()
            xvfb.wait()
            server.shutdown()


if __name__ == "__main__":
    main()
