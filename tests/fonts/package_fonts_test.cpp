// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The captions of the window's fixed-size controls fit with only the fonts a
// minimal system has once the package is installed: DejaVu Sans (the one
// face Qt's own dependencies bring, the stand-in for Verdana) and Liberation
// Sans (fonts-liberation2 on Debian 12, fonts-liberation on 13, the
// stand-in for Tahoma). The process sees no other font: the widget tests'
// main (tests/support/suite_fonts.h) lets fontconfig show only those faces,
// under the system's usual rules.

#include "platform/style/style_manager.h"
#include "platform/widgets/spin_edit.h"
#include "tests/support/window_fixture.h"
#include "ui/page_control.h"

#include <gtest/gtest.h>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <utility>

namespace kestova::test {
namespace {

class PackageFontsTest : public Form2Test {
protected:
    void SetUp() override {
        Form2Test::SetUp();
        // As the program starts: the theme's padding and borders take their
        // share of every button.
        TStyleManager::TrySetStyle(QStringLiteral("Cobalt XEMedia"), false);
    }

    static QString Shown(const QString& caption) {
        QString text = caption;
        return text.remove(QLatin1Char('&'));
    }

    // The room a button's style leaves for its caption.
    static QRect CaptionRoom(QPushButton* button) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
};

// Whatever the machine has installed (a desktop's Noto, thousands of
// others, the user's own folder), a widget test sees the package faces only,
// and the program's faces fall back to them.
TEST_F(PackageFontsTest, NoFontButThePackagesIsSeen) {
    QStringList families = QFontDatabase::families();
    // Qt's own names for the generic families, not faces.
    for (const char* generic : {"Monospace", "Sans Serif", "Serif"})
        families.removeAll(QString::fromLatin1(generic));
    families.sort();
    EXPECT_EQ(families.join(u',').toStdString(), "DejaVu Sans,DejaVu Sans Mono,DejaVu Serif,Liberation Sans");
    for (const char* asked : {"Verdana", "Tahoma", "sans-serif", "Noto Sans"})
        EXPECT_TRUE(families.contains(QFontInfo(QFont(QString::fromLatin1(asked))).family())) << asked;
}

TEST_F(PackageFontsTest, TheStandInsAreThePackagesFaces) {
    TForm2& form = Form();
    EXPECT_EQ(QFontInfo(form.Button5->font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(form.Panel1->font()).family().toStdString(), "DejaVu Sans");
    EXPECT_TRUE(QFontInfo(form.Panel1->font()).bold());
}

TEST_F(PackageFontsTest, EveryFixedSizeCaptionFits) {
    TForm2& form = Form();
    form.show();
    Settle();
    for (QPushButton* button : {form.Button4, form.Button5, form.btnGrabarImagen, form.Button3, form.Button2,
                                form.Button1, form.btnUpdateGraph}) {
        const QFontMetrics metrics(button->font());
        const QRect room = CaptionRoom(button);
        EXPECT_LE(metrics.horizontalAdvance(Shown(button->text())), room.width())
            << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\"";
        EXPECT_LE(metrics.height(), room.height()) << button->objectName().toStdString();
    }

    // The header's line of text and its caption, clear of the picture.
    const QFontMetrics link(form.LinkLabel1->font());
    EXPECT_LE(link.horizontalAdvance(form.LinkLabel1->text()), form.LinkLabel1->width());
    EXPECT_LE(link.height(), form.LinkLabel1->height());
    const QFontMetrics header(form.Panel1->font());
    const int headerWidth = header.horizontalAdvance(form.Panel1->text());
    const int headerLeft = (form.Panel1->width() - headerWidth) / 2;
    EXPECT_GE(headerLeft, form.Image1->geometry().right());
    EXPECT_LE(headerLeft + headerWidth, form.LinkLabel1->x());
    EXPECT_LE(header.height(), form.Panel1->height());

    // Caption labels may grow to their text, but never into the field
    // beside them, and their height stays.
    const std::pair<QLabel*, QWidget*> besides[] = {
        {form.Label1, form.edtHost}, {form.Label2, form.edtIntervalo}, {form.Label3, form.edtReintentos}};
    for (const auto& [label, field] : besides) {
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
        EXPECT_LE(label->geometry().right(), field->x()) << label->objectName().toStdString();
    }
    for (QLabel* label : {form.Label1, form.Label2, form.Label3, form.Label5})
        EXPECT_LE(QFontMetrics(label->font()).height(), label->height()) << label->objectName().toStdString();
    EXPECT_LE(QFontMetrics(form.Label5->font()).horizontalAdvance(form.Label5->text()), form.Label5->width());

    // The window as a user sees it on such a system, when asked for.
    const QString pictures = qEnvironmentVariable("KESTOVA_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        form.grab().save(pictures + QStringLiteral("/package-fonts-chart.png"));
        form.PageControl1->SetActivePageIndex(1);
        Settle();
        form.grab().save(pictures + QStringLiteral("/package-fonts-configuration.png"));
    }
}

}  // namespace
}  // namespace kestova::test
