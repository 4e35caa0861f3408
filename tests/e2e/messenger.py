"""Local pages that behave like a messaging service, on loopback only.

Each account of a test points at its own inbox, /<inbox>/. The inbox page:
- gets a sign-in cookie on its first visit ("session=<inbox>-<n>", kept for a
  day) and shows who is signed in; later visits that carry the cookie keep it;
- asks its server every 150 ms what happened ("messages"), the way a web
  client hears of new messages, and acts on each: a new title (the unread
  count goes there, "(3) Inbox"), a page notification, a text on the page;
  then it tells the server it has acted ("acted");
- has a link that opens a popup (target=_blank), with a reply field, and a
  link to a download;
- has a field where a message is written ("Message"), and shows every
  character key the page got, wherever its focus was ("Keys");
- has a drop-down list ("Status") and a file to attach ("Attach"), and shows
  what was chosen in either ("Chosen").
The test queues what happens with `push` and reads what the pages asked for
with `requests`; the server never reaches into the application.
"""

import http.server
import json
import threading
import urllib.parse

PAGE = """<!doctype html>
<html lang="vi"><head><meta charset="utf-8"><title>{title}</title>
<style>
 body {{ font: 18px sans-serif; margin: 0; background: {color}; color: #111; }}
 main {{ padding: 32px; }}
 h1 {{ font-size: 34px; margin: 0 0 12px; }}
 a {{ display: inline-block; margin: 12px 16px 0 0; font-size: 20px; }}
 #said {{ margin-top: 20px; font-size: 22px; }}
 #compose {{ display: block; margin-top: 16px; width: 360px; font-size: 20px; }}
</style></head>
<body><main>
<h1 id="who">{heading}</h1>
<p id="signed">{signed}</p>
<a id="popup" href="/{inbox}/popup" target="_blank">Open popup</a>
<a id="download" href="/{inbox}/file.txt" download>Download file</a>
<p id="said"></p>
<input id="compose" aria-label="Message" autocomplete="off">
<p>Keys: <output id="keys" aria-label="Keys"></output></p>
<p><select id="status" aria-label="Status"><option>Online</option><option>Busy</option>
<option>Away</option></select> <output id="chosen" aria-label="Chosen"></output></p>
<p><input id="attach" type="file" aria-label="Attach"></p>
</main>
<script>
(function () {{
  var inbox = {inbox_json};
  function act(m) {{
    if (m.title !== undefined) document.title = m.title;
    if (m.notify) new Notification(m.notify.title, {{ body: m.notify.body, tag: m.notify.tag }});
    if (m.say !== undefined) document.getElementById('said').textContent = m.say;
  }}
  function poll() {{
    fetch('/' + inbox + '/messages', {{ cache: 'no-store' }})
      .then(function (r) {{ return r.json(); }})
      .then(function (list) {{
        list.forEach(act);
        // Tells the server the page has acted on what it got.
        if (list.length) return fetch('/' + inbox + '/acted', {{ cache: 'no-store' }});
      }})
      .catch(function () {{}})
      .then(function () {{ setTimeout(poll, 150); }});
  }}
  poll();
  document.getElementById('status').onchange = function () {{
    document.getElementById('chosen').textContent = this.value;
  }};
  document.getElementById('attach').onchange = function () {{
    document.getElementById('chosen').textContent = 'file ' + this.files.length;
  }};
  document.addEventListener('keydown', function (e) {{
    if (e.key.length === 1) document.getElementById('keys').textContent += e.key;
  }}, true);
}})();
</script>
</body></html>
"""

# Each inbox gets its own background, so that a screenshot tells which page is
# on screen.
COLORS = ["#cfe8ff", "#ffd9b3", "#c9f2c0", "#f0c8f4", "#fff1a0"]


class Messenger:
    def __init__(self):
        self.lock = threading.Lock()
        self.queues = {}
        self.log = []
        self.issued = {}
        self.colors = {}
        messenger = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def do_GET(self):
                messenger.serve(self)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, inbox):
        return f"http://127.0.0.1:{self.port}/{inbox}/"

    def push(self, inbox, **message):
        """Queues something for the inbox page: title=, notify={title, body}, say=."""
        with self.lock:
            self.queues.setdefault(inbox, []).append(message)

    def acted(self, inbox):
        """How many times the inbox page has acted on what it was sent."""
        return len(self.requests(inbox, "acted"))

    def requests(self, inbox, path=""):
        """The requests of the inbox's pages so far: (path, cookie header)."""
        with self.lock:
            return [(p, c) for (i, p, c) in self.log if i == inbox and (not path or p == path)]

    def tokens(self, inbox):
        """The sign-in tokens issued to the inbox, in order."""
        with self.lock:
            return list(self.issued.get(inbox, []))

    def color(self, inbox):
        """The inbox page's background, as "#rrggbb"."""
        with self.lock:
            if inbox not in self.colors:
                self.colors[inbox] = COLORS[len(self.colors) % len(COLORS)]
            return self.colors[inbox]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def serve(self, request):
        parts = urllib.parse.urlsplit(request.path).path.strip("/").split("/")
        inbox, rest = parts[0], "/".join(parts[1:])
        cookie = request.headers.get("Cookie", "")
        with self.lock:
            self.log.append((inbox, rest, cookie))
        if not inbox.isalnum():
            return self.answer(request, 404, "text/plain", b"not found")
        if rest == "":
            return self.inbox_page(request, inbox, cookie)
        if rest == "messages":
            with self.lock:
                queued, self.queues[inbox] = self.queues.get(inbox, []), []
            return self.answer(request, 200, "application/json", json.dumps(queued).encode())
        if rest == "acted":
            return self.answer(request, 200, "text/plain", b"ok")
        if rest == "popup":
            body = (f"<!doctype html><title>Popup {inbox}</title><h1>Popup {inbox}</h1>"
                    f"<input aria-label=\"Trả lời\">")
            return self.answer(request, 200, "text/html; charset=utf-8", body.encode())
        if rest == "file.txt":
            return self.answer(request, 200, "text/plain", f"file of {inbox}\n".encode(),
                               {"Content-Disposition": 'attachment; filename="tep.txt"'})
        return self.answer(request, 404, "text/plain", b"not found")

    def inbox_page(self, request, inbox, cookie):
        token = None
        for item in cookie.split(";"):
            name, _, value = item.strip().partition("=")
            if name == "session":
                token = value
        headers = {}
        if token is None:
            with self.lock:
                issued = self.issued.setdefault(inbox, [])
                token = f"{inbox}-{len(issued) + 1}"
                issued.append(token)
            headers["Set-Cookie"] = f"session={token}; Max-Age=86400; Path=/; SameSite=Lax"
        color = self.color(inbox)
        body = PAGE.format(title=f"Inbox {inbox}", heading=f"Inbox {inbox}",
                           signed=f"Signed in: {token}", inbox=inbox,
                           inbox_json=json.dumps(inbox), color=color)
        return self.answer(request, 200, "text/html; charset=utf-8", body.encode(), headers)

    @staticmethod
    def answer(request, status, kind, body, headers=None):
        request.send_response(status)
        request.send_header("Content-Type", kind)
        request.send_header("Content-Length", str(len(body)))
        request.send_header("Cache-Control", "no-store")
        for name, value in (headers or {}).items():
            request.send_header(name, value)
        request.end_headers()
        request.wfile.write(body)
