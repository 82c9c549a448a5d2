// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window under test, for every test that needs one: built over a base
// folder the test chooses (the executable "lies" at <base>/kestova), with a
// fake clock and the stand-in management service, and the error box
// recording its texts instead of opening. Form2Test gives it a temporary
// folder as a GoogleTest fixture; a test that needs another base (a small
// tmpfs, a read-only mount) makes a TestWindow over it.

#include "core/log/day_log.h"
#include "core/text/regional_separators.h"
#include "tests/support/cycle_end.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stand_in_service.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/notes_field.h"
#include "ui/trace_memo.h"
#include "ui/tray_icon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace kestova::test {

class TestWindow {
public:
    explicit TestWindow(const QString& base) : base_(base) {
        previousPresenter_ = SetErrorBoxPresenter([this](const QString& text) { errorBoxes << text; });
    }
    ~TestWindow() {
        form.reset();
        SetErrorBoxPresenter(previousPresenter_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Built on first use, so a test can lay out files before the window loads them.
    TForm2& Form() {
        if (!form) {
            form = std::make_unique<TForm2>(TForm2::Environment{ExecutablePath(), &clock, service.Factory()});
        }
        return *form;
    }

    // The window as a normal start leaves it: shown once, then in the tray.
    // Later calls return it as it stands.
    TForm2& Started() {
        TForm2& window = Form();
        if (started_ != &window) {
            window.show();
            Settle();
            started_ = &window;
        }
        return window;
    }

    // Shows the window and waits until it is the active one, for shortcuts.
    TForm2& ShownAndActive() {
        TForm2& window = Started();
        window.ActionRestaurar->trigger();
        Settle();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // One probe cycle of the started window, as a tick of the probe timer
    // runs it, to its end.
    void Cycle() {
        Started().Timer1Timer(nullptr);
        WaitForCycleEnd(*form);
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Processes events until the condition holds or the time is up.
    template <class Condition>
    static bool WaitFor(Condition condition, int milliseconds = 2000) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition()) {
            if (elapsed.elapsed() > milliseconds) return false;
            QTest::qWait(10);
        }
        return true;
    }

    QString Base() const { return base_; }
    QString ExecutablePath() const { return Base() + QStringLiteral("/kestova"); }
    QString LogFolder() const { return Base() + QStringLiteral("/LOG"); }
    QString LogFile(const QDate& day) const {
        return LogFolder() + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".log");
    }
    QString NotesPath() const { return Base() + QStringLiteral("/kestova.todo"); }
    // The log of the fixture clock's first day, and the line a cycle logs now.
    QString TodayLog() const { return LogFolder() + QStringLiteral("/20131014.log"); }
    QByteArray LogLine(int32_t responseTime) const {
        return kestova::RenderLogLine(clock.Now(), responseTime, kestova::SeparatorsOf(QLocale::system()))
                   .toLocal8Bit() +
               "\r\n";
    }
    // The line a cycle at that time writes with the stand-in's 3 ms, spelled
    // out here rather than rendered by the code under test.
    static QByteArray LineAt(const QDateTime& time) {
        const RegionalSeparators separators = SeparatorsOf(QLocale::system());
        return time
            .toString(
                QStringLiteral("yyyy'%1'MM'%1'dd HH'%2'mm'%2'ss 3\r\n").arg(separators.Date, separators.Time))
            .toLatin1();
    }

    // The file's bytes, or "<missing>" when it cannot be read.
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
        return file.readAll();
    }

    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QStringList TraceLines() { return Form().Memo1->PlainText().split(QLatin1Char('\n')); }
    QString LastTraceLine() { return TraceLines().last(); }
    int TraceLineCount() { return Form().Memo1->LineCount(); }

    FakeClock clock;
    StandInService service;
    QStringList errorBoxes;
    std::unique_ptr<TForm2> form;

private:
    QString base_;
    ErrorBoxPresenter previousPresenter_;
    // The window Started() has shown; it clears itself when that window goes.
    QPointer<TForm2> started_;
};

namespace window_fixture {
// Holds the folder, so that it is made before the window over it and removed after.
struct TemporaryBase {
    QTemporaryDir folder;
};
}  // namespace window_fixture

// The window over a temporary folder, as a GoogleTest fixture.
class Form2Test : public ::testing::Test, protected window_fixture::TemporaryBase, public TestWindow {
protected:
    Form2Test() : TestWindow(folder.path()) {}

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The offscreen platform has no tray; the window gets one unless a
        // test takes it away.
        previousTrayProbe = TTrayIcon::SetAvailabilityProbe([this] { return trayAvailable; });
        previousRestartGrace = TTrayIcon::RestartGraceMs();
        TTrayIcon::SetRestartGraceMs(kRestartGraceMs);
    }

    void TearDown() override {
        form.reset();
        TTrayIcon::SetAvailabilityProbe(previousTrayProbe);
        TTrayIcon::SetRestartGraceMs(previousRestartGrace);
    }

    // Runs the application's loop as the program does, until its end or a
    // bound well beyond what any case needs (then the loop's code is 99).
    static int RunUntilTheEnd() {
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        bound.start(5000);
        return QApplication::exec();
    }

    // The tray comes or goes, and the icon is told so as a tray host tells it.
    void SetTrayAvailable(bool available) {
        trayAvailable = available;
        if (form) form->TrayIcon1->CheckAvailability();
    }

    bool trayAvailable = true;
    TTrayIcon::AvailabilityProbe previousTrayProbe;
    // A tray host's restart, shortened.
    static constexpr int kRestartGraceMs = 400;
    int previousRestartGrace = 0;
};

}  // namespace kestova::test
