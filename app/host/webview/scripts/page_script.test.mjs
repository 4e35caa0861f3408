// Runs the service page script against a small fake of a browser window: one
// top frame, optionally with a child frame, a fake IPC bridge that records what
// the page sends, and just enough DOM for the link preview.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { readFileSync } from 'node:fs';
import { webcrypto } from 'node:crypto';

const source = readFileSync(new URL('./page_script.js', import.meta.url), 'utf8');

class FakeElement {
  constructor(tagName) {
    this.tagName = tagName.toUpperCase();
    this.attributes = new Map();
    this.children = [];
    this.parent = null;
    this.textContent = '';
    this.shadow = null;
    const style = {};
    Object.defineProperty(style, 'cssText', {
      get: () => style._css,
      set: (css) => {
        style._css = css;
        for (const rule of css.split(';')) {
          const at = rule.indexOf(':');
          if (at > 0) style[rule.slice(0, at).trim()] = rule.slice(at + 1).trim();
        }
      },
    });
    this.style = style;
  }
  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }
  appendChild(child) {
    child.parent = this;
    this.children.push(child);
    return child;
  }
  attachShadow(init) {
    this.shadow = { mode: init.mode, children: [], appendChild: (c) => (this.shadow.children.push(c), c) };
    return this.shadow;
  }
  closest(selector) {
    assert.equal(selector, 'a[href]');
    for (let e = this; e; e = e.parent) {
      if (e.tagName === 'A' && e.attributes.has('href')) return e;
    }
    return null;
  }
}

class FakeAnchor extends FakeElement {
  constructor() {
    super('a');
  }
  // The resolved address; the fake takes it as written.
  get href() {
    return this.attributes.get('href') ?? '';
  }
}

function link(href) {
  const a = new FakeAnchor();
  a.setAttribute('href', href);
  const inner = a.appendChild(new FakeElement('span'));
  return { a, inner };
}

// One frame. `parent` makes it a child frame of that frame.
function frame({ parent = null, bridge = true, body = true, invoke } = {}) {
  const sent = [];
  const timers = [];
  const docListeners = {};
  const winListeners = {};
  const document = {
    body: body ? new FakeElement('body') : null,
    createElement: (tag) => (tag === 'a' ? new FakeAnchor() : new FakeElement(tag)),
    addEventListener(type, fn, capture) {
      assert.equal(capture, true);
      (docListeners[type] ??= []).push(fn);
    },
  };
  const w = {
    EventTarget,
    Event,
    Element: FakeElement,
    HTMLAnchorElement: FakeAnchor,
    crypto: webcrypto,
    document,
    focused: 0,
    focus() {
      w.focused += 1;
    },
    setInterval(fn, ms) {
      timers.push({ fn, ms });
      return timers.length;
    },
    frames: [],
    addEventListener(type, fn, capture) {
      (winListeners[type] ??= []).push({ fn, capture });
    },
    postMessage(data) {
      deliver(data, w.parent);
    },
    navigator: {
      permissions: {
        query(descriptor) {
          return Promise.resolve({ state: 'prompt', name: descriptor.name, from: 'browser' });
        },
      },
    },
    ServiceWorkerRegistration: function ServiceWorkerRegistration() {},
  };
  const deliver = (data, source) => {
    const event = { data, source, stopImmediatePropagation() {} };
    for (const l of winListeners.message ?? []) l.fn(event);
  };
  w.window = w;
  w.parent = parent ? parent.w : w;
  w.top = parent ? parent.w.top : w;
  if (parent) parent.w.frames.push(w);
  if (bridge) {
    w.__vardeko = {
      invoke:
        invoke ??
        ((cmd, args) => {
          // The real bridge serialises the call; so does the fake.
          sent.push(JSON.parse(JSON.stringify({ cmd, args })));
          return Promise.resolve(null);
        }),
    };
  }
  vm.createContext(w);
  const run = () => vm.runInContext(source, w);
  const fire = (type, target) => {
    for (const fn of docListeners[type] ?? []) fn({ type, target });
  };
  const messages = () => sent.map((s) => (assert.equal(s.cmd, 'page_message'), s.args.message));
  const evaluate = (code) => vm.runInContext(code, w);
  return { w, run, sent, messages, timers, fire, evaluate, document, deliver };
}

