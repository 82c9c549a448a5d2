#pragma once
// The window under test: built over a temporary base folder (the executable
// "lies" at <folder>/kestova), a fake clock and the stand-in management
// service, with the error box recording its texts instead of opening.

#include "core/day_log.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stand_in_service.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/notes_field.h"
#include "ui/tray_icon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace kestova::test {

class Form2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previousPresenter = SetErrorBoxPresenter([this](const QString& text) { errorBoxes << text; });
        // The offscreen platform has no tray; the window gets one unless a
        // test takes it away.
        previousTrayProbe = TTrayIcon::SetAvailabilityProbe([this] { return trayAvailable; });
        previousRestartGrace = TTrayIcon::RestartGraceMs();
        TTrayIcon::SetRestartGraceMs(kRestartGraceMs);
    }

    void TearDown() override {
        form.reset();
        SetErrorBoxPresenter(previousPresenter);
        TTrayIcon::SetAvailabilityProbe(previousTrayProbe);
        TTrayIcon::SetRestartGraceMs(previousRestartGrace);
    }

    // The tray comes or goes, and the icon is told so as a tray host tells it.
    void SetTrayAvailable(bool available) {
        trayAvailable = available;
        if (form) form->TrayIcon1->CheckAvailability();
    }

    // Built on first use, so a test can lay out files before the window loads them.
    TForm2& Form() {
        if (!form) {
            form = std::make_unique<TForm2>(TForm2::Environment{ExecutablePath(), &clock, service.Factory()});
        }
        return *form;
    }

    // The window as a normal start leaves it: shown once, then in the tray.
    TForm2& Started() {
        TForm2& window = Form();
        window.show();
        Settle();
        return window;
    }

    // Shows the window and waits until it is the active one, for shortcuts.
    TForm2& ShownAndActive() {
        TForm2& window = Started();
        window.ActionRestaurar->trigger();
        Settle();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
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

    QString Base() const { return folder.path(); }
    QString ExecutablePath() const { return Base() + QStringLiteral("/kestova"); }
    QString LogFolder() const { return Base() + QStringLiteral("/LOG"); }
    QString NotesPath() const { return Base() + QStringLiteral("/kestova.todo"); }
    // The log of the fixture clock's day, and the line a cycle logs now.
    QString TodayLog() const { return LogFolder() + QStringLiteral("/20131014.log"); }
    QByteArray LogLine(int32_t responseTime) const {
        return kestova::RenderLogLine(clock.Now(), responseTime, kestova::SeparatorsOf(QLocale::system()))
                   .toLocal8Bit() +
               "\r\n";
    }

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

    QStringList TraceLines() const;

    QTemporaryDir folder;
    FakeClock clock;
    StandInService service;
    QStringList errorBoxes;
    std::unique_ptr<TForm2> form;
    ErrorBoxPresenter previousPresenter;
    bool trayAvailable = true;
    TTrayIcon::AvailabilityProbe previousTrayProbe;
    // A tray host's restart, shortened.
    static constexpr int kRestartGraceMs = 400;
    int previousRestartGrace = 0;
};

}  // namespace kestova::test

#include <QPlainTextEdit>

inline QStringList kestova::test::Form2Test::TraceLines() const {
    return form->Memo1->toPlainText().split(QLatin1Char('\n'));
}
