// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The theme's colours as they are drawn: text at 4.5:1 at least on its
// ground, focus marks at 3:1 at least against the same place unfocused
// (the contrast the accessibility guidelines ask, WCAG 1.4.3 and 1.4.11).

#include "platform/style/style_manager.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "tests/support/contrast_ratio.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using kestova::test::Contrast;

class ThemeContrastTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TStyleManager::TrySetStyle(QStringLiteral("Cobalt XEMedia"), false));
        auto* layout = new QVBoxLayout(&window_);
        calendar_ = new TMonthCalendar;
        calendar_->setFixedSize(225, 143);
        button_ = new QPushButton(QStringLiteral("&Configuración"));
        button_->setFixedSize(107, 25);
        field_ = new QLineEdit(QStringLiteral("127.0.0.1"));
        field_->setFixedSize(121, 21);
        spin_ = new TSpinEdit;
        spin_->setFixedSize(93, 22);
        layout->addWidget(calendar_);
        layout->addWidget(button_);
        layout->addWidget(field_);
        layout->addWidget(spin_);
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // The pixel at spot of the control, drawn unfocused and focused.
    std::pair<QColor, QColor> FocusChange(QWidget* control, QPoint spot) {
        calendar_->setFocus();
        QTest::qWait(20);
        const QColor before = control->grab().toImage().pixelColor(spot);
        control->setFocus();
        QTest::qWait(20);
        return {before, control->grab().toImage().pixelColor(spot)};
    }

    QWidget window_;
    TMonthCalendar* calendar_ = nullptr;
    QPushButton* button_ = nullptr;
    QLineEdit* field_ = nullptr;
    TSpinEdit* spin_ = nullptr;
};

// Buttons, text fields and spin fields: the middle of the top and of the
// left edge, where the frame runs.
TEST_F(ThemeContrastTest, FocusRingsStandOutFromTheFrame) {
    for (QWidget* control : std::initializer_list<QWidget*>{button_, field_, spin_}) {
        for (const QPoint& spot : {QPoint(control->width() / 2, 1), QPoint(1, control->height() / 2)}) {
            SCOPED_TRACE(control->metaObject()->className());
            const auto [before, after] = FocusChange(control, spot);
            EXPECT_GE(Contrast(before, after), 3.0)
                << before.name().toStdString() << " " << after.name().toStdString();
        }
    }
}

TEST_F(ThemeContrastTest, CalendarTextReadsOnItsGround) {
    QAbstractItemView* grid = qobject_cast<QAbstractItemView*>(calendar_->DayGrid());
    ASSERT_NE(grid, nullptr);
    const QPalette colours = grid->palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor header = colours.color(QPalette::AlternateBase);
    const QColor weekend = calendar_->weekdayTextFormat(Qt::Sunday).foreground().color();
    EXPECT_GE(Contrast(weekend, base), 4.5);
    EXPECT_GE(Contrast(weekend, header), 4.5);
    EXPECT_GE(Contrast(colours.color(QPalette::Disabled, QPalette::Text), base), 4.5);
    EXPECT_GE(Contrast(colours.color(QPalette::Text), base), 4.5);
    EXPECT_GE(Contrast(colours.color(QPalette::Text), header), 4.5);

    // The selected day's fill, as drawn, under its white text.
    calendar_->SetDate(QDate(2013, 10, 16));
    grid->setFocus();
    QTest::qWait(20);
    const QRect cell = grid->visualRect(grid->currentIndex());
    const QImage picture = grid->viewport()->grab(cell).toImage();
    const QColor text = colours.color(QPalette::HighlightedText);
    for (const QPoint& spot : {QPoint(4, cell.height() / 2), QPoint(cell.width() - 5, cell.height() / 2)}) {
        const QColor fill = picture.pixelColor(spot);
        EXPECT_GE(Contrast(text, fill), 4.5) << fill.name().toStdString();
        // The focus ring, in the text's colour, against the fill it replaces.
        EXPECT_EQ(picture.pixelColor(spot.x(), 0), text);
    }
}

}  // namespace
