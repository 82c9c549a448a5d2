// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe on its worker thread: the answer comes back to the caller's
// thread through its event loop, which never stands still meanwhile; an
// abandoned answer goes to no one; the end waits for the exchange.

#include "core/probe/probe_runner.h"
#include "core/probe/ping_text.h"
#include "tests/support/event_loop_stall.h"
#include "tests/support/loop_until.h"
#include "tests/support/stand_in_service.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <optional>

namespace kestova {
namespace {

using namespace std::chrono_literals;
using test::StandInService;

using test::LoopUntil;

TEST(ProbeRunner, AnswersOnTheCallersThreadWhileItsLoopKeepsRunning) {
    StandInService service;
    service.Objects = {StandInService::Record(17, 0)};
    service.HoldAnswers(300ms);
    QThread* exchangeThread = nullptr;
    const SWbemLocatorFactory service_ = service.Factory();
    ProbeRunner runner([&](std::unique_ptr<ISWbemLocator>& locator) {
        exchangeThread = QThread::currentThread();
        return service_(locator);
    });

    std::optional<ProbeResult> answer;
    QThread* answerThread = nullptr;
    bool pendingWhenAnswered = true;
    const qint64 stall = test::LongestStallMs([&] {
        runner.Start(QStringLiteral("host\"1"), [&](const ProbeResult& result) {
            answer = result;
            answerThread = QThread::currentThread();
            pendingWhenAnswered = runner.Pending();
        });
        EXPECT_TRUE(runner.Pending());
        EXPECT_TRUE(LoopUntil([&] { return answer.has_value(); }));
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (ProbeResult{17, 0}));
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("host\"1")));
    EXPECT_NE(exchangeThread, QThread::currentThread());
    EXPECT_EQ(answerThread, QThread::currentThread());
    EXPECT_FALSE(pendingWhenAnswered);
    EXPECT_FALSE(runner.Pending());
    EXPECT_LT(stall, 100);  // the 300 ms of the exchange went by elsewhere
    EXPECT_EQ(service.Alive, 0);
}

TEST(ProbeRunner, OneProbeAtATimeAndTheNextAfterTheAnswer) {
    StandInService service;
    service.HoldAnswers(5s);
    ProbeRunner runner(service.Factory());
    int answers = 0;
    runner.Start(QStringLiteral("a"), [&](const ProbeResult&) { ++answers; });
    runner.Start(QStringLiteral("b"), [&](const ProbeResult&) { answers += 100; });
    service.Release();
    ASSERT_TRUE(LoopUntil([&] { return answers > 0; }));
    EXPECT_EQ(service.Queries, 1);
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("a")));
    // The answer may start the next probe at once.
    service.AnswerAtOnce();
    runner.Start(QStringLiteral("c"), [&](const ProbeResult&) {
        ++answers;
        runner.Start(QStringLiteral("d"), [&](const ProbeResult&) { ++answers; });
    });
    ASSERT_TRUE(LoopUntil([&] { return answers == 3; }));
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("d")));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 3);
}

TEST(ProbeRunner, AnAbandonedAnswerGoesToNoOneAndTheEndWaitsForTheExchange) {
    StandInService service;
    service.HoldAnswers(400ms);
    int answers = 0;
    {
        ProbeRunner runner(service.Factory());
        runner.Start(QStringLiteral("a"), [&](const ProbeResult&) { ++answers; });
        runner.Abandon();
        // Still pending until the exchange is over: no second probe meanwhile.
        EXPECT_TRUE(runner.Pending());
        ASSERT_TRUE(LoopUntil([&] { return !runner.Pending(); }));
        EXPECT_EQ(answers, 0);

        // The end while a probe is under way waits for it and drops its answer.
        runner.Start(QStringLiteral("b"), [&](const ProbeResult&) { ++answers; });
        ASSERT_TRUE(LoopUntil([&] { return service.Queries == 2; }));
    }
    EXPECT_EQ(service.Alive, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace kestova
