"""A status notifier watcher for test sessions, as a desktop's panel has.

Takes org.kde.StatusNotifierWatcher on the session bus so that tray icons can
register, and appends one JSON line per registered item to the file named by
its argument: {"sender", "service"}. A test reads the item's own properties
(its title, its label) from the item itself.
"""

import json
import sys

from gi.repository import Gio, GLib

XML = """
<node><interface name='org.kde.StatusNotifierWatcher'>
  <method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>
  <method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>
  <property name='RegisteredStatusNotifierItems' type='as' access='read'/>
  <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>
  <property name='ProtocolVersion' type='i' access='read'/>
  <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>
  <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>
  <signal name='StatusNotifierHostRegistered'/>
</interface></node>
"""
NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"


def main():
    record = sys.argv[1]
    open(record, "a").close()
    items = []
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(_bus, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            items.append(service if service.startswith(":") else sender + service)
            with open(record, "a", encoding="utf-8") as out:
                out.write(json.dumps({"sender": sender, "service": service}) + "\n")
            bus.emit_signal(None, PATH, NAME, "StatusNotifierItemRegistered",
                            GLib.Variant("(s)", (items[-1],)))
        invocation.return_value(None)

    def get(_bus, _sender, _path, _iface, prop):
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return GLib.Variant("as", items)

    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object(PATH, node.interfaces[0], call, get, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
