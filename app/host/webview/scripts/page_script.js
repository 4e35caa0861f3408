// Put into every frame of a service page at document start, before the page's
// own scripts. It turns the page's web notifications into messages to the host,
// tells the host the page is alive, and shows where a hovered link leads.
// It is the only channel from a service page to the host.
(function () {
  'use strict';
  if (window.__vardekoRuntime) return;
  // A window that a service page opened (an in-app popup) is no service page.
  // The host puts nothing into one; should this script run there all the
  // same, it installs nothing.
  try {
    if (window.top.opener) return;
  } catch (e) {
    // No access to the top window: treat it as a service page's frame.
  }
  window.__vardekoRuntime = true;

  var isTop = window.top === window;
  // Taken now, before the page's scripts run, so the page cannot swap it later.
  var bridge = window.__vardeko;

  // The host shows at most this many characters of a notification's title
  // and body, trimmed of white space, with "…" where it cuts. A longer text is
  // cut here to one character more, ending in "…": the host then shows just
  // what it would have shown of the whole text, and a page's megabytes never
  // leave its process (a call that large is refused on the way anyway).
  var TITLE_SHOWN = 200;
  var BODY_SHOWN = 500;

  // White space as the host trims it.
  function isSpace(c) {
    return (
      (c >= 0x09 && c <= 0x0d) || c === 0x20 || c === 0x85 || c === 0xa0 || c === 0x1680 ||
      (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f ||
      c === 0x205f || c === 0x3000
    );
  }

  function fit(value, shown) {
    var s = text(value);
    var start = 0;
    var end = s.length;
    while (start < end && isSpace(s.charCodeAt(start))) start++;
    while (end > start && isSpace(s.charCodeAt(end - 1))) end--;
    var at = start;
    for (var n = 0; n < shown && at < end; n++) {
      var pair = (s.charCodeAt(at) & 0xfc00) === 0xd800 && at + 1 < end &&
        (s.charCodeAt(at + 1) & 0xfc00) === 0xdc00;
      at += pair ? 2 : 1;
    }
    return at >= end ? s.slice(start, end) : s.slice(start, at) + '\u2026';
  }

  function send(message) {
    var host = bridge || window.__vardeko;
    if (!host || typeof host.invoke !== 'function') return;
    if (message.type === 'notify') {
      message.title = fit(message.title, TITLE_SHOWN);
      message.body = fit(message.body, BODY_SHOWN);
    }
    try {
      var answer = host.invoke('page_message', { message: message });
      if (answer && typeof answer.then === 'function') answer.then(null, function () {});
    } catch (e) {
      // A refused call is not the page's business.
    }
  }

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // ---- Notifications -------------------------------------------------------

  // Clicks reach the top frame only, so keys must be unique across the page's
  // frames: the top frame counts "n1", "n2", …; every other frame puts a random
  // token of its own in front. Either form stays within letters, digits, "_"
  // and "-", and under 64 characters.
  var prefix = isTop ? 'n' : 'f' + randomToken() + '-n';
  var counter = 0;
  var table = new Map();
  var MAX_KEPT = 50;

  function randomToken() {
    var digits = 'abcdefghijklmnopqrstuvwxyz0123456789';
    var out = '';
    var bytes = null;
    try {
      bytes = window.crypto.getRandomValues(new Uint8Array(12));
    } catch (e) {
      bytes = null;
    }
    for (var i = 0; i < 12; i++) {
      var b = bytes ? bytes[i] : Math.floor(Math.random() * 256);
      out += digits.charAt(b % digits.length);
    }
    return out;
  }

  function register(notification) {
    counter += 1;
    var key = prefix + counter;
    table.set(key, notification);
    if (table.size > MAX_KEPT) table.delete(table.keys().next().value);
    return key;
  }

  var Base = window.EventTarget;

  class Notification extends Base {
    constructor(title, options) {
      super();
      var opts = options === undefined || options === null ? {} : options;
      this.title = text(title);
      this.body = text(opts.body);
      this.tag = text(opts.tag);
      this.data = opts.data;
      this.onclick = null;
      this.onclose = null;
      this.onerror = null;
      this.onshow = null;
      var key = register(this);
      send({ type: 'notify', title: this.title, body: this.body, tag: key });
    }
    static get permission() {
      return 'granted';
    }
    static requestPermission(callback) {
      if (typeof callback === 'function') callback('granted');
      return Promise.resolve('granted');
    }
    close() {}
  }
  Object.defineProperty(Notification, 'maxActions', { value: 0 });

  Object.defineProperty(window, 'Notification', {
    value: Notification,
    configurable: true,
    writable: true,
    enumerable: false,
  });

  function click(key) {
    var notification = table.get(key);
    if (notification === undefined) {
      forwardClick(key);
      return;
    }
    table.delete(key);
    window.focus();
    var event = new window.Event('click');
    notification.dispatchEvent(event);
    if (typeof notification.onclick === 'function') notification.onclick.call(notification, event);
  }

  // A key of another frame goes down to the child frames; the frame that holds
  // it answers, the others pass it on.
  var CLICK_FIELD = '__vardekoNotificationClick';
  function forwardClick(key) {
    if (key.charAt(0) !== 'f') return;
    var frames = window.frames;
    for (var i = 0; i < frames.length; i++) {
      var message = {};
      message[CLICK_FIELD] = key;
      try {
        frames[i].postMessage(message, '*');
      } catch (e) {
        // A frame that went away meanwhile.
      }
    }
  }
  window.addEventListener(
    'message',
    function (event) {
      if (isTop || event.source !== window.parent) return;
      var data = event.data;
      if (!data || typeof data !== 'object' || typeof data[CLICK_FIELD] !== 'string') return;
      event.stopImmediatePropagation();
      click(data[CLICK_FIELD]);
    },
    true,
  );

  Object.defineProperty(window, '__vardekoNotificationClick', {
    value: function (key) {
      click(text(key));
    },
    configurable: true,
    writable: false,
    enumerable: false,
  });

  if (window.ServiceWorkerRegistration && window.ServiceWorkerRegistration.prototype) {
    window.ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
      var opts = options === undefined || options === null ? {} : options;
      send({ type: 'notify', title: text(title), body: text(opts.body) });
      return Promise.resolve();
    };
  }

  // ---- Permission status ---------------------------------------------------

  // What navigator.permissions.query answers for notifications must behave as
  // the engine's own status: web clients listen for "change" on it. The state
  // is the one Notification.permission reads, which never changes here, so no
  // change comes from this script; a page may still dispatch one itself. All
  // that the answer is made of is taken now, before the page's scripts could
  // replace it.
  var defineProperty = Object.defineProperty;
  var setPrototypeOf = Object.setPrototypeOf;
  var apply = Reflect.apply;
  var PagePromise = Promise;
  var addListener = Base.prototype.addEventListener;
  var statusPrototype =
    typeof window.PermissionStatus === 'function' &&
    window.PermissionStatus.prototype instanceof Base
      ? window.PermissionStatus.prototype
      : null;

  function notificationStatus() {
    var status = new Base();
    // A real EventTarget, so that its listener methods work; on the page's
    // PermissionStatus prototype where there is one, with its own fields over
    // the prototype's, which read only the engine's own statuses.
    if (statusPrototype) setPrototypeOf(status, statusPrototype);
    var handler = null;
    defineProperty(status, 'state', { value: Notification.permission, enumerable: true });
    defineProperty(status, 'name', { value: 'notifications', enumerable: true });
    defineProperty(status, 'onchange', {
      get: function () {
        return handler;
      },
      set: function (value) {
        handler = typeof value === 'function' ? value : null;
      },
      enumerable: true,
    });
    apply(addListener, status, [
      'change',
      function (event) {
        if (handler) apply(handler, status, [event]);
      },
    ]);
    return status;
  }

  var permissions = window.navigator && window.navigator.permissions;
  if (permissions && typeof permissions.query === 'function') {
    var query = permissions.query.bind(permissions);
    permissions.query = function (descriptor) {
      var name;
      try {
        name = descriptor ? descriptor.name : undefined;
      } catch (e) {
        return new PagePromise(function (resolve, reject) {
          reject(e);
        });
      }
      if (name === 'notifications') {
        var status = notificationStatus();
        return new PagePromise(function (resolve) {
          resolve(status);
        });
      }
      return query(descriptor);
    };
  }

  if (!isTop) return;

  // ---- Heartbeat -----------------------------------------------------------

  send({ type: 'heartbeat' });
  window.setInterval(function () {
    send({ type: 'heartbeat' });
  }, 60000);

  // ---- Link preview --------------------------------------------------------

  var MAX_SHOWN = 120;
  var preview = null;

  function previewElement() {
    if (preview) return preview;
    var body = document.body;
    if (!body) return null;
    var host = document.createElement('div');
    host.setAttribute('data-vardeko', 'link-preview');
    var root = host.attachShadow({ mode: 'closed' });
    var box = document.createElement('div');
    box.style.cssText =
      'position:fixed;left:8px;bottom:8px;z-index:2147483647;max-width:60vw;padding:4px 8px;' +
      'border-radius:6px;background:rgba(30,30,30,.88);color:#fff;' +
      'font:12px -apple-system,system-ui,sans-serif;white-space:nowrap;overflow:hidden;' +
      'text-overflow:ellipsis;pointer-events:none;display:none';
    root.appendChild(box);
    body.appendChild(host);
    preview = box;
    return preview;
  }

  function linkOf(event) {
    var target = event.target;
    if (!(target instanceof window.Element)) return null;
    var link = target.closest('a[href]');
    return link instanceof window.HTMLAnchorElement ? link : null;
  }

  document.addEventListener(
    'mouseover',
    function (event) {
      var link = linkOf(event);
      if (!link) return;
      var address = link.href;
      if (address.startsWith('javascript:')) return;
      var box = previewElement();
      if (!box) return;
      box.textContent = address.length <= MAX_SHOWN ? address : address.slice(0, MAX_SHOWN) + '\u2026';
      box.style.display = 'block';
    },
    true,
  );

  document.addEventListener(
    'mouseout',
    function (event) {
      if (preview && linkOf(event)) preview.style.display = 'none';
    },
    true,
  );
})();
