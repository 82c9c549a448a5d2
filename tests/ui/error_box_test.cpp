// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/error_box.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace kestova {
namespace {

struct FullStopCase {
    const char16_t* message;
    const char16_t* shown;
};

// A full stop is added exactly when the last character's code is above that
// of "." (46): letters and digits get one, "." itself and ")" (41) do not.
TEST(ErrorBoxTextTest, AddsAFullStopAfterCharactersAboveTheFullStop) {
    const FullStopCase cases[] = {
        {u"Stream write error", u"Stream write error."},
        {u"JPEG error #42", u"JPEG error #42."},
        {u"Ends with a dot.", u"Ends with a dot."},
        {u"Ends with a bracket)", u"Ends with a bracket)"},
        {u"Ends with a comma,", u"Ends with a comma,"},   // 44
        {u"Ends with a dash-", u"Ends with a dash-"},     // 45
        {u"Ends with a slash/", u"Ends with a slash/."},  // 47, the first code above
        {u"Ends with a colon:", u"Ends with a colon:."},
        {u"Ends with a blank ", u"Ends with a blank "},
        {u"Ends in a quote\"", u"Ends in a quote\""},  // 34
        {u"Acabó en ñ", u"Acabó en ñ."},
        {u"", u""},
    };
    for (const FullStopCase& c : cases) {
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(ErrorBoxText(message), QString::fromUtf16(c.shown)) << message.toStdString();
    }
}

class ErrorBoxPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetErrorBoxPresenter([this](const QString& text) { shown_ << text; });
    }
    void TearDown() override { SetErrorBoxPresenter(previous_); }

    QStringList shown_;
    ErrorBoxPresenter previous_;
};

TEST_F(ErrorBoxPresenterTest, GuardedShowsEachKindOfErrorOnceWithItsFullStop) {
    Guarded([] { throw EWriteError(); });
    Guarded([] { throw std::runtime_error("plain failure"); });
    Guarded([] { throw 7; });
    Guarded([] {});
    EXPECT_EQ(shown_, (QStringList{"Stream write error.", "plain failure.", "Unknown error."}));
}

TEST_F(ErrorBoxPresenterTest, SettingAPresenterReturnsTheOneItReplaces) {
    QStringList other;
    ErrorBoxPresenter mine = SetErrorBoxPresenter([&other](const QString& text) { other << text; });
    ShowErrorBox("to the second");
    SetErrorBoxPresenter(mine);
    ShowErrorBox("to the first");
    EXPECT_EQ(other, QStringList{"to the second."});
    EXPECT_EQ(shown_, QStringList{"to the first."});
}

// The real box: caption, icon, button, and a nested loop in which timers run.
TEST(ErrorBoxTest, RealBoxIsACriticalMessageWithOkAndKeepsTimersRunning) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    int ticksWhileOpen = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || ticks < 3) return;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        ticksWhileOpen = ticks;
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);

    ShowErrorBox("Stream write error");
    EXPECT_EQ(caption, "Kestova");
    EXPECT_EQ(text, "Stream write error.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_GE(ticksWhileOpen, 3);
}

// The box belongs to the window, whether the window is shown or hidden: it is
// transient for it, so it has no task-bar button of its own.
TEST(ErrorBoxTest, RealBoxBelongsToTheWindowShownOrHidden) {
    QWidget window;
    window.resize(300, 200);
    window.winId();
    SetErrorBoxOwner(&window);
    for (const bool shown : {false, true}) {
        window.setVisible(shown);
        QWidget* parent = nullptr;
        const QWindow* transientParent = nullptr;
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            parent = box->parentWidget();
            transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            box->button(QMessageBox::Ok)->click();
        });
        ShowErrorBox("Stream write error");
        EXPECT_EQ(parent, &window) << "shown: " << shown;
        EXPECT_EQ(transientParent, window.windowHandle()) << "shown: " << shown;
    }
    SetErrorBoxOwner(nullptr);
}

// A window that goes while its box is open takes the box with it; the box's
// own end must not free it a second time.
TEST(ErrorBoxTest, AWindowDestroyedWhileItsBoxIsOpenTakesTheBoxAlong) {
    auto* window = new QWidget;
    SetErrorBoxOwner(window);
    QTimer::singleShot(20, [window] {
        if (QApplication::activeModalWidget()) delete window;
    });
    ShowErrorBox("Stream write error");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    SetErrorBoxOwner(nullptr);
}

}  // namespace
}  // namespace kestova
