"""What the benchmark scripts start on 127.0.0.1 and stop again at their end:
nginx serving a folder, and the test suite's fake service of the video
service's API. A script below bench/ imports it with bench/ on its path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
"""
import os
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVICE = os.path.join(HERE, "..", "tests", "e2e", "fake_service.py")

NGINX_CONF = """worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log;
events {{ worker_connections 64; }}
http {{
    {access_log}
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
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port):
    for _ in range(3000):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.01)
    raise RuntimeError("nginx did not come up")


def start_nginx(work, access_log="access_log off;"):
    """nginx serving WORK/www, its configuration, logs and temporary files in
    WORK (WORK/tmp made beforehand, WORK open to nginx's workers, which drop
    their privileges). Returns (process, port) once it listens."""
    port = free_port()
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write(NGINX_CONF.format(d=work, port=port, access_log=access_log))
    nginx = subprocess.Popen(["nginx", "-p", work, "-c", conf, "-e", os.path.join(work, "error.log"),
                              "-g", "daemon off;"], start_new_session=True)
    try:
        wait_for_port(port)
    except BaseException:
        stop(nginx)
        raise
    return nginx, port


def start_service(root, log):
    """The fake service answering from the files below ROOT; returns
    (process, HTTP port)."""
    service = subprocess.Popen([sys.executable, FAKE_SERVICE, "--root", root, "--log", log],
                               stdout=subprocess.PIPE, text=True)
    ports = dict(item.split("=") for item in service.stdout.readline().split())
    return service, int(ports["http"])


def stop(process):
    """SIGTERM to a server started here (none: nothing to do), and its end."""
    if process:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=30)
