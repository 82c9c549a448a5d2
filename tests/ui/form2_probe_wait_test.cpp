// The window while a probe waits for the management service: the service
// waits as the local one does, in a nested event loop, and the window goes on
// serving its user; the cycle keeps its order and runs once at a time.

#include "core/day_log.h"
#include "core/ping_text.h"
#include "platform/wbem/nested_wait.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "tests/support/window_fixture.h"

#include <unistd.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>

namespace kestova::test {
namespace {

using namespace std::chrono_literals;

// A wait of the service's kind that nothing answers: the full time passes.
void WaitAsTheServiceDoes(std::chrono::milliseconds time) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    wbem::WaitReadable(pipe[0], wbem::WaitClock::now() + time, [] { return false; });
    ::close(pipe[0]);
    ::close(pipe[1]);
}

using Form2ProbeWaitTest = Form2Test;

TEST_F(Form2ProbeWaitTest, WhileTheProbeWaitsTheWindowServesItsUserAndNoSecondCycleStarts) {
    TForm2& form = ShownAndActive();
    form.edtHost->setText(QStringLiteral("10.0.0.7"));
    form.edtIntervalo->SetValue(1);  // a tick falls due one second into the wait
    service.DuringQuery = [] { WaitAsTheServiceDoes(1500ms); };

    bool hiddenDuringWait = false;
    int queriesDuringWait = 0;
    QTimer::singleShot(200, &form, [&] {
        form.edtHost->setFocus();
        QTest::keyClick(form.edtHost, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.edtHost, QStringLiteral("10.0.0.8"));
    });
    QTimer::singleShot(300, &form, [&] { form.Button1->click(); });  // "Ping Test" meanwhile
    QTimer::singleShot(400, &form, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        hiddenDuringWait = !form.isVisible();
    });
    QTimer::singleShot(1400, &form, [&] { queriesDuringWait = service.Queries; });
    QElapsedTimer cycle;
    cycle.start();
    form.Button1->click();

    EXPECT_GE(cycle.elapsed(), 1500);
    EXPECT_TRUE(hiddenDuringWait);
    EXPECT_EQ(queriesDuringWait, 1);
    // The probe asked for the host as it was; the trace reads the field again.
    EXPECT_EQ(service.LastQuery, BuildPingQuery(QStringLiteral("10.0.0.7")));
    EXPECT_EQ(TraceLines(), (QStringList{"Memo1", "Host: 10.0.0.8", "  RespTime: 3", "  StatusCode: 0"}));
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));

    // The skipped tick is not made up for: the next cycle comes with the
    // next tick.
    service.DuringQuery = nullptr;
    EXPECT_EQ(service.Queries, 1);
    EXPECT_TRUE(WaitFor([&] { return service.Queries == 2; }, 1500));
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3) + LogLine(3));
}

TEST_F(Form2ProbeWaitTest, CloseWhileTheProbeWaitsSavesAtOnceAndEndsOnceTheCycleHasLogged) {
    QDir().mkpath(LogFolder());
    TForm2& form = Started();
    form.SetNotesText(QStringLiteral("nota"));
    QByteArray notesWhenTheWaitEnded, logWhenTheWaitEnded = "?", logAtTheEnd = "?";
    service.DuringQuery = [&] {
        WaitAsTheServiceDoes(900ms);
        notesWhenTheWaitEnded = ReadBytes(NotesPath());
        logWhenTheWaitEnded = ReadBytes(TodayLog());
    };
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form,
                     [&] { logAtTheEnd = ReadBytes(TodayLog()); });

    QTimer::singleShot(0, &form, [&] { form.Button1->click(); });
    QTimer::singleShot(300, &form, [&] { form.Close1->trigger(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    QElapsedTimer end;
    end.start();
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_LT(end.elapsed(), 2000);

    // The exit sequence ran at once: picture and notes were written while the
    // probe still waited, and no log line yet.
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_EQ(notesWhenTheWaitEnded, "nota");
    EXPECT_EQ(logWhenTheWaitEnded, "<missing>");
    EXPECT_TRUE(ReadBytes(LogFolder() + QStringLiteral("/20131014.jpg")).startsWith("\xFF\xD8"));
    // The waiting cycle ended whole before the program did, and no other ran.
    EXPECT_EQ(TraceLines(), (QStringList{"Memo1", "Host: 192.168.1.1", "  RespTime: 3", "  StatusCode: 0"}));
    EXPECT_EQ(logAtTheEnd, LogLine(3));
    EXPECT_EQ(service.Queries, 1);
}

}  // namespace
}  // namespace kestova::test