test('installs once and beats only in the top frame', () => {
  const top = frame();
  top.run();
  top.run();
  assert.equal(top.w.__vardekoRuntime, true);
  assert.deepEqual(top.messages(), [{ type: 'heartbeat' }]);
  assert.equal(top.timers.length, 1);
  assert.equal(top.timers[0].ms, 60000);
  top.timers[0].fn();
  assert.deepEqual(top.messages(), [{ type: 'heartbeat' }, { type: 'heartbeat' }]);

  const child = frame({ parent: top });
  child.run();
  child.evaluate('new Notification("from the frame")');
  assert.deepEqual(child.messages().map((m) => m.type), ['notify']);
  assert.equal(child.timers.length, 0);
  // No link preview either.
  const { inner } = link('https://example.com/');
  child.fire('mouseover', inner);
  assert.equal(child.document.body.children.length, 0);
});

test('a window opened by a page, and its frames, install nothing', () => {
  const popup = frame();
  popup.w.opener = {};
  popup.run();
  const child = frame({ parent: popup });
  child.run();
  for (const f of [popup, child]) {
    assert.equal(f.w.__vardekoRuntime, undefined);
    assert.equal(Object.getOwnPropertyDescriptor(f.w, 'Notification'), undefined);
    assert.equal(f.timers.length, 0);
    assert.deepEqual(f.sent, []);
  }
});

test('a notification is sent under the frame key, not the page tag', () => {
  const top = frame();
  top.run();
  const n = top.evaluate(`new Notification('Lan', { body: 'xin chào', tag: 'own', data: 7 })`);
  top.evaluate(`new Notification(null)`);
  top.evaluate(`new Notification('x', null)`);
  assert.deepEqual(top.messages().slice(1), [
    { type: 'notify', title: 'Lan', body: 'xin chào', tag: 'n1' },
    { type: 'notify', title: '', body: '', tag: 'n2' },
    { type: 'notify', title: 'x', body: '', tag: 'n3' },
  ]);
  assert.equal(n.tag, 'own');
  assert.equal(n.data, 7);
  assert.equal(n.onclick, null);
  assert.equal(n.close(), undefined);
  assert.equal(top.evaluate('Notification.permission'), 'granted');
  assert.equal(top.evaluate('Notification.maxActions'), 0);
  const d = Object.getOwnPropertyDescriptor(top.w, 'Notification');
  assert.deepEqual([d.configurable, d.writable, d.enumerable], [true, true, false]);
});

// What the host shows of a text: trimmed of the white space it knows, and at
// most `limit` characters, the last one "…" when cut.
function hostShows(value, limit) {
  const space = /^[\t-\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]$/u;
  const chars = [...value];
  let start = 0;
  let end = chars.length;
  while (start < end && space.test(chars[start])) start++;
  while (end > start && space.test(chars[end - 1])) end--;
  const kept = chars.slice(start, end);
  return kept.length <= limit ? kept.join('') : kept.slice(0, limit - 1).join('') + '\u2026';
}

test('notification texts leave the page cut to what the host shows', () => {
  const top = frame();
  top.run();
  const mega = 1 << 20;
  const texts = [
    'a'.repeat(mega),
    ' '.repeat(mega) + 'xin chào',
    'b'.repeat(200) + ' '.repeat(mega),
    '\u00a0\u3000' + 'c'.repeat(201),
    'd'.repeat(199) + ' '.repeat(3) + 'e'.repeat(mega),
    '\u{1F600}'.repeat(mega / 2),
    '\ud800'.repeat(600),
    'ngắn',
  ];
  for (const value of texts) {
    top.evaluate(`new Notification(${JSON.stringify(value)}, { body: ${JSON.stringify(value)} })`);
    top.evaluate(`ServiceWorkerRegistration.prototype.showNotification(${JSON.stringify(value)})`);
    for (const sent of top.messages().slice(-2)) {
      assert.equal(hostShows(sent.title, 200), hostShows(value, 200));
      assert.ok([...sent.title].length <= 201);
      if (sent.tag === undefined) continue;
      assert.equal(hostShows(sent.body, 500), hostShows(value, 500));
      assert.ok([...sent.body].length <= 501);
    }
  }
  assert.deepEqual(top.messages()[1], {
    type: 'notify', title: 'a'.repeat(200) + '\u2026', body: 'a'.repeat(500) + '\u2026', tag: 'n1',
  });
});

