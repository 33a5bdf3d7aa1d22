#!/usr/bin/python3
"""The README's nginx example in front of dorvant-server, as shipped: nginx (Debian's) started
without root on free ports with the example's server blocks (only the ports, the certificate
and the upstream's port put in), then a sign-in over HTTPS through it: the session cookie is
Secure, the pages answer, and the plain-HTTP block sends browsers to HTTPS.

nginx_test.py DORVANT_CLI DORVANT_SERVER NGINX_EXAMPLE"""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

CLI, SERVER, EXAMPLE = sys.argv[1:4]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, deadline=30):
    end = time.time() + deadline
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), 0.5).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing listens on %d" % port)


def main():
    work = tempfile.mkdtemp(prefix="dorvant-nginx-")
    processes = []
    try:
        unit = os.path.join(work, "ПЧ-1")
        os.makedirs(unit)
        db = os.path.join(work, "acts.sqlite")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(EXAMPLE), "..", "..", "bench",
                                                     "make_acts.py"), unit, "3", "4", "1"], check=True)
        subprocess.run([CLI, "sync", unit, "--db", db], check=True, capture_output=True)
        subprocess.run([CLI, "user", "add", "--db", db, "boss", "--role", "directorate"],
                       input=b"parol-direkcii\n", check=True, capture_output=True)

        server = subprocess.Popen([SERVER, "--db", db, "--listen", "127.0.0.1:0"], stderr=subprocess.PIPE)
        processes.append(server)
        service_port = 0
        while not service_port:
            line = server.stderr.readline().decode()
            if not line:
                raise RuntimeError("dorvant-server did not start")
            found = re.search(r"http://127\.0\.0\.1:(\d+)", line)
            service_port = int(found.group(1)) if found else 0
        threading.Thread(target=server.stderr.read, daemon=True).start()

        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-keyout", os.path.join(work, "key.pem"),
                        "-out", os.path.join(work, "cert.pem")], check=True, capture_output=True)
        https_port, http_port = free_port(), free_port()
        example = open(EXAMPLE).read()
        site = (example.replace("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % https_port)
                .replace("listen 80;", "listen 127.0.0.1:%d;" % http_port)
                .replace("/etc/ssl/certs/dorvant.pem", os.path.join(work, "cert.pem"))
                .replace("/etc/ssl/private/dorvant.key", os.path.join(work, "key.pem"))
                .replace("server 127.0.0.1:8080;", "server 127.0.0.1:%d;" % service_port))
        assert site.count(str(https_port)) == 1 and site.count(str(service_port)) == 1, site
        os.makedirs(os.path.join(work, "logs"))
        with open(os.path.join(work, "nginx.conf"), "w") as conf:
            conf.write("pid %s/nginx.pid;\nerror_log %s/logs/error.log;\nevents {}\nhttp {\n"
                       "access_log off;\nclient_body_temp_path %s;\nproxy_temp_path %s;\n%s\n}\n"
                       % (work, work, work, work, site))
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", work, "-c", os.path.join(work, "nginx.conf"),
                                  "-g", "daemon off;"], stderr=subprocess.PIPE)
        processes.append(nginx)
        wait_for_port(https_port)

        plain = http.client.HTTPConnection("127.0.0.1", http_port, timeout=20)
        plain.request("GET", "/")
        redirect = plain.getresponse()
        assert redirect.status == 301 and redirect.getheader("Location").startswith("https://"), \
            (redirect.status, redirect.getheader("Location"))

        context = ssl._create_unverified_context()
        secure = http.client.HTTPSConnection("127.0.0.1", https_port, timeout=20, context=context)
        secure.request("POST", "/api/login", json.dumps({"name": "boss", "password": "parol-direkcii"}),
                       {"Content-Type": "application/json"})
        login = secure.getresponse()
        login.read()
        cookie = login.getheader("Set-Cookie")
        assert login.status == 200, login.status
        assert "; Secure" in cookie and "HttpOnly" in cookie, cookie
        secure.request("GET", "/", headers={"Cookie": cookie.split(";")[0]})
        page = secure.getresponse()
        body = page.read().decode()
        assert page.status == 200 and "ПЧ-1" in body, page.status
        assert page.getheader("Content-Security-Policy"), "headers lost on the way"
        print("nginx example passed")
        return 0
    finally:
        for process in processes:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(20)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
