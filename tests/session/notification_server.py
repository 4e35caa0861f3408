"""A notification server for test sessions, in place of a desktop's.

Takes org.freedesktop.Notifications on the session bus and appends one JSON
line per Notify call to the file named by its argument:
  {"id", "app", "replaces", "icon", "summary", "body", "actions", "hints", "timeout"}
A test plays the user through the control interface on the same name
(object /vardeko/test, interface vn.vardeko.test.Notifications):
  Invoke(u id, s action)  emits ActionInvoked(id, action), as a click does
  Dismiss(u id)           emits NotificationClosed(id, 2), as a dismissal does
"""

import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name='org.freedesktop.Notifications'>
    <method name='GetCapabilities'><arg type='as' direction='out'/></method>
    <method name='Notify'>
      <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
      <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
      <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>
    </method>
    <method name='CloseNotification'><arg type='u' direction='in'/></method>
    <method name='GetServerInformation'>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
    </method>
    <signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>
    <signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>
  </interface>
  <interface name='vn.vardeko.test.Notifications'>
    <method name='Invoke'><arg type='u' direction='in'/><arg type='s' direction='in'/></method>
    <method name='Dismiss'><arg type='u' direction='in'/></method>
  </interface>
</node>
"""
NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """A hint as JSON can hold it; bytes (images) only by their size."""
    if isinstance(value, (bool, int, float, str)):
        return value
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return f"<{type(value).__name__}>"


class Server:
    def __init__(self, record):
        self.record = record
        self.next_id = 1
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        node = Gio.DBusNodeInfo.new_for_xml(XML)
        self.bus.register_object(PATH, node.interfaces[0], self.call, None, None)
        self.bus.register_object("/vardeko/test", node.interfaces[1], self.call, None, None)

    def emit(self, signal, params):
        self.bus.emit_signal(None, PATH, NAME, signal, params)

    def call(self, _bus, _sender, _path, _iface, method, params, invocation):
        args = params.unpack()
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "vardeko", "1", "1.2")))
        elif method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = args
            nid = replaces or self.next_id
            if not replaces:
                self.next_id += 1
            line = {"id": nid, "app": app, "replaces": replaces, "icon": icon,
                    "summary": summary, "body": body, "actions": list(actions),
                    "hints": {key: plain(value) for key, value in hints.items()},
                    "timeout": timeout}
            with open(self.record, "a", encoding="utf-8") as out:
                out.write(json.dumps(line, ensure_ascii=False) + "\n")
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            self.emit("NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
            invocation.return_value(None)
        elif method == "Invoke":
            self.emit("ActionInvoked", GLib.Variant("(us)", (args[0], args[1])))
            invocation.return_value(None)
        elif method == "Dismiss":
            self.emit("NotificationClosed", GLib.Variant("(uu)", (args[0], 2)))
            invocation.return_value(None)


def main():
    open(sys.argv[1], "a").close()
    server = Server(sys.argv[1])
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(server.bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
