// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/suite_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The files of a family as the machine's own fontconfig lists them.
QStringList FilesOfFamily(const QString& family, QString* failure) {
    QProcess list;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FONTCONFIG_FILE"));
    list.setProcessEnvironment(environment);
    list.start(QStringLiteral("fc-list"), {QStringLiteral("--format=%{file}\\n"), family});
    if (!list.waitForFinished() || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0) {
        *failure =
            QStringLiteral("fc-list (the package fontconfig) did not answer: %1").arg(list.errorString());
        return {};
    }
    return QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

QStringList UsePackageFontsOnly(const QString& folder) {
    QStringList missing;
    const QString fonts = folder + QStringLiteral("/fonts");
    if (!QDir().mkpath(fonts)) return {QStringLiteral("a folder for the fonts at ") + fonts};
    QString failure;
    for (const Face& face : kPackageFaces) {
        const QString family = QString::fromLatin1(face.Family);
        const QString name = QString::fromLatin1(face.File);
        QString found;
        for (const QString& file : FilesOfFamily(family, &failure))
            if (QFileInfo(file).fileName() == name) found = file;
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
