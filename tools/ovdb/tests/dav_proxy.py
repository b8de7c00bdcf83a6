#!/usr/bin/python3
"""A proxy in front of a WebDAV server for ovdb's sync tests.

    dav_proxy.py FOLDER UPSTREAM

Listens on a free port of 127.0.0.1 and writes it into FOLDER/port. Each
request is forwarded to UPSTREAM (http://HOST:PORT) and logged as one line
of FOLDER/log: the method, the Depth header, and the kind of XML body with
the number of hrefs in it ("REPORT 1 addressbook-multiget 2"). What it does
instead comes from FOLDER/mode, read at each request:

    pass                 forward (also when there is no mode file)
    cut                  forward, then send half of the answer's body under
                         the full Content-Length and close the connection
    flood                answer 207 with a body that never ends
    status N             answer with status N and no body
    redirect URL         answer 301 with URL as its Location
    slow N               wait N seconds, then forward
    no-sync-collection   answer 501 to a sync-collection REPORT, forward the rest
"""

import http.client
import http.server
import os
import re
import sys
import time
import urllib.parse

FOLDER = sys.argv[1]
UPSTREAM = urllib.parse.urlsplit(sys.argv[2])


def mode():
    try:
        with open(os.path.join(FOLDER, "mode")) as f:
            return f.read().strip()
    except FileNotFoundError:
        return "pass"


def describe(method, depth, body):
    text = body.decode("utf-8", "replace")
    kind = re.search(r"<(?:\w+:)?(propfind|sync-collection|addressbook-multiget|mkcol)\b", text)
    line = "%s %s %s" % (method, depth or "-", kind.group(1) if kind else "-")
    if kind and kind.group(1) == "addressbook-multiget":
        line += " %d" % len(re.findall(r"<(?:\w+:)?href>", text))
    if kind and kind.group(1) == "sync-collection":
        token = re.search(r"<(?:\w+:)?sync-token>([^<]*)<", text)
        line += " token" if token and token.group(1) else " no-token"
    return line


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        depth = self.headers.get("Depth")
        with open(os.path.join(FOLDER, "log"), "a") as log:
            log.write(describe(self.command, depth, body) + "\n")
        what = mode().split()
        if what and what[0] == "slow":
            time.sleep(float(what[1]))
        if what and what[0] == "status":
            self.send_response(int(what[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if what and what[0] == "redirect":
            self.send_response(301)
            self.send_header("Location", what[1])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if what and what[0] == "flood":
            self.send_response(207)
            self.send_header("Content-Type", "application/xml; charset=utf-8")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b'<?xml version="1.0"?><multistatus xmlns="DAV:">')
            chunk = b"<response><href>/x</href></response>" * 1000
            try:
                while True:
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return
        if what and what[0] == "no-sync-collection" and b"sync-collection" in body:
            self.send_response(501)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        connection = http.client.HTTPConnection(UPSTREAM.hostname, UPSTREAM.port, timeout=60)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
        connection.request(self.command, self.path, body, headers)
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        self.send_response(answer.status)
        for k, v in answer.getheaders():
            if k.lower() not in ("content-length", "transfer-encoding", "connection", "date", "server"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        if what and what[0] == "cut":
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.end_headers()
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(FOLDER, "port.new"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(FOLDER, "port.new"), os.path.join(FOLDER, "port"))
server.serve_forever()
