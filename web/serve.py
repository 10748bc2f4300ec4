#!/usr/bin/env python3
"""Serves the browser edition's folder on the loopback interface only, as a web server should:
each file compressed (brotli or gzip, made once by the build beside it as FILE.br and FILE.gz)
for a browser that accepts it, with Content-Encoding and Vary set; WebAssembly as
application/wasm; the pages and the service worker revalidated on every visit.

Usage: serve.py FOLDER PORT
"""
import http.server
import os
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
FRESH = (".html", "sw.js")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".json": "application/json"}

    def log_message(self, *args):
        pass

    def end_headers(self):
        path = self.path.split("?", 1)[0]
        if path.endswith("/") or path.endswith(FRESH):
            self.send_header("Cache-Control", "no-cache")
        else:
            self.send_header("Cache-Control", "max-age=3600")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix) and os.path.isfile(path):
                try:
                    f = open(path + suffix, "rb")
                except OSError:
                    break
                size = os.fstat(f.fileno()).st_size
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", name)
                self.send_header("Content-Length", str(size))
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return f
        return super().send_head()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)  # noqa: E731
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
