"""Serves the built page on the loopback address only.

usage: python3 web/serve.py DIR [--port N] [--log FILE] [--max-age S]   (N = 0 picks a free port)
Prints "Skerrit is at http://127.0.0.1:PORT/" once it listens. A file's packed copy beside it
(NAME.br, NAME.gz) is sent instead when the browser takes that encoding. --log writes one line
per request: status and path. --max-age lets the browser keep every file but sw.js for S
seconds without asking, as common static hosts do (the update test plays against that).
"""
import argparse
import email.utils
import errno
import functools
import http.server
import os
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",  # wasm compiles while it downloads only with this type
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }
    ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
    log_file = None
    max_age = None
    log_lock = threading.Lock()

    def end_headers(self):
        # The service worker keeps the offline copy; the browser's own cache may keep a file
        # only to check back ("not modified"), so a new build is never hidden from either.
        name = self.path.split("?", 1)[0]
        if self.max_age is None or name.endswith("/sw.js"):
            self.send_header("Cache-Control", "no-cache")
        else:
            self.send_header("Cache-Control", f"max-age={self.max_age}")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        encoding, sent = None, path
        for name, suffix in self.ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                encoding, sent = name, path + suffix
                break
        stat = os.stat(path)
        tag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}-{encoding or "identity"}"'
        match = self.headers.get("If-None-Match")
        since = self.headers.get("If-Modified-Since")
        if match and tag in [t.strip() for t in match.split(",")]:
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_header("ETag", tag)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        if since and not match:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(http.HTTPStatus.NOT_MODIFIED)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError, IndexError):
                pass
        f = open(sent, "rb")
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.send_header("ETag", tag)
        self.end_headers()
        return f

    def log_request(self, code="-", size="-"):
        if not self.log_file:
            return
        with self.log_lock, open(self.log_file, "a") as out:
            out.write(f"{int(code) if str(code).isdigit() else code} {self.path}\n")

    def log_message(self, fmt, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--log")
    parser.add_argument("--max-age", type=int)
    args = parser.parse_args()
    Handler.log_file = args.log
    Handler.max_age = args.max_age
    handler = functools.partial(Handler, directory=args.dir)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as e:
        if e.errno != errno.EADDRINUSE:
            raise
        print(f"port {args.port} is taken; using a free one", file=sys.stderr)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"Skerrit is at http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
