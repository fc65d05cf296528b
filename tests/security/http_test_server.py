#!/usr/bin/env python3
"""Scripted answers for the HTTP tests. Prints the port it listens on, then one line per request
(method, path, body in hex), and serves until killed. With --tls CERT KEY it speaks https with that certificate."""
import http.server
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        self.answer(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def here(self, path):
        return "http://127.0.0.1:%d%s" % (self.server.server_address[1], path)

    def reply(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer(self, body):
        path = self.path
        # Every request seen, one line each, for tests that check what was sent.
        print(self.command, path, body.hex(), flush=True)
        if path == "/echo":
            seen = "|".join([self.command, str(len(body)), body.hex(),
                             self.headers.get("Content-type", ""), self.headers.get("User-Agent", ""),
                             self.headers.get("Accept", "")])
            self.reply(200, body=seen.encode())
        elif path == "/redirect-lower":
            self.reply(302, [("location", self.here("/echo"))])
        elif path == "/redirect-see-other":
            self.reply(303, [("Location", self.here("/echo"))])
        elif path == "/redirect-moved":
            self.reply(301, [("Location", self.here("/echo"))])
        elif path == "/redirect-none":
            self.reply(302)
        elif path == "/redirect-https":
            self.reply(301, [("Location", self.here("/echo").replace("http:", "https:"))])
        elif path == "/redirect-relative":
            self.reply(302, [("Location", "/echo")])
        elif path == "/redirect-missing":
            self.reply(302, [("Location", self.here("/missing"))])
        elif path == "/redirect-twice":
            self.reply(302, [("Location", self.here("/redirect-lower"))])
        elif path == "/not-modified":
            self.send_response(304)
            self.end_headers()
        elif path == "/qel-error":
            self.reply(200, [("X-Status", "QEL Error: no such object")], b"hidden")
        elif path == "/big":
            self.reply(200, body=b"a" * (3 * 1024 * 1024))
        elif path.split("?")[0] == "/silent":
            time.sleep(60)
        else:
            self.reply(404, body=b"not here")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) == 4 and sys.argv[1] == "--tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