test('requestPermission grants with and without a callback', async () => {
  const top = frame();
  top.run();
  assert.equal(await top.evaluate('Notification.requestPermission()'), 'granted');
  const seen = [];
  top.w.record = (v) => seen.push(v);
  assert.equal(await top.evaluate('Notification.requestPermission(record)'), 'granted');
  assert.deepEqual(seen, ['granted']);
});

test('clicks reach the kept notifications; the 51st evicts the first', () => {
  const top = frame();
  top.run();
  top.evaluate(`
    var clicks = [];
    var all = [];
    for (var i = 0; i < 51; i++) {
      var n = new Notification('t' + i);
      n.onclick = function (e) { clicks.push([this.title, e.type]); };
      n.addEventListener('click', function () { clicks.push(['listener']); });
      all.push(n);
    }`);
  const hook = Object.getOwnPropertyDescriptor(top.w, '__vardekoNotificationClick');
  assert.deepEqual([hook.configurable, hook.writable, hook.enumerable], [true, false, false]);

  top.evaluate(`__vardekoNotificationClick('n1')`);
  assert.equal(top.evaluate('clicks.length'), 0);
  top.evaluate(`__vardekoNotificationClick('n2')`);
  assert.deepEqual(JSON.parse(top.evaluate('JSON.stringify(clicks)')), [['listener'], ['t1', 'click']]);
  assert.equal(top.w.focused, 1);
  // A key is used once.
  top.evaluate(`__vardekoNotificationClick('n2')`);
  assert.equal(top.evaluate('clicks.length'), 2);
  top.evaluate(`__vardekoNotificationClick('n51')`);
  assert.equal(top.evaluate('clicks.length'), 4);
});

test('frame keys are unique per page and their clicks reach the frame', () => {
  const top = frame();
  const child = frame({ parent: top });
  const other = frame({ parent: top });
  top.run();
  child.run();
  other.run();
  top.evaluate(`new Notification('top')`);
  child.evaluate(`var hit = 0; new Notification('child').onclick = function () { hit++; }`);
  other.evaluate(`var hit = 0; new Notification('other').onclick = function () { hit++; }`);
  const [topKey] = top.messages().filter((m) => m.type === 'notify').map((m) => m.tag);
  const [childKey] = child.messages().map((m) => m.tag);
  const [otherKey] = other.messages().map((m) => m.tag);
  assert.equal(topKey, 'n1');
  assert.equal(new Set([topKey, childKey, otherKey]).size, 3);
  for (const key of [childKey, otherKey]) assert.match(key, /^[A-Za-z0-9_-]{1,64}$/);

  top.evaluate(`__vardekoNotificationClick(${JSON.stringify(childKey)})`);
  assert.equal(child.evaluate('hit'), 1);
  assert.equal(other.evaluate('hit'), 0);
  assert.equal(child.w.focused, 1);
  // A message from anyone but the parent is not a click.
  child.evaluate(`new Notification('again').onclick = function () { hit++; }`);
  const again = child.messages().at(-1).tag;
  child.deliver({ __vardekoNotificationClick: again }, other.w);
  assert.equal(child.evaluate('hit'), 1);
  child.deliver({ __vardekoNotificationClick: again }, top.w);
  assert.equal(child.evaluate('hit'), 2);
});

test('service worker notifications go out without a key', async () => {
  const top = frame();
  top.run();
  const result = top.evaluate(
    `ServiceWorkerRegistration.prototype.showNotification('Lan', { body: 'hi', tag: 'x' })`,
  );
  assert.equal(await result, undefined);
  top.evaluate(`ServiceWorkerRegistration.prototype.showNotification('Only')`);
  assert.deepEqual(top.messages().slice(1), [
    { type: 'notify', title: 'Lan', body: 'hi' },
    { type: 'notify', title: 'Only', body: '' },
  ]);
});

