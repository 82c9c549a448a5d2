// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/suite_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>

namespace kestova::test {
namespace {

struct Face {
    const char* Family;
    const char* File;
};

// The faces of the packages the program depends on: fonts-dejavu-core, and
// the Liberation 2 faces (fonts-liberation2 on Debian 12, fonts-liberation
// from Debian 13 on), named by family and file, not by folder, which
// differs between the releases.
constexpr Face kPackageFaces[] = {
    {"DejaVu Sans", "DejaVuSans.ttf"},
    {"DejaVu Sans", "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
    {"DejaVu Sans Mono", "DejaVuSansMono-Bold.ttf"},
    {"DejaVu Serif", "DejaVuSerif.ttf"},
    {"DejaVu Serif", "DejaVuSerif-Bold.ttf"},
    {"Liberation Sans", "LiberationSans-Regular.ttf"},
    {"Liberation Sans", "LiberationSans-Bold.ttf"},
    {"Liberation Sans", "LiberationSans-Italic.ttf"},
    {"Liberation Sans", "LiberationSans-BoldItalic.ttf"},
};

struct MachineFont {
    QStringList Families;
    qint64 Version;  // fontconfig's fontversion, 65536 for 1.0
    QString File;
};

// Every font file the machine's own fontconfig lists, with its families:
// one fc-list for all the faces, since every test process starts here.
QList<MachineFont> MachineFonts(QString* failure) {
    QProcess list;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FONTCONFIG_FILE"));
    list.setProcessEnvironment(environment);
    list.start(QStringLiteral("fc-list"), {QStringLiteral("--format=%{family}\t%{fontversion}\t%{file}\n")});
    if (!list.waitForFinished() || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0) {
        *failure =
            QStringLiteral("fc-list (the package fontconfig) did not answer: %1").arg(list.errorString());
        return {};
    }
    QList<MachineFont> fonts;
    for (const QString& line : QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 3) fonts.append({fields[0].split(u','), fields[1].toLongLong(), fields[2]});
    }
    return fonts;
}

}  // namespace

QStringList UsePackageFontsOnly(const QString& folder) {
    QStringList missing;
    const QString fonts = folder + QStringLiteral("/fonts");
    if (!QDir().mkpath(fonts)) return {QStringLiteral("a folder for the fonts at ") + fonts};
    QString failure;
    const QList<MachineFont> machine = MachineFonts(&failure);
    for (const Face& face : kPackageFaces) {
        const QString family = QString::fromLatin1(face.Family);
        const QString name = QString::fromLatin1(face.File);
        // Debian 12 may have both Liberation releases, under one file name:
        // the newer face is the package's.
        QString found;
        qint64 newest = -1;
        for (const MachineFont& font : machine) {
            if (!font.Families.contains(family) || QFileInfo(font.File).fileName() != name) continue;
            if (font.Version > newest) {
                found = font.File;
                newest = font.Version;
            }
        }
        if (!found.isEmpty() && QFile::link(found, fonts + u'/' + name)) continue;
        missing << QStringLiteral("%1 (%2)").arg(name, family);
    }
    if (!failure.isEmpty()) missing << failure;

    // Only the folder's fonts are accepted: folders that the system's rules
    // add (the user's own, TeX Live's) are rejected with the rest.
    QFile config(folder + QStringLiteral("/fonts.conf"));
    if (!config.open(QIODevice::WriteOnly)) return missing << config.fileName();
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                                "  <selectfont>\n"
                                "    <acceptfont><glob>%1/*</glob></acceptfont>\n"
                                "    <rejectfont><glob>*</glob></rejectfont>\n"
                                "  </selectfont>\n"
                                "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                                "</fontconfig>\n")
                     .arg(fonts, folder + QStringLiteral("/cache"))
                     .toUtf8());
    if (!config.flush()) missing << config.fileName();
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    return missing;
}

}  // namespace kestova::test
