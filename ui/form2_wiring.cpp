// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Binding the handlers to their events. Each handler runs inside Guarded,
// so an error it raises ends in the error box and never travels through
// Qt's event machinery.

#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/tray_icon.h"

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QSessionManager>

namespace {

template <class Handler>
auto Guard(Handler handler) {
    return [handler] { kestova::Guarded(handler); };
}

}  // namespace

void TForm2::ConnectHandlers() {
    Timer1->OnTimer = Guard([this] { Timer1Timer(Timer1); });
    connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(Button1); }));
    edtIntervalo->OnChange = Guard([this] { edtIntervaloChange(edtIntervalo); });

    MonthCalendar1->OnClick = Guard([this] { MonthCalendar1Click(MonthCalendar1); });
    // Enter or Space on the day grid: the keyboard's click on the day selected.
    MonthCalendar1->OnDayChosen = Guard([this] { MonthCalendar1Click(MonthCalendar1); });
    connect(btnUpdateGraph, &QPushButton::clicked, this,
            Guard([this] { btnUpdateGraphClick(btnUpdateGraph); }));
    connect(Button4, &QPushButton::clicked, this, Guard([this] { Button4Click(Button4); }));
    connect(Button3, &QPushButton::clicked, this, Guard([this] { Button3Click(Button3); }));
    connect(Button2, &QPushButton::clicked, this, Guard([this] { Button3Click(Button2); }));
    // "&Refrescar gráfico" (Button5) has no handler: a click does nothing.

    // A button or menu item bound to an action executes the action.
    connect(btnGrabarImagen, &QPushButton::clicked, ActionGrabarGrafico, &QAction::trigger);
    connect(Grabargrfico1, &QAction::triggered, ActionGrabarGrafico, &QAction::trigger);
    connect(Restaurar1, &QAction::triggered, ActionRestaurar, &QAction::trigger);

    connect(ActionGrabarGrafico, &QAction::triggered, this,
            Guard([this] { ActionGrabarGraficoExecute(ActionGrabarGrafico); }));
    connect(ActionRestaurar, &QAction::triggered, this,
            Guard([this] { ActionRestaurarExecute(ActionRestaurar); }));
    connect(ActionClose, &QAction::triggered, this, Guard([this] { ActionCloseExecute(ActionClose); }));
    connect(Close1, &QAction::triggered, this, Guard([this] { Close1Click(Close1); }));
    TrayIcon1->OnDblClick = Guard([this] { TrayIcon1DblClick(TrayIcon1); });
    TrayIcon1->OnAvailabilityChange = Guard([this] { TrayAvailabilityChanged(); });

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager& manager) { CommitDataRequest(manager); });
    }
}