test('the notification permission is a status to listen on; others go to the browser', async () => {
  const top = frame();
  top.run();
  const status = await top.evaluate(`navigator.permissions.query({ name: 'notifications' })`);
  assert.ok(status instanceof EventTarget);
  assert.deepEqual(
    [status.name, status.state, status.onchange],
    ['notifications', 'granted', null],
  );
  const assign = top.evaluate(`(function (s) { 'use strict'; s.state = 'denied'; })`);
  assert.throws(() => assign(status), { name: 'TypeError' });
  assert.equal(status.state, 'granted');

  const calls = [];
  const listener = (event) => calls.push(['listener', event.type]);
  status.addEventListener('change', listener);
  status.onchange = function (event) {
    calls.push(['onchange', event.type, this === status]);
  };
  // Asking again grants again: nothing changed, so nothing fires.
  assert.equal(await top.evaluate('Notification.requestPermission()'), 'granted');
  assert.deepEqual(calls, []);
  // The page may fire one itself, as on the engine's own status.
  status.dispatchEvent(new Event('change'));
  assert.deepEqual(calls, [['onchange', 'change', true], ['listener', 'change']]);
  status.removeEventListener('change', listener);
  status.onchange = 'not a function';
  assert.equal(status.onchange, null);
  status.dispatchEvent(new Event('change'));
  assert.equal(calls.length, 2);

  // Each query has a status of its own.
  const again = await top.evaluate(`navigator.permissions.query({ name: 'notifications' })`);
  assert.notEqual(again, status);
  assert.equal(again.onchange, null);

  const camera = await top.evaluate(`navigator.permissions.query({ name: 'camera' })`);
  assert.deepEqual(camera, { state: 'prompt', name: 'camera', from: 'browser' });
  // A descriptor that throws rejects the query, as the engine's does; it does not throw.
  const thrown = top.evaluate(
    `navigator.permissions.query({ get name() { throw new RangeError('x'); } })`,
  );
  await assert.rejects(thrown, { name: 'RangeError' });
});

test('the permission status holds up after the page replaces what it is made of', async () => {
  const top = frame();
  // The engine's own status type, which the answer passes for.
  class PermissionStatus extends EventTarget {}
  top.w.PermissionStatus = PermissionStatus;
  top.run();
  top.evaluate(`
    EventTarget = function () { throw new Error('replaced'); };
    PermissionStatus = EventTarget;
    Promise = EventTarget;
    Object.defineProperty = Object.setPrototypeOf = EventTarget;
    Function.prototype.call = Function.prototype.apply = EventTarget;
  `);
  const status = await top.evaluate(`navigator.permissions.query({ name: 'notifications' })`);
  assert.ok(status instanceof PermissionStatus);
  assert.deepEqual([status.name, status.state], ['notifications', 'granted']);
  let seen = 0;
  status.onchange = () => (seen += 1);
  status.addEventListener('change', () => (seen += 1));
  status.dispatchEvent(new Event('change'));
  assert.equal(seen, 2);
});

test('a missing or failing bridge loses the message quietly', async () => {
  frame({ bridge: false }).run();
  const throwing = frame({
    invoke: () => {
      throw new Error('refused');
    },
  });
  throwing.run();
  throwing.evaluate(`new Notification('x')`);
  let rejected = 0;
  const rejecting = frame({ invoke: () => Promise.reject((rejected += 1, new Error('no'))) });
  rejecting.run();
  rejecting.evaluate(`new Notification('x')`);
  assert.equal(rejected, 2);
  // An unhandled rejection would fail this test run.
  await new Promise((r) => setTimeout(r, 10));
});

test('the link preview shows the hovered address, clipped to 120', () => {
  const top = frame({ body: false });
  top.run();
  const long = 'https://example.com/' + 'a'.repeat(101);
  assert.equal(long.length, 121);
  const { inner } = link(long);
  top.fire('mouseover', inner);
  // No body yet: nothing made; the next hover tries again.
  top.document.body = new FakeElement('body');
  top.fire('mouseover', inner);
  const [host] = top.document.body.children;
  assert.equal(host.attributes.get('data-vardeko'), 'link-preview');
  assert.equal(host.shadow.mode, 'closed');
  const [box] = host.shadow.children;
  assert.equal(box.textContent, long.slice(0, 120) + '\u2026');
  assert.equal(box.style.display, 'block');
  assert.equal(box.style['z-index'], '2147483647');

  top.fire('mouseout', inner);
  assert.equal(box.style.display, 'none');
  const exact = 'https://example.com/' + 'b'.repeat(100);
  top.fire('mouseover', link(exact).a);
  assert.equal(box.textContent, exact);
  top.fire('mouseout', new FakeElement('div'));
  assert.equal(box.style.display, 'block');

  // A script link, a plain element and a non-element leave it as it is.
  top.fire('mouseover', link('javascript:alert(1)').inner);
  top.fire('mouseover', new FakeElement('div'));
  top.fire('mouseover', { nodeType: 3 });
  assert.equal(box.textContent, exact);
  assert.equal(top.document.body.children.length, 1);
});
