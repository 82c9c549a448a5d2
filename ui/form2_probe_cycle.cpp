// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe cycle: the timer's tick and the hidden "Ping Test" button ping
// the host once, trace the outcome into the hidden memo and log the
// response time. The interval field sets the timer's period.

#include "core/errors.h"
#include "core/log/day_log.h"
#include "core/probe/probe_runner.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/trace_memo.h"

#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>
#include <limits>

// The timer's period for an interval in seconds. The field clamps into
// 1..3600 only when it is left, so while it has the focus it can hold any
// integer: a negative one has no period and leaves the timer idle, as 0
// does; one whose period does not fit the timer's 32-bit millisecond count
// gets the longest period the timer holds.
uint32_t TForm2::IntervalPeriod(int seconds) {
    if (seconds <= 0) return 0;
    constexpr uint32_t kLongest = std::numeric_limits<uint32_t>::max();
    if (static_cast<uint64_t>(seconds) * 1000 > kLongest) return kLongest;
    return static_cast<uint32_t>(seconds) * 1000;
}

void TForm2::Timer1Timer(QObject* /*Sender*/) {
    // Ticks that fall due while the cycle is pending (its probe, or its
    // append waiting for the lock) are kept as one: that cycle runs as soon
    // as the line is written or given up.
    if (CyclePending()) {
        tickDue_ = true;
        return;
    }
    Button1Click(nullptr);
}

void TForm2::Button1Click(QObject* /*Sender*/) {
    // One cycle at a time: while one is pending, a click starts none, so
    // lines stay in the order of their cycles.
    if (CyclePending()) return;
    // The cycle's first half reads the host; the probe then waits for the
    // service on its own thread, and the window's thread goes on serving
    // ticks, input, menus and error boxes. The second half runs when the
    // answer comes, in whichever of those loops the thread is then.
    const QString host = edtHost->text();
    QueryPingStatus(host, [this, host](const kestova::ProbeResult& result) {
        kestova::Guarded([&] { TraceAndLog(host, result); });
        // An append that waits for the lock ends the cycle later.
        if (!CyclePending()) CycleEnded();
    });
}

void TForm2::CycleEnded() {
    if (!tickDue_) return;
    tickDue_ = false;
    // The tick kept meanwhile; a timer stopped since (the exit sequence)
    // owes none.
    if (Timer1->IsArmed()) kestova::Guarded([this] { Timer1Timer(Timer1); });
}

void TForm2::TraceAndLog(const QString& host, const kestova::ProbeResult& result) {
    // The host that was probed, whatever the field holds by now.
    Trace(QStringLiteral("Host: ") + host);
    Trace(QStringLiteral("  RespTime: ") + QString::number(result.ResponseTime));
    Trace(QStringLiteral("  StatusCode: ") + QString::number(result.StatusCode));
    StartLogEntry(result.ResponseTime);
}

void TForm2::StartLogEntry(int32_t responseTime) {
    // Another writer's lock is tried again every few milliseconds from the
    // event loop, so the window, the tray menu and Esc stay live meanwhile;
    // each try reads the clock afresh, and the line that is written bears
    // the time of its try and goes into that time's file.
    logRetry_.Start([this, responseTime](
                        kestova::WhenLocked whenLocked) { return TryLogEntry(responseTime, whenLocked); },
                    [this] { CycleEnded(); });
}

kestova::AppendOutcome TForm2::TryLogEntry(int32_t responseTime, kestova::WhenLocked whenLocked) {
    // The tries after the first run from the event loop, where no exception
    // may travel: every error ends here.
    kestova::AppendOutcome outcome = kestova::AppendOutcome::Written;
    kestova::Guarded([&] {
        try {
            outcome = AppendLogEntry(responseTime, whenLocked);
        } catch (const kestova::Exception& error) {
            // A failed step ends the cycle quietly: the user sees nothing, the
            // memo keeps the kind and message, the next tick runs as usual.
            Trace(QString::fromLatin1(error.ClassName()) + QLatin1Char(':') + error.Message());
            // A deleted files' folder is said once, on standard error: every
            // later cycle fails the same way, and nothing is made under the
            // folder's old name, where another copy may keep files of its own.
            if (!folderGoneSaid_ && kestova::HeldFolderDeleted(Files())) {
                folderGoneSaid_ = true;
                std::fprintf(stderr, "kestova: the files' folder %s was deleted; nothing more is written\n",
                             qPrintable(executableFolder_));
            }
        }
    });
    return outcome;
}

void TForm2::SettleLogEntry() {
    logRetry_.Conclude();
}

void TForm2::edtIntervaloChange(QObject* /*Sender*/) {
    // Off and on again, so even the same value restarts a full period.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(IntervalPeriod(edtIntervalo->Value()));
    Timer1->SetEnabled(true);
}

void TForm2::QueryPingStatus(const QString& host, std::function<void(const kestova::ProbeResult&)> answered) {
    probe_->Start(host, std::move(answered));
}

bool TForm2::ProbePending() const {
    return probe_->Pending();
}

bool TForm2::CyclePending() const {
    return probe_->Pending() || logRetry_.Pending();
}

kestova::AppendOutcome TForm2::AppendLogEntry(int32_t responseTime, kestova::WhenLocked whenLocked) {
    kestova::DayLogContext context;
    context.ExecutableFolder = executableFolder_;
    context.Folder = folder_;
    context.Clock = environment_.Clock;
    context.Separators = [this] { return separators_; };
    context.Last = &lastAppend_;
    return kestova::AppendLogEntry(context, responseTime, dirName, fName, whenLocked);
}

void TForm2::Trace(const QString& line) {
    // The memo keeps kTraceLineLimit lines; the oldest go first.
    Memo1->AppendLine(line);
}

QString TForm2::ExecutableFolder() const {
    return executableFolder_;
}

kestova::FolderPlace TForm2::Files() const {
    if (folder_ < 0) return {};
    return {folder_, executableFolder_};
}
