"""Local pages for the application's session tests, on loopback only.

  fixture_site.py <folder>

Serves on a free port of 127.0.0.1, writes the port to <folder>/port once it
listens, and appends the path of every request it gets to <folder>/requests,
one a line. The pages:
  /cached/          loads /cached/app.js: 1 MiB of script that browsers may
                    keep for an hour; once it has run, the page asks for
                    /cached/ran
  /worker/          registers its service worker (/worker/sw.js) and posts it
                    a message; the worker shows a notification itself, and
                    tells the page how that went (/worker/report/shown or
                    /worker/report/failed); then the page shows a
                    notification through the worker's registration from its
                    own window, and asks for /worker/posted
  /plain/           a page with nothing on it
"""

import http.server
import os
import sys
import threading

WORKER_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Worker</title></head>
<body><p>Worker</p>
<script>
(async function () {
  navigator.serviceWorker.addEventListener('message', function (event) {
    fetch('/worker/report/' + event.data, { cache: 'no-store' });
  });
  var registration = await navigator.serviceWorker.register('/worker/sw.js');
  await navigator.serviceWorker.ready;
  var worker = registration.active || navigator.serviceWorker.controller;
  worker.postMessage({ title: 'Tin từ worker', body: 'Nội dung từ worker' });
  await new Promise(function (resolve) { setTimeout(resolve, 1500); });
  await registration.showNotification('Hà', { body: 'Chào từ trang', tag: 'trang' });
  await fetch('/worker/posted', { cache: 'no-store' });
})().catch(function (error) {
  fetch('/worker/report/error-' + encodeURIComponent(String(error)), { cache: 'no-store' });
});
</script></body></html>
"""

WORKER = """
self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });
function tell(what) {
  return self.clients.matchAll().then(function (clients) {
    clients.forEach(function (client) { client.postMessage(what); });
  });
}
self.addEventListener('message', function (event) {
  var data = event.data || {};
  event.waitUntil(self.registration.showNotification(data.title, { body: data.body })
    .then(function () { return tell('shown'); }, function () { return tell('failed'); }));
});
"""

CACHED_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Cached</title>
<script src="/cached/app.js"></script></head>
<body><p>Cached</p></body></html>
"""

# Script that runs, padded to 1 MiB with a comment.
SCRIPT = "fetch('/cached/ran', { cache: 'no-store' });\n"
SCRIPT = (SCRIPT + "/*" + "x" * (1024 * 1024 - len(SCRIPT) - 5) + "*/\n").encode()

PLAIN_PAGE = "<!doctype html><html><head><title>Plain</title></head><body>Plain</body></html>"

ROUTES = {
    "/worker/": ("text/html; charset=utf-8", WORKER_PAGE.encode(), "no-store"),
    "/worker/sw.js": ("text/javascript", WORKER.encode(), "no-store"),
    "/cached/": ("text/html; charset=utf-8", CACHED_PAGE.encode(), "no-store"),
    "/cached/app.js": ("text/javascript", SCRIPT, "max-age=3600"),
    "/plain/": ("text/html; charset=utf-8", PLAIN_PAGE.encode(), "no-store"),
}


def main():
    folder = sys.argv[1]
    lock = threading.Lock()
    log = open(os.path.join(folder, "requests"), "a", encoding="utf-8")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            with lock:
                log.write(path + "\n")
                log.flush()
            kind, body, cache = ROUTES.get(path, ("text/plain", b"ok", "no-store"))
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", cache)
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    port_file = os.path.join(folder, "port")
    with open(port_file + ".new", "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
