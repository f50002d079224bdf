#!/usr/bin/python3
"""A desktop portal of the tests' own that offers global shortcuts on the session bus it is
started on, as a Wayland desktop's portal does: it prints what a program binds ("bound ID
TRIGGER DESCRIPTION" a line), and its Press method presses a bound shortcut. Run with the
system's Python, which has the D-Bus and GLib bindings."""

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"


def request_path(sender, token):
    return f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = []
        self.requests = []

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    def answer(self, sender, token, results):
        """A request object answered a moment after its call returns, as the portal does."""
        request = Request(self.bus, request_path(sender, token))
        self.requests.append(request)

        def respond():
            request.Response(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"))
            return False

        GLib.timeout_add(50, respond)
        return dbus.ObjectPath(request_path(sender, token))

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        session = f"{PATH}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
        self.sessions.append(session)
        return self.answer(sender, str(options["handle_token"]), {"session_handle": dbus.ObjectPath(session)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        for shortcut_id, properties in shortcuts:
            print("bound", shortcut_id, properties.get("preferred_trigger", "-"), properties.get("description", ""),
                  flush=True)
        return self.answer(sender, str(options["handle_token"]), {})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method("org.vellora.tests.FakePortal", in_signature="s")
    def Press(self, shortcut_id):
        for session in self.sessions:
            self.Activated(dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
portal = Portal(bus)
print("ready", flush=True)
GLib.MainLoop().run()
