// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe cycle with the stand-in service, and the interval field's hold
// on the probe timer. The cycles with a probe still pending are in
// form2_probe_pending_test.cpp.

#include "core/log/day_log.h"
#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "tests/support/cycle_end.h"
#include "tests/support/window_fixture.h"
#include "ui/page_control.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace kestova::test {
namespace {

class Form2ProbeCycleTest : public Form2Test {
protected:
    // Types into the interval field as a user would: select all, then the text.
    void TypeInterval(const QString& text) {
        TSpinEdit* field = form->edtIntervalo;
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    void LeaveInterval() { form->edtHost->setFocus(); }
    // A click on "Ping Test", and the cycle to its end.
    void PingTest() {
        form->Button1->click();
        WaitForCycleEnd(*form);
    }
};

TEST_F(Form2ProbeCycleTest, ACycleTracesHostResponseTimeAndStatusAndLogsTheResponseTime) {
    TForm2& form = Started();
    form.edtHost->setText(QStringLiteral("10.0.0.7"));
    PingTest();
    EXPECT_EQ(TraceLines(), (QStringList{"Memo1", "Host: 10.0.0.7", "  RespTime: 3", "  StatusCode: 0"}));
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("10.0.0.7")));
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));
    EXPECT_EQ(form.FName(), TodayLog());
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2ProbeCycleTest, AServiceWithoutARecordTracesAndLogsMinusOne) {
    // A result without objects, and a service that cannot be reached.
    for (const bool reachable : {true, false}) {
        form.reset();
        QDir(LogFolder()).removeRecursively();
        service.Objects.clear();
        if (!reachable) service.FailingStep = StandInService::Step::ConnectServer;
        Started();
        PingTest();
        EXPECT_EQ(TraceLines(),
                  (QStringList{"Memo1", "Host: 192.168.1.1", "  RespTime: -1", "  StatusCode: -1"}));
        EXPECT_EQ(ReadBytes(TodayLog()), LogLine(-1));
    }
}

TEST_F(Form2ProbeCycleTest, AnUnwritableLogEndsTheCycleQuietlyAndTheNextCycleIsNormal) {
    // A regular file where the log folder should be.
    WriteBytes(LogFolder(), "not a folder");
    TForm2& form = Started();
    PingTest();
    const QStringList lines = TraceLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{"Memo1", "Host: 192.168.1.1", "  RespTime: 3", "  StatusCode: 0"}));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^EF(Create|Open)Error:Cannot (create|open) file \".*\"\\. .+$"))
            .match(lines[4])
            .hasMatch())
        << lines[4].toStdString();
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_TRUE(form.Timer1->Enabled());

    QFile::remove(LogFolder());
    PingTest();
    EXPECT_EQ(TraceLines().size(), 8);
    EXPECT_EQ(TraceLines().last(), "  StatusCode: 0");
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));
}

TEST_F(Form2ProbeCycleTest, ATickAndPingTestRunTheSameCycle) {
    TForm2& form = Started();
    PingTest();
    const QStringList afterClick = TraceLines();
    form.edtIntervalo->SetValue(1);  // a tick within a second
    ASSERT_TRUE(WaitFor([&] { return service.Queries == 2 && !form.ProbePending(); }, 3000));
    const QStringList afterTick = TraceLines();
    ASSERT_EQ(afterTick.size(), 7);
    EXPECT_EQ(afterTick.mid(4), afterClick.mid(1));
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3) + LogLine(3));
}

TEST_F(Form2ProbeCycleTest, TheTraceKeepsTheLinesOfTheLastThousandCycles) {
    // Failing cycles write four lines each and touch no disk.
    WriteBytes(LogFolder(), "not a folder");
    TForm2& form = Started();
    for (int cycle = 0; cycle < TForm2::kTraceCycles + 1; ++cycle) {
        form.edtHost->setText(QString::number(cycle));
        PingTest();
    }
    const QStringList lines = TraceLines();
    ASSERT_EQ(lines.size(), TForm2::kTraceLineLimit);
    // The oldest cycle and the "Memo1" line are gone; the last cycle is whole.
    EXPECT_EQ(lines.first(), "Host: 1");
    EXPECT_EQ(lines[lines.size() - 4], QStringLiteral("Host: %1").arg(TForm2::kTraceCycles));
    EXPECT_TRUE(lines.last().startsWith('E'));
}

TEST_F(Form2ProbeCycleTest, TheIntervalFieldSetsThePeriod) {
    TForm2& form = ShownAndActive();
    EXPECT_EQ(form.Timer1->Interval(), 60000u);
    form.PageControl1->SetActivePageIndex(1);
    form.edtIntervalo->setFocus();

    struct Step {
        QString Typed;
        uint32_t WhileTyped;
        QString Left;  // the text once the field is left
        uint32_t AfterLeaving;
    };
    const Step steps[] = {
        {"120", 120000, "120", 120000},
        {"", 1000, "", 1000},
        {"0", 0, "1", 1000},
        {"5000", 5000000, "3600", 3600000},
        // Only while the field has the focus: no period below zero, and the
        // longest period the timer holds for one that does not fit.
        {"-5", 0, "1", 1000},
        {"9999999", 4294967295u, "3600", 3600000},
    };
    for (const Step& step : steps) {
        form.edtIntervalo->setFocus();
        TypeInterval(step.Typed);
        ASSERT_EQ(form.edtIntervalo->Text(), step.Typed);
        EXPECT_EQ(form.Timer1->Interval(), step.WhileTyped) << step.Typed.toStdString();
        EXPECT_TRUE(form.Timer1->Enabled());
        EXPECT_EQ(form.Timer1->IsArmed(), step.WhileTyped != 0) << step.Typed.toStdString();
        LeaveInterval();
        EXPECT_EQ(form.edtIntervalo->Text(), step.Left) << step.Typed.toStdString();
        EXPECT_EQ(form.Timer1->Interval(), step.AfterLeaving) << step.Typed.toStdString();
    }
}

TEST_F(Form2ProbeCycleTest, EveryChangeOfTheIntervalRestartsAFullPeriod) {
    TForm2& form = ShownAndActive();
    QTest::qWait(300);
    ASSERT_LT(form.Timer1->RemainingTime(), 59800);
    form.edtIntervalo->SetValue(120);
    EXPECT_GT(form.Timer1->RemainingTime(), 119800);
    QTest::qWait(300);
    // The same value again is still a change of the field's text.
    form.edtIntervalo->SetText(QStringLiteral("0120"));
    EXPECT_GT(form.Timer1->RemainingTime(), 119800);
    // The retry field plays no part.
    QTest::qWait(300);
    form.edtReintentos->SetValue(25);
    EXPECT_LT(form.Timer1->RemainingTime(), 119800);
}

}  // namespace
}  // namespace kestova::test
