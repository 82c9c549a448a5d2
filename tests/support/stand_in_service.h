// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A management service that stands in for the local one, so no test sends a
// packet: the probe's exchange runs against it whole. It hands out the
// records a test gives it, can fail or throw at any one step, can hold its
// answer as a ping waits for its reply, and counts what the probe did,
// including the objects it has alive, so a test can see that the probe
// released every one.
//
// The window runs the exchange on its probe's worker thread. The counters
// can be read at any time; the texts the exchange saw (Server, Query, ...)
// once the probe has answered. Set up the answer before the probe starts.

#include "core/probe/wbem_interfaces.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace kestova::test {

class StandInService {
public:
    enum class Step {
        None,
        CreateLocator,
        ConnectServer,
        ExecQuery,
        NewEnum,
        EnumeratorLacksEnumVariant,  // the enumerator is no IEnumVARIANT
        Next,
        ElementLacksObject,  // the element is no ISWbemObject
        GetObjectText,
    };
    enum class Failure {
        ErrorCode,      // the step reports a failing HRESULT
        NullResult,     // the step reports success but hands out nothing
        StandardError,  // throws std::runtime_error
        Integer,        // throws an int
        Foreign,        // throws a type unrelated to std::exception
    };

    // A record as the local service renders it, with a response time of 3 ms.
    static QString Record(int responseTime = 3, int statusCode = 0);

    Step FailingStep = Step::None;
    Failure Kind = Failure::ErrorCode;
    // The objects of the query's result; empty: a result without objects.
    QStringList Objects{Record()};

    // From now on every query waits, as a ping does, for a Release() or
    // until `upTo` has passed, then answers as set up.
    void HoldAnswers(std::chrono::milliseconds upTo);
    // One held query answers: the one waiting now, or else the next.
    void Release();
    // No more holding; the queries waiting now answer.
    void AnswerAtOnce();

    // What the probe did.
    std::atomic<int> Alive = 0;    // objects not yet destroyed
    std::atomic<int> Created = 0;  // objects ever made
    std::atomic<int> Queries = 0;  // queries started, held ones included
    std::atomic<int> TextsRead = 0;
    std::atomic<int> ElementsHandedOut = 0;
    QString Server, NameSpace, Query, Language;

    SWbemLocatorFactory Factory();

    // Fails, throws or returns S_OK for `step`, as set up.
    HRESULT Enter(Step step);
    // The query's wait while answers are held.
    void WaitWhileHeld();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::optional<std::chrono::milliseconds> hold_;
    int releases_ = 0;  // not yet taken by a query
};

}  // namespace kestova::test
