#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop notification service (org.freedesktop.Notifications) for a
private session bus: it shows nothing and records every notification it is
asked to show, one JSON object a line (app, summary, body, timeout) in the
file named on the command line. The bus starts it on the first call, as a
desktop's own service is started.

    notification_service.py RECORD
"""

import itertools
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def main():
    record = sys.argv[1]
    ids = itertools.count(1)
    loop = GLib.MainLoop()

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("kestova-tests", "Kestova", "1", "1.2")))
        elif method == "Notify":
            app, _, _, summary, body, _, _, timeout = parameters.unpack()
            with open(record, "a") as file:
                file.write(json.dumps({"app": app, "summary": summary, "body": body, "timeout": timeout}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (next(ids),)))
        else:
            invocation.return_value(None)

    def acquired(connection, name):
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        connection.register_object("/org/freedesktop/Notifications", info, call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                     acquired, None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
