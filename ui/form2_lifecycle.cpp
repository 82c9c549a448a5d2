// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The life of the window: creation, every showing and the after-show
// message, hiding to the tray instead of closing, restoring from it, and the
// single way out through the tray menu's "&Close".
//
// Where no tray is there (GNOME's default session, a compositor without a
// tray host) nothing may hide to it, or the window would be gone for good:
// the window stays on screen at start-up, hiding minimises it, and a close
// request runs the exit sequence, since no tray menu offers "&Close".

#include "core/log/day_log.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/page_control.h"
#include "ui/tray_icon.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QShowEvent>
#include <QTimer>

void TForm2::FormCreate(QObject* /*Sender*/) {
    ini = true;
    PageControl1->SetActivePageIndex(0);
    // One clock reading gives the log folder, today's log file and the day
    // the chart stands for until its first load.
    const QDateTime now = environment_.Clock->Now();
    fName = kestova::GetLogFileName(ExecutableFolder(), now, dirName);
    chartDay_ = now.date();
    LoadNotes();
}

void TForm2::FormShow(QObject* /*Sender*/) {
    Timer1->SetInterval(IntervalPeriod(edtIntervalo->Value()));
    Timer1->SetEnabled(true);
    // Hiding is refused while the window is being shown; the posted message
    // runs once the showing has completed.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_AFTERSHOW)));
}

void TForm2::WMAfterShow() {
    // Only the first showing puts the window away by itself.
    if (ini) {
        ini = false;
        if (TrayIcon1->Available()) {
            TrayIcon1->SetVisible(true);
            hide();
        }
    }
    LoadDayChart(environment_.Clock->Now());
}

bool TForm2::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(WM_AFTERSHOW)) {
        kestova::Guarded([this] { WMAfterShow(); });
        return true;
    }
    return QWidget::event(event);
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system (un-minimising): that
    // is no showing of a hidden window.
    if (!event->spontaneous()) kestova::Guarded([this] { FormShow(this); });
}

void TForm2::FormCloseQuery(QObject* /*Sender*/, bool& CanClose) {
    CanClose = false;
    // Without a tray, closing the window is the way out.
    if (!TrayIcon1->Available()) {
        Close1Click(Close1);
        return;
    }
    ActionCloseExecute(ActionClose);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // The application closes its windows as it quits; only then does the
    // window really close.
    if (quitting_) {
        event->accept();
        return;
    }
    bool canClose = true;
    kestova::Guarded([this, &canClose] { FormCloseQuery(this, canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TForm2::CommitDataRequest(QSessionManager& manager) {
    // Log-off and shutdown are answered like a close request: refused, and
    // the window goes to the tray. Without a tray the close request ends the
    // program, and the log-off may go ahead.
    if (TrayIcon1->Available()) manager.cancel();
    kestova::Guarded([this] {
        bool canClose = true;
        FormCloseQuery(this, canClose);
    });
}

void TForm2::ActionCloseExecute(QObject* /*Sender*/) {
    if (!TrayIcon1->Available()) {
        showMinimized();
        return;
    }
    // The icon comes before the window goes, so one of them always shows.
    TrayIcon1->SetVisible(true);
    hide();
}

void TForm2::TrayAvailabilityChanged() {
    // Only a window waiting in the tray needs anything: a shown or
    // minimised one is reachable either way.
    if (TrayIcon1->Available() || isVisible() || ini) return;
    // A tray gone for longer than a host's restart gives the window back.
    QTimer::singleShot(TTrayIcon::RestartGraceMs(), this, [this] {
        if (!TrayIcon1->Available() && !isVisible() && !ini)
            kestova::Guarded([this] { ActionRestaurarExecute(ActionRestaurar); });
    });
}

void TForm2::ActionRestaurarExecute(QObject* /*Sender*/) {
    // A window sent to the tray while minimised comes back minimised; one
    // that is minimised on screen (where no tray is there) comes up.
    if (windowState() & Qt::WindowMinimized) {
        if (isVisible()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            raise();
            activateWindow();
        } else {
            showMinimized();
        }
    } else {
        show();
        raise();
        activateWindow();
    }
    TrayIcon1->SetVisible(false);
}

void TForm2::RestoreForAnotherStart(const QString& activationToken) {
    // Qt's Wayland platform activates a window with the token it finds in
    // the environment (and removes it once used); there is no other way to
    // hand it one on Qt 6.4. The show and the activation of the restore ask
    // the compositor there and then, so the token is taken back after it: a
    // token is good for one activation, and the next one would be refused.
    const bool withToken = !activationToken.isEmpty();
    if (withToken) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    ActionRestaurar->trigger();
    if (withToken) qunsetenv("XDG_ACTIVATION_TOKEN");
}

void TForm2::TrayIcon1DblClick(QObject* /*Sender*/) {
    ActionRestaurarExecute(ActionRestaurar);
}

void TForm2::Close1Click(QObject* /*Sender*/) {
    // No probe cycle runs during the exit. A failing step leaves the sequence
    // here, with the program in the tray and the timer stopped until the next
    // showing.
    Timer1->SetEnabled(false);
    // A line still waiting for another writer's lock gets one last try now:
    // written before the picture and the notes, or given up, never after
    // them, and the exit waits for nobody.
    SettleLogEntry();
    ActionGrabarGraficoExecute(ActionGrabarGrafico);
    SaveNotes();
    // A probe still pending is never logged: its line would come after the
    // picture and the notes. The end of the process waits for it at most
    // until its own time-out.
    AbandonProbe();
    QMetaObject::invokeMethod(
        qApp,
        [this] {
            quitting_ = true;
            QCoreApplication::quit();
            quitting_ = false;
        },
        Qt::QueuedConnection);
}

void TForm2::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) separators_ = kestova::SeparatorsOf(QLocale::system());
    QWidget::changeEvent(event);
}
