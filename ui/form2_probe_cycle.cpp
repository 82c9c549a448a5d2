// The probe cycle: the timer's tick and the hidden "Ping Test" button ping
// the host once, trace the outcome into the hidden memo and log the
// response time. The interval field sets the timer's period.

#include "core/day_log.h"
#include "core/errors.h"
#include "core/ping_probe.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "ui/form2.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <limits>

namespace {

// Clears a flag when the scope ends, however it ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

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
    Button1Click(nullptr);
}

void TForm2::Button1Click(QObject* /*Sender*/) {
    // The probe waits for its answer in an event loop nested inside this
    // cycle, as error boxes and the tray menu wait in theirs, so the window
    // stays live. A tick or a "Ping Test" click handled meanwhile is skipped:
    // one cycle at a time, and the timer goes on. An end of the program
    // meanwhile ("&Close", a signal) runs its steps at once; the probe still
    // waits out its answer, two seconds at most, and this cycle traces and
    // logs it before the program ends.
    if (cycleRunning_) return;
    FlagScope running(cycleRunning_);
    try {
        const kestova::ProbeResult result = QueryPingStatus(edtHost->text());
        Trace(QStringLiteral("Host: ") + edtHost->text());
        Trace(QStringLiteral("  RespTime: ") + QString::number(result.ResponseTime));
        Trace(QStringLiteral("  StatusCode: ") + QString::number(result.StatusCode));
        AppendLogEntry(result.ResponseTime);
    } catch (const kestova::Exception& error) {
        // A failed step ends the cycle quietly: the user sees nothing, the
        // memo keeps the kind and message, the next tick runs as usual.
        Trace(QString::fromLatin1(error.ClassName()) + QLatin1Char(':') + error.Message());
    }
}

void TForm2::edtIntervaloChange(QObject* /*Sender*/) {
    // Off and on again, so even the same value restarts a full period.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(IntervalPeriod(edtIntervalo->Value()));
    Timer1->SetEnabled(true);
}

kestova::ProbeResult TForm2::QueryPingStatus(const QString& host) {
    return kestova::QueryPingStatus(environment_.CreateLocator, host);
}

void TForm2::AppendLogEntry(int32_t responseTime) {
    kestova::DayLogContext context{ExecutableFolder(), environment_.Clock, [this] { return separators_; }};
    context.Last = &lastAppend_;
    kestova::AppendLogEntry(context, responseTime, dirName, fName);
}

void TForm2::Trace(const QString& line) {
    // The memo keeps kTraceLineLimit lines; the oldest go first.
    Memo1->appendPlainText(line);
}

QString TForm2::ExecutableFolder() const {
    return QFileInfo(environment_.ExecutablePath).absolutePath();
}
