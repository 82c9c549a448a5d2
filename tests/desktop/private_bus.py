# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The desktops' private session bus: a dbus-daemon whose configuration is
the suite's own, so that it offers only the services a desktop provides
itself. The machine's session configuration would also offer every service
installed for D-Bus activation (a desktop's notification service, from
KDE's plasma-workspace or GNOME Shell): then the program's notice would go
out as a notification on one machine and as a box on another.

A desktop may bring a notification service of its own
(notification_service.py), which records what it is asked to show.
"""

import json
import os
import sys

NOTIFICATIONS = "org.freedesktop.Notifications"
SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_service.py")

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir={folder}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>{everyone}
  </policy>
  <!-- The limits of the machine's session bus, not a system bus's. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
"""

# A session bus lets in only its own user unless told otherwise.
EVERYONE = '\n    <allow user="*"/>'


def write_config(folder, everyone=False, notifications=None):
    """Writes folder/bus.conf and its service folder, folder/services, and
    returns the file's path. everyone lets every user in (the tray's parts
    run as root, the program as a user). notifications, a file's path, makes
    a notification service activatable that records each notice in it, a
    JSON object a line."""
    services = os.path.join(folder, "services")
    os.makedirs(services, exist_ok=True)
    if notifications:
        with open(os.path.join(services, f"{NOTIFICATIONS}.service"), "w") as file:
            # Debian's own interpreter: it has the GObject bindings.
            file.write(f"[D-BUS Service]\nName={NOTIFICATIONS}\nExec=/usr/bin/python3 {SERVICE} {notifications}\n")
    path = os.path.join(folder, "bus.conf")
    with open(path, "w") as file:
        file.write(CONFIG.format(folder=folder, services=services, everyone=EVERYONE if everyone else ""))
    return path


def start_at(desktop, socket):
    """Starts the bus as the part "dbus" of a Wayland desktop (whose parts
    run as its user, desktop.give hands them their files), listening on a
    socket at that path; returns the bus's address once it listens. Its
    configuration and services go in the desktop's state folder."""
    config = write_config(desktop.state)
    desktop.give(desktop.state)
    dbus = desktop.spawn("dbus", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                  f"--address=unix:path={socket}"])
    desktop.wait_for_part("dbus", dbus, lambda: os.path.exists(socket), "the session bus")
    return f"unix:path={socket}"


def notices(path):
    """What the notification service was asked to show, in order."""
    if not os.path.exists(path):
        return []
    with open(path) as file:
        return [json.loads(line) for line in file if line.strip()]


if __name__ == "__main__":
    sys.exit("a module of the desktop suite")
