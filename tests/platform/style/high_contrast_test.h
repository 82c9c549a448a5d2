// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The stand-in desktop portal of the high-contrast test: the one call of
// org.freedesktop.portal.Settings that the program makes, ReadOne. In a
// header of its own, where the build's moc finds it.

#include <QAtomicInt>
#include <QDBusVariant>
#include <QObject>
#include <QString>

class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QAtomicInt contrast = 0;
    QAtomicInt asked = 0;

public slots:
    QDBusVariant ReadOne(const QString& space, const QString& key) {
        ++asked;
        if (space != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("contrast"))
            return QDBusVariant(QVariant(QStringLiteral("unknown")));
        return QDBusVariant(QVariant(uint(contrast.loadRelaxed())));
    }
};
