#!/usr/bin/env python3
"""Clipboard latency and idle cost of Kovinta on a real X display.

Starts Xvfb (a display of its own), trayer (the tray host) and a small HTTP
server on 127.0.0.1 that plays the service (track descriptors, the file wget
downloads), runs clipboard_latency against them, and stops them all by process
id.

    run.py BUILD [--wayland]

With --wayland the copies come from wl-copy on a headless sway instead (run as
"nobody" when this script is root: sway refuses root), watched through the
compositor's data control; the window itself is on the offscreen platform.
"""
import glob
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time


def start_sway(home):
    """A headless sway with its own runtime folder; returns (process, environment for its clients)."""
    scratch = tempfile.mkdtemp(prefix="kovinta-bench-sway-")
    os.chmod(scratch, 0o755)
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    config = os.path.join(scratch, "sway.conf")
    with open(config, "w") as f:
        f.write("xwayland disable\n")
    command = ["sway", "-c", config]
    if os.geteuid() == 0:
        import pwd
        user = pwd.getpwnam("nobody")
        for path in (scratch, runtime, config):
            os.chown(path, user.pw_uid, user.pw_gid)
        command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + command
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch, "XDG_RUNTIME_DIR": runtime,
           "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
    sway = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        sockets = [s for s in glob.glob(os.path.join(runtime, "wayland-*")) if not s.endswith(".lock")]
        if sockets:
            return sway, scratch, {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": os.path.basename(sockets[0])}
        time.sleep(0.05)
    sway.terminate()
    sway.wait()
    raise SystemExit("sway did not come up")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    wayland = "--wayland" in sys.argv[2:]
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
        sway = None
        arguments = [program, host, home]
        if wayland:
            sway, sway_scratch, wayland_env = start_sway(home)
            env.update(wayland_env, QT_QPA_PLATFORM="offscreen")
            arguments = [program, "--wayland", host, home]
        try:
            result = subprocess.run(arguments, env=env, capture_output=True, text=True, timeout=600)
            sys.stdout.write(result.stdout)
            sys.stderr.write(result.stderr[-2000:] if result.returncode else "")
        finally:
            if sway:
                sway.terminate()
                sway.wait()
                shutil.rmtree(sway_scratch, ignore_errors=True)
            trayer.terminate()
            trayer.wait()
            xvfb.terminate()
            xvfb.wait()
            server.shutdown()


if __name__ == "__main__":
    main()
