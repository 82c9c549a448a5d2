// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up in its fixed order: before all of it, the ICMP sockets are
// opened and every capability is given up; then the application; the place
// of the files, and the start handed to a copy already running on them; then
// the theme, the title, the window and the loop. The window shows, hides
// itself to the tray and from then on lives there; only the tray menu's
// "&Close", a signal, the end of the session or the loss of the display end
// the process.

#include "core/clock.h"
#include "core/files_location.h"
#include "core/io/file_descriptor.h"
#include "core/io/folder_place.h"
#include "platform/instance/single_instance.h"
#include "platform/net/icmp_socket_pair.h"
#include "platform/style/style_manager.h"
#include "platform/wbem/local_locator.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/ping_notice.h"
#include "ui/session_end.h"
#include "ui/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <cstdio>

#ifndef KESTOVA_INSTALLED_BUILD
#define KESTOVA_INSTALLED_BUILD 0
#endif

int main(int argc, char** argv) {
    // First of all, while the process has one thread and has loaded no
    // plugin: the sockets every probe pings through, opened with the
    // raw-socket capability the installed file may carry, which then goes
    // with every other capability. A process that cannot shed them does not
    // run.
    QString capabilityProblem;
    const std::shared_ptr<kestova::net::IcmpSocketPair> sockets =
        kestova::net::IcmpSocketPair::OpenThenDropCapabilities(capabilityProblem);
    if (!capabilityProblem.isEmpty()) {
        std::fprintf(stderr, "kestova: %s\n", qPrintable(capabilityProblem));
        return 1;
    }

    // The token the desktop gave this start to bring a window forward
    // (xdg-activation): a Wayland compositor activates no window without
    // one, so a second start hands it to the copy that shows the window.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");

    QApplication application(argc, argv);
    // The tray item's id and title on every kind of tray, and the class of
    // the windows.
    QApplication::setApplicationName(QStringLiteral("kestova"));
    // The package's desktop entry (kestova.desktop): a Wayland compositor
    // takes its icon and name from the entry of the window's app id.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestova"));

    // Beside the executable, or in the user's data folder: decided once.
    const kestova::FilesLocation files =
        kestova::LocateFiles(QCoreApplication::applicationFilePath(), KESTOVA_INSTALLED_BUILD != 0,
                             qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    // The data folder may not exist yet, and the lock is taken on it. A
    // folder that cannot be made shows up as the failure of the first write.
    if (files.InDataFolder) QDir().mkpath(files.Folder);
    // The folder is held open for the life of the process: the lock is on
    // it, and LOG and the notes are opened relative to it, so that a rename
    // of the folder cannot send a write elsewhere. Renamed while the program
    // runs, it is written under its new name; deleted, nothing is made
    // under its old name (which a second copy may lock for files of its
    // own). One that cannot be opened is tried by its path, unguarded.
    const kestova::FileDescriptor folder(kestova::OpenHeldFolder(files.Folder));

    // A second start of the same files brings the running copy's window up.
    SingleInstance instance(files.Folder, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (folder.IsOpen()) instance.UseFolder(folder.Get());
    const SingleInstance::Outcome outcome = instance.Start(std::chrono::seconds(10), activationToken);
    if (!instance.Problem().isEmpty()) std::fprintf(stderr, "kestova: %s\n", qPrintable(instance.Problem()));
    if (outcome == SingleInstance::Outcome::HandedOver) return 0;
    if (outcome == SingleInstance::Outcome::NoAnswer) {
        // Started from a menu, nobody reads standard error.
        QMessageBox::warning(nullptr, QStringLiteral("Kestova"),
                             QStringLiteral("Kestova ya está en marcha con los archivos de «%1», pero no "
                                            "responde: puede estar detenido o ser de otro usuario. Esta "
                                            "copia no se abre.")
                                 .arg(QDir::toNativeSeparators(files.Folder)));
        return 1;
    }
    if (outcome == SingleInstance::Outcome::Waiting) {
        // The running copy shows a box of its start-up: its window comes
        // once that box is closed.
        QMessageBox::information(
            nullptr, QStringLiteral("Kestova"),
            QStringLiteral("Kestova ya está en marcha con los archivos de «%1» y espera a "
                           "que se cierre el mensaje que muestra al arrancar: ciérrelo "
                           "para seguir.")
                .arg(QDir::toNativeSeparators(files.Folder)));
        return 1;
    }

    // A missing theme says so and start-up goes on in the default look.
    TStyleManager::TrySetStyle(QStringLiteral("Cobalt XEMedia"));

    // The title: the error boxes' caption and the tray icon's first hint.
    QApplication::setApplicationDisplayName(QStringLiteral("Kestova"));

    const kestova::SystemClock clock;
    TForm2 form(
        TForm2::Environment{files.NamingPath, &clock, kestova::LocalWbemLocator(sockets), folder.Get()});
    // Hiding the window to the tray must never end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The same restore as the tray menu's "&Restaurar".
    QObject::connect(&instance, &SingleInstance::RestoreRequested, &form,
                     [&form](const QString& token) { form.RestoreForAnotherStart(token); });

    // A signal, the end of the session or the loss of the display saves the
    // notes before the end.
    SessionEndWatcher sessionEnd([&form] { form.SaveNotesAtEnd(); });

    form.show();
    // A start that asked meanwhile is answered once the first showing has
    // put the window away (the after-show message is queued before this), so
    // its restore is not undone.
    QMetaObject::invokeMethod(&instance, &SingleInstance::Ready, Qt::QueuedConnection);
    // What the last end had to say with nobody there (its notes went beside
    // the notes file): said now, once the window is in the tray and a second
    // start is answered.
    QMetaObject::invokeMethod(
        &form, [&form] { kestova::Guarded([&form] { form.ShowEndNotice(); }); }, Qt::QueuedConnection);
    // No probe can be sent at all: said once, after the window has gone to
    // the tray and the tray host has had a moment to dock or register the
    // icon (both happen asynchronously), so the message points at it.
    if (sockets->Empty())
        QTimer::singleShot(1000, &form, [&form] {
            ShowPingNotice(*form.TrayIcon1, form, QCoreApplication::applicationFilePath());
        });
    return QApplication::exec();
}
