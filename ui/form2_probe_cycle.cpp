// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe cycle: the timer's tick and the hidden "Ping Test" button ping
// the host once, trace the outcome into the hidden memo and log the
// response time. The interval field sets the timer's period. The cycle's
// state and its order are kestova::ProbeCycle's; the window gives it the
// host field, the memo, its files and its error box.

#include "core/cycle/probe_cycle.h"
#include "core/errors.h"
#include "core/log/day_log.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/trace_memo.h"

#include <QLineEdit>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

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
    // A tick while the cycle is pending is kept for its end.
    cycle_->Tick();
}

void TForm2::Button1Click(QObject* /*Sender*/) {
    // The cycle's first half reads the host; a click while a cycle is
    // pending starts none.
    QueryPingStatus(edtHost->text());
}

void TForm2::QueryPingStatus(const QString& host) {
    cycle_->Start(host);
}

std::unique_ptr<kestova::ProbeCycle> TForm2::MakeProbeCycle() {
    kestova::ProbeCycle::Hooks hooks;
    hooks.RunCycle = [this] { Button1Click(nullptr); };
    hooks.Trace = [this](const QString& line) { Trace(line); };
    hooks.AppendLogEntry = [this](int32_t responseTime, kestova::WhenLocked whenLocked) {
        return AppendLogEntry(responseTime, whenLocked);
    };
    hooks.LogEntryFailed = [this](const kestova::Exception&) { LogEntryFailed(); };
    hooks.TimerArmed = [this] { return Timer1->IsArmed(); };
    // What the cycle's steps raise beyond its own errors ends in the error
    // box, as with every handler.
    hooks.Guard = [](const std::function<void()>& step) { kestova::Guarded(step); };
    return std::make_unique<kestova::ProbeCycle>(environment_.CreateLocator, std::move(hooks));
}

void TForm2::LogEntryFailed() {
    // A deleted files' folder is said once, on standard error: every later
    // cycle fails the same way, and nothing is made under the folder's old
    // name, where another copy may keep files of its own.
    if (!folderGoneSaid_ && kestova::HeldFolderDeleted(Files())) {
        folderGoneSaid_ = true;
        std::fprintf(stderr, "kestova: the files' folder %s was deleted; nothing more is written\n",
                     qPrintable(executableFolder_));
    }
}

void TForm2::SettleLogEntry() {
    cycle_->SettleLogEntry();
}

void TForm2::AbandonProbe() {
    cycle_->Abandon();
}

void TForm2::edtIntervaloChange(QObject* /*Sender*/) {
    // Off and on again, so even the same value restarts a full period.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(IntervalPeriod(edtIntervalo->Value()));
    Timer1->SetEnabled(true);
}

bool TForm2::ProbePending() const {
    return cycle_->ProbePending();
}

bool TForm2::CyclePending() const {
    return cycle_->Pending();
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
