#!/usr/bin/python3
"""A package registry on loopback that speaks as much of npm's protocol as `npm pack NAME@VERSION` needs.

    registry.py DIR      serves DIR/NAME-VERSION.tgz as NAME@VERSION; prints its address, then serves
                         until killed. Names it holds no tarball for answer 404.
"""

import base64
import hashlib
import http.server
import json
import os
import re
import sys

FOLDER = sys.argv[1]


class Registry(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        base = f"http://{self.headers['Host']}"
        tarball = re.fullmatch(r"/[^/]+/-/([^/]+\.tgz)", self.path)
        if tarball and os.path.isfile(os.path.join(FOLDER, tarball.group(1))):
            with open(os.path.join(FOLDER, tarball.group(1)), "rb") as f:
                return self.answer(200, f.read(), "application/octet-stream")
        name = self.path.strip("/")
        versions = {}
        for file in sorted(os.listdir(FOLDER)):
            found = re.fullmatch(re.escape(name) + r"-(\d+\.\d+\.\d+)\.tgz", file)
            if found:
                with open(os.path.join(FOLDER, file), "rb") as f:
                    digest = base64.b64encode(hashlib.sha512(f.read()).digest()).decode()
                versions[found.group(1)] = {"name": name, "version": found.group(1),
                                            "dist": {"tarball": f"{base}/{name}/-/{file}",
                                                     "integrity": f"sha512-{digest}"}}
        if not versions:
            return self.answer(404, b'{"error":"Not found"}', "application/json")
        packument = {"name": name, "dist-tags": {"latest": max(versions)}, "versions": versions}
        self.answer(200, json.dumps(packument).encode(), "application/json")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Registry)
print(f"http://127.0.0.1:{server.server_port}/", flush=True)
server.serve_forever()
