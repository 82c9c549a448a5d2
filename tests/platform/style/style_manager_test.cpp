// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/style/style_manager.h"

#include "platform/style/cobalt_style.h"
#include "platform/style/high_contrast.h"
#include "tests/support/contrast_ratio.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

using kestova::test::Contrast;

// Each test starts from the platform's default look.
class StyleManagerTest : public ::testing::Test {
protected:
    // Style sheet, style and palette belong to the whole application, so whatever a test applied
    // would reach the next one, and the checks for an empty sheet and an unchanged palette would
    // fail. The sheet goes first, since Qt wraps the style while one is set, and the palette goes
    // last because it is taken from the style just installed.
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

TEST_F(StyleManagerTest, BundledThemeIsListedAndApplies) {
    EXPECT_EQ(TStyleManager::StyleNames(), QStringList{"Cobalt XEMedia"});
    // The second argument asks for the message box on failure. Tests that only want the result
    // pass false, as a modal box would wait for a click.
    ASSERT_TRUE(TStyleManager::TrySetStyle("Cobalt XEMedia", false));
    EXPECT_NE(qApp->findChild<TCobaltStyle*>(), nullptr);  // behind the style sheet's wrapper
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TCobaltStyle::CobaltPalette().color(QPalette::Window));
    EXPECT_TRUE(qApp->styleSheet().contains("#Panel1"));
    ASSERT_TRUE(TStyleManager::TrySetStyle("cobalt xemedia", false)) << "names match regardless of case";
}

TEST_F(StyleManagerTest, UnknownNameFailsAndLeavesTheLookAlone) {
    const QPalette before = QApplication::palette();
    // The last two names differ from the theme's by a trailing space and by being only its
    // beginning: case is ignored in a match, but nothing is trimmed or completed.
    for (const QString& name :
         {QString("Windows10"), QString(), QString("Cobalt XEMedia "), QString("Cobalt")}) {
        EXPECT_FALSE(TStyleManager::TrySetStyle(name, false)) << name.toStdString();
    }
    EXPECT_EQ(QApplication::palette(), before);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(qApp->findChild<TCobaltStyle*>(), nullptr);
}

// A request for high contrast keeps the desktop's look: the theme's name
// is still known, and nothing of it is applied.
TEST_F(StyleManagerTest, HighContrastKeepsTheDesktopsLook) {
    // A null array means that the variable was unset, which the end of the test must tell apart
    // from a value in order to restore it.
    const QByteArray previous = qgetenv("KESTOVA_HIGH_CONTRAST");
    const QPalette before = QApplication::palette();
    qputenv("KESTOVA_HIGH_CONTRAST", "1");
    EXPECT_TRUE(TStyleManager::TrySetStyle("Cobalt XEMedia", false));
    EXPECT_EQ(QApplication::palette(), before);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(qApp->findChild<TCobaltStyle*>(), nullptr);
    // TrySetStyle returns true both when it applies the theme and when it holds back, so this flag
    // is what tells the two apart. It drops to false again once the theme is applied below.
    EXPECT_TRUE(TStyleManager::KeptDesktopLook());
    EXPECT_FALSE(TStyleManager::TrySetStyle("Cobalt", false)) << "an unknown name still fails";

    // "0" refuses it, whatever the desktop says.
    qputenv("KESTOVA_HIGH_CONTRAST", "0");
    // The same name gives another outcome within one process, so the variable has to be read at
    // each call and not remembered from the first.
    EXPECT_TRUE(TStyleManager::TrySetStyle("Cobalt XEMedia", false));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_FALSE(TStyleManager::KeptDesktopLook());
    if (previous.isNull())
        qunsetenv("KESTOVA_HIGH_CONTRAST");
    else
        qputenv("KESTOVA_HIGH_CONTRAST", previous);
}

TEST(HighContrastSetting, OnlyOneAndZeroDecide) {
    EXPECT_EQ(kestova::HighContrastSetting("1"), true);
    // The result is an optional, and an empty one does not equal false. This check therefore
    // separates a refusal from no decision at all.
    EXPECT_EQ(kestova::HighContrastSetting("0"), false);
    // The text must match exactly: " 1" and "01" would both read as the number one, yet they
    // decide nothing.
    for (const char* other : {"", "yes", "true", " 1", "2", "01"})
        EXPECT_EQ(kestova::HighContrastSetting(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(StyleNotFound, MessageNamesTheTheme) {
    EXPECT_EQ(TStyleManager::StyleNotFoundMessage("Aqua Graphite"), "Style 'Aqua Graphite' not found");
    // A name with a QString::arg marker in it must come out as it went in, neither replaced nor
    // taken for a place to fill.
    EXPECT_EQ(TStyleManager::StyleNotFoundMessage("%1 50%"), "Style '%1 50%' not found");
    EXPECT_EQ(TStyleManager::StyleNotFoundMessage(""), "Style '' not found");
}

TEST(StyleNotFound, DialogShowsTheMessageWithACloseButton) {
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // TrySetStyle blocks in the dialog's own event loop, so the look at the box is queued
    // beforehand and runs inside that loop. The texts and buttons are copied out to locals,
    // because the checks run after the dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        buttons = box->standardButtons();
        icon = box->icon();
        // The click ends the dialog's loop. Without it the call below would not return.
        box->button(QMessageBox::Close)->click();
    });
    EXPECT_FALSE(TStyleManager::TrySetStyle("Nonexistent", true));
    EXPECT_EQ(text, "Style 'Nonexistent' not found");
    EXPECT_EQ(buttons, QMessageBox::Close);
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(StyleManagerTest, HeaderCaptionStaysReadable) {
    ASSERT_TRUE(TStyleManager::TrySetStyle("Cobalt XEMedia", false));
    QFrame panel;
    // The theme's sheet addresses this panel as #Panel1, so the name has to be set before
    // polishing matches the rules to the widget.
    panel.setObjectName("Panel1");
    panel.resize(300, 89);
    auto* caption = new QLabel(&panel);
    caption->setGeometry(100, 0, 100, 89);
    // The panel is never shown, and showing is what normally polishes a widget. Asking for it here
    // lets the theme reach both widgets before their palettes are read.
    panel.ensurePolished();
    caption->ensurePolished();
    const QImage picture = panel.grab().toImage();
    // All three spots lie at x = 20, left of the caption, which starts at x = 100, so they hit
    // bare background. They sample the top, middle and bottom of the 89 rows, as the fill need not
    // be the same all the way down.
    for (const QPoint& spot : {QPoint(20, 5), QPoint(20, 44), QPoint(20, 84)}) {
        const QColor fill = picture.pixelColor(spot);
        EXPECT_GE(Contrast(fill, caption->palette().color(QPalette::WindowText)), 4.5)
            << fill.name().toStdString();
        EXPECT_GE(Contrast(fill, panel.palette().color(QPalette::WindowText)), 4.5)
            << fill.name().toStdString();
    }
}

}  // namespace
