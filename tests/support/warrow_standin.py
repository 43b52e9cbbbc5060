#!/usr/bin/env python3
"""A stand-in for the online library service, for tests only.

Serves the four form scripts and the GET paths of a small in-memory library on 127.0.0.1 (port 0;
the chosen port is printed as the first line on stdout). Every raw request is written to the
record folder as NNNN.req. Replies come from a JSON script file that is re-read for every request:

{
  "users": {"name": "<sha256 hex of the password>"},     # password hashes only
  "replies": {"/datarequest.php": [ {reply}, ... ]},     # consumed in order; the last one stays
                                                         # "/datarequest.php#itemReq": the replies
                                                         # to forms of that "reqtype" come first
                                                         # (a GET also finds its path without the query)
  "files": {"/data/17/3/812/lid.mdl": {reply}},
  "cut_uploads": {"/v2/model3ds": 65536}                 # a POST to that path: the connection is
                                                         # closed once that many bytes of its body
                                                         # are read, with no reply
}

A reply: {"status": 200, "body": "text", "body_hex": "..", "chunks": [n1, n2, ...],
          "delay_ms": 100, "stall": false, "cut_after": n, "endless": false, "headers": {"Location": ".."}}.
"chunks" splits the body at those byte counts, sending each after delay_ms; "stall" sends headers and
then nothing; "cut_after" closes the connection after that many body bytes although Content-Length
promised more; "endless" promises a terabyte and sends the body over and over until the client goes
("endless": "chunked" announces no length and sends chunks, "unannounced" neither announces a
length nor chunks: the body runs until the connection closes; "pace_ms" waits that long after each
64 KB of it);
"headers" are sent besides the two of every reply.

With --cert and --key it speaks TLS (tests/support/tls holds a test certificate for 127.0.0.1).
"""
import argparse
import hashlib
import json
import os
import ssl
import sys
import threading
import time
from email.parser import BytesParser
from email.policy import HTTP
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
STATE = {"count": 0, "used": {}}


def parse_form(content_type, body):
    """The parts of a multipart form as (name, filename, headers, body) with the email package."""
    message = BytesParser(policy=HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\nMIME-Version: 1.0\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        parts.append((part.get_param("name", header="content-disposition"),
                      part.get_filename(), list(part.items()), part.get_payload(decode=True) or b""))
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self, body):
        with LOCK:
            STATE["count"] += 1
            number = STATE["count"]
        head = "%s %s %s\r\n" % (self.command, self.path, self.request_version)
        head += "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
        with open(os.path.join(self.server.record_dir, "%04d.req" % number), "wb") as f:
            f.write(head.encode("latin-1") + b"\r\n" + body)

    def script(self):
        with open(self.server.script_path) as f:
            return json.load(f)

    def scripted(self, script, path):
        replies = script.get("replies", {}).get(path)
        if not replies:
            return None
        with LOCK:
            used = STATE["used"].get(path, 0)
            STATE["used"][path] = used + 1
        return replies[min(used, len(replies) - 1)]

    def default_form_reply(self, script, body):
        fields = {name: value.decode("utf-8", "replace")
                  for name, _, _, value in parse_form(self.headers.get("Content-Type", ""), body)}
        stored = script.get("users", {}).get(fields.get("username", ""))
        given = hashlib.sha256(fields.get("passname", "").encode()).hexdigest()
        if stored is None or stored != given:
            return {"body": "USER_NOT_FOUND"}
        return {"body": "USER_FOUND&1&0"}

    def send(self, reply):
        body = bytes.fromhex(reply["body_hex"]) if "body_hex" in reply else reply.get("body", "").encode()
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        if reply.get("endless") == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif reply.get("endless") == "unannounced":
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(1 << 40 if reply.get("endless") else len(body)))
        for name, value in reply.get("headers", {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.flush()
        if reply.get("endless"):
            piece = (body or b"x") * max(1, 65536 // max(1, len(body)))
            if reply["endless"] == "chunked":
                piece = b"%x\r\n" % len(piece) + piece + b"\r\n"
            pace = reply.get("pace_ms", 0) / 1000.0
            try:
                while True:
                    self.wfile.write(piece)
                    if pace:
                        time.sleep(pace)
            except OSError:
                self.close_connection = True
            return
        if reply.get("stall"):
            time.sleep(reply.get("stall_s", 30))
            return
        if "cut_after" in reply:
            self.wfile.write(body[:reply["cut_after"]])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        delay = reply.get("delay_ms", 0) / 1000.0
        start = 0
        for size in reply.get("chunks", []) + [len(body)]:
            piece = body[start:start + size]
            start += len(piece)
            if piece:
                self.wfile.write(piece)
                self.wfile.flush()
                if start < len(body):
                    time.sleep(delay)
            if start >= len(body):
                break

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        script = self.script()
        cut = script.get("cut_uploads", {}).get(self.path)
        if cut is not None and cut < length:
            # The bytes still on their way make the closed socket reset the connection.
            self.record(self.rfile.read(cut))
            self.close_connection = True
            self.connection.shutdown(2)
            return
        body = self.rfile.read(length)
        self.record(body)
        reply = None
        if "#" not in self.path:
            try:
                kinds = [value.decode("utf-8", "replace") for name, _, _, value in
                         parse_form(self.headers.get("Content-Type", ""), body) if name == "reqtype"]
            except Exception:  # noqa: BLE001 - a body that is no form has no kind
                kinds = []
            if kinds:
                reply = self.scripted(script, self.path + "#" + kinds[0])
        if reply is None:
            reply = self.scripted(script, self.path)
        if reply is None:
            reply = self.default_form_reply(script, body) if self.path == "/datarequest.php" else {"status": 404}
        self.send(reply)

    def do_GET(self):
        self.record(b"")
        script = self.script()
        reply = (self.scripted(script, self.path) or self.scripted(script, self.path.split("?")[0])
                 or script.get("files", {}).get(self.path) or {"status": 404})
        self.send(reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--parse", help="print the form parts of a recorded request as JSON and exit")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.script_path = args.script
    server.record_dir = args.record
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
