#pragma once
// The window over a base folder the test chooses (a temporary folder, or a
// small tmpfs for a full disk), with a fake clock, the stand-in management
// service, and the error box recording its texts instead of opening.

#include "core/regional_separators.h"
#include "tests/support/cycle_end.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stand_in_service.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/notes_field.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStringList>
#include <memory>

namespace kestova::test {

class WindowUnderFault {
public:
    explicit WindowUnderFault(const QString& base) : base_(base) {
        previous_ = SetErrorBoxPresenter([this](const QString& text) { ErrorBoxes << text; });
    }
    ~WindowUnderFault() {
        form_.reset();
        SetErrorBoxPresenter(previous_);
    }
    WindowUnderFault(const WindowUnderFault&) = delete;
    WindowUnderFault& operator=(const WindowUnderFault&) = delete;

    // Created on first use, so a test can lay out files first; shown once
    // and hidden to the tray, as a normal start leaves it.
    TForm2& Form() {
        if (!form_) {
            form_ = std::make_unique<TForm2>(
                TForm2::Environment{base_ + QStringLiteral("/kestova"), &Clock, Service.Factory()});
            form_->show();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        return *form_;
    }

    // One probe cycle, as a tick of the probe timer runs it, to its end.
    void Cycle() {
        Form().Timer1Timer(nullptr);
        WaitForCycleEnd(*form_);
    }

    QString LastTraceLine() { return Form().Memo1->toPlainText().split(QLatin1Char('\n')).last(); }
    int TraceLineCount() { return Form().Memo1->document()->blockCount(); }

    QString LogFolder() const { return base_ + QStringLiteral("/LOG"); }
    QString LogFile(const QDate& day) const {
        return LogFolder() + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".log");
    }
    QString NotesPath() const { return base_ + QStringLiteral("/kestova.todo"); }

    // The line a cycle at that time writes with the stand-in's 3 ms.
    static QByteArray LineAt(const QDateTime& time) {
        const RegionalSeparators separators = SeparatorsOf(QLocale::system());
        return time
            .toString(
                QStringLiteral("yyyy'%1'MM'%1'dd HH'%2'mm'%2'ss 3\r\n").arg(separators.Date, separators.Time))
            .toLatin1();
    }

    FakeClock Clock{QDateTime(QDate(2013, 10, 14), QTime(8, 0, 0))};
    StandInService Service;
    QStringList ErrorBoxes;

private:
    QString base_;
    std::unique_ptr<TForm2> form_;
    ErrorBoxPresenter previous_;
};

// Resident memory of this process in bytes.
inline qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // statm counts pages, whose size is the kernel's (64 KiB on many arm64 ones).
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace kestova::test
