// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for a second process of the program: starts the guard on the
// folders it is given, prints the outcome, and when it is the first copy,
// serves until it is ended (ready at once: it has no window to wait for),
// printing a line for every restore request ("restore" and the token it
// brought, if any).
//   instance_holder <files folder> <runtime folder> [answer time in ms] [token]

#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    const std::chrono::milliseconds answerTime(argc > 3 ? std::atoi(argv[3]) : 5000);
    SingleInstance instance(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    QObject::connect(&instance, &SingleInstance::RestoreRequested, [](const QString& token) {
        std::puts(qPrintable(QStringLiteral("restore %1").arg(token).trimmed()));
        std::fflush(stdout);
    });
    const char* names[] = {"first", "handed-over", "no-answer", "unguarded", "waiting"};
    const QString token = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const SingleInstance::Outcome outcome = instance.Start(answerTime, token);
    std::puts(names[static_cast<int>(outcome)]);
    std::fflush(stdout);
    switch (outcome) {
        case SingleInstance::Outcome::First:
            instance.Ready();
            return QCoreApplication::exec();
        case SingleInstance::Outcome::HandedOver:
            return 0;
        default:
            return 1;
    }
}
