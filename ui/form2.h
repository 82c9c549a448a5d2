// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's one window: a header panel over three pages (day chart,
// configuration, notes), the probe timer and its cycle, the tray icon and its
// menu, and the single way out through the tray menu's "&Close".
//
// The components are public, as the window's parts that its handlers, the
// start-up code and the tests reach by name; the window's own state (ini,
// dirName, fName and what the pages remember) is private. Every handler runs
// inside Guarded, so an error it raises ends in the error box.

#include "core/clock.h"
#include "core/io/file_descriptor.h"
#include "core/io/folder_place.h"
#include "core/log/day_log.h"
#include "core/probe/wbem_interfaces.h"
#include "core/text/regional_separators.h"
#include "core/text/text_file.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class NotesField;
class QPushButton;
class QSessionManager;
class TChart;
class TLineSeries;
class TMonthCalendar;
class TPageControl;
class TSpinEdit;
class TTimer;
class TTrayIcon;
class TraceMemo;

namespace kestova {
class ProbeCycle;
}

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // What the window needs from outside: the path the files are named after
    // (the executable itself for a portable copy, a name in the user's data
    // folder for an installed one; the log folder and the notes file lie
    // beside it), the clock, and the management service the probe asks.
    struct Environment {
        QString ExecutablePath;
        const kestova::Clock* Clock;
        kestova::SWbemLocatorFactory CreateLocator;
        // The files' folder, held open by the caller for the window's life
        // (the one-instance lock is on it); -1 to have the window open it.
        int FilesFolder = -1;
    };

    // The private message the show handler posts to the window itself.
    static constexpr int WM_AFTERSHOW = 1324;

    // Lines the trace memo keeps: those of the last 1,000 probe cycles, four
    // lines at most each (three trace lines and an error line).
    static constexpr int kTraceCycles = 1000;
    static constexpr int kTraceLineLimit = 4 * kTraceCycles;

    // The largest notes text the notes page takes, in characters.
    static constexpr qsizetype kNotesCapacity = qsizetype(64) * 1024 * 1024;
    // The notes page before any file is loaded: one empty line.
    static constexpr const char* kInitialNotes = "\r\n";

    explicit TForm2(Environment environment, QWidget* parent = nullptr);
    ~TForm2() override;

    // The notes save of the exit sequence.
    void SaveNotes();
    // The notes save when the program ends all the same (a signal, the end
    // of the session, the display gone): a text the notes file cannot take
    // goes to a recovered file beside it, and the error says so. A cycle's
    // line still waiting for the log's lock is settled first.
    void SaveNotesAtEnd();
    // What the last end could not tell anybody (its notes save failed where
    // nobody was there to see a box), in the error box, once. Run after the
    // first showing.
    void ShowEndNotice();

    // A later start of the same files asked for the window: the same
    // restore as "&Restaurar", with the activation token the desktop gave
    // that start (empty for none), which a Wayland compositor needs before
    // it brings the window forward or back from a minimise.
    void RestoreForAnotherStart(const QString& activationToken);

    // The window's state, read-only, for the start-up code and the tests.
    bool Ini() const { return ini; }
    const QString& DirName() const { return dirName; }
    const QString& FName() const { return fName; }
    QDate ChartDay() const { return chartDay_; }
    // The path the notes are saved to; another file than the notes file when
    // that file could not be loaded at start-up.
    QString NotesSavePath() const;
    // True while the probe of a cycle waits for its answer.
    bool ProbePending() const;
    // True from the start of a cycle until its line is written or given up:
    // while the probe is pending, and while its append waits for a lock that
    // another writer holds.
    bool CyclePending() const;

    // The components, in the order of the window's layout.
    TPageControl* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLabel* Panel1;
    QLabel* Label1;
    QLineEdit* edtHost;
    TSpinEdit* edtIntervalo;
    QLabel* Label2;
    QLabel* Label3;
    TSpinEdit* edtReintentos;
    TTimer* Timer1;
    TTrayIcon* TrayIcon1;
    QLabel* Image1;
    QLabel* Label4;
    QLabel* LinkLabel1;
    QPushButton* Button1;
    TraceMemo* Memo1;
    TChart* Chart1;
    TLineSeries* Series1;
    QPushButton* btnUpdateGraph;
    TMonthCalendar* MonthCalendar1;
    QLabel* Label5;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QObject* ActionList1;
    QAction* ActionClose;
    QMenu* PopupMenu1;
    QAction* Restaurar1;
    QAction* ActionRestaurar;
    QAction* Close1;
    QPushButton* btnGrabarImagen;
    QAction* N1;
    QAction* miUltimo;
    QAction* ActionGrabarGrafico;
    QAction* Grabargrfico1;
    QAction* N2;
    QWidget* TabSheet3;
    NotesField* mmTODO;
    QPushButton* Button2;

    // The handlers, named after their component and event.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void WMAfterShow();
    void Timer1Timer(QObject* Sender);
    void Button1Click(QObject* Sender);
    void edtIntervaloChange(QObject* Sender);
    void MonthCalendar1Click(QObject* Sender);
    void btnUpdateGraphClick(QObject* Sender);
    void ActionGrabarGraficoExecute(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void TrayIcon1DblClick(QObject* Sender);
    void ActionRestaurarExecute(QObject* Sender);
    void ActionCloseExecute(QObject* Sender);
    void Close1Click(QObject* Sender);

    // The notes page's text: lines separated by CR LF, exactly as saved.
    QString NotesText() const;
    void SetNotesText(const QString& text);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Layout (form2_layout.cpp).
    void BuildWindow();
    void BuildHeader();
    void BuildChartPage();
    void BuildConfigurationPage();
    void BuildNotesPage();
    void BuildActions();
    void BuildTray();
    // Names, roles and keys for assistive technologies (form2_accessibility.cpp).
    void BuildAccessibility();
    // The focus to the first control of the page shown: the calendar, the
    // host field or the notes.
    void FocusFirstControl();
    void ConnectHandlers();

    // Navigation (form2_navigation.cpp): an accelerator letter typed without
    // Alt while a button has the focus.
    bool DialogChar(QChar letter);

    // The core's operations, with what the window supplies to them. The
    // probe cycle (core/cycle/probe_cycle.h) keeps its own state; these
    // members hand it the host field, the trace memo, the log's paths and
    // the error box. The probe of `host` starts a cycle, unless one is
    // pending; it runs on a worker thread and its answer comes back to the
    // window's thread.
    void QueryPingStatus(const QString& host);
    // The cycle, bound to what it needs of the window.
    std::unique_ptr<kestova::ProbeCycle> MakeProbeCycle();
    // One try at the cycle's line, in today's log of the window's folder.
    kestova::AppendOutcome AppendLogEntry(int32_t responseTime, kestova::WhenLocked whenLocked);
    // A failed line: a deleted files' folder is said once.
    void LogEntryFailed();
    // The exit's and the end's first step: a line still waiting for the
    // lock is tried once more now, and written or given up before the exit
    // writes its files.
    void SettleLogEntry();
    // The exit: a pending probe is never logged, and no kept tick runs.
    void AbandonProbe();
    void LoadDayChart(const QDateTime& date);
    // The chart's accessible description: the figures of the day it holds.
    void DescribeChart();
    void Trace(const QString& line);
    static uint32_t IntervalPeriod(int seconds);
    QString ExecutableFolder() const;
    // Where the files are opened: relative to the held folder, or by their
    // paths where the folder could not be opened at start.
    kestova::FolderPlace Files() const;
    // A file of the folder by its full path as the start named it: saved,
    // or asked whether it exists, relative to the held folder.
    void SaveNotesTo(const QString& path, const QString& text,
                     std::optional<kestova::TextEncoding> encoding) const;
    bool FileExists(const QString& path) const;

    // The notes file (form2_notes_page.cpp).
    void LoadNotes();
    // A file beside the notes file that no earlier recovery wrote.
    QString RecoveredNotesPath() const;
    // The notice an end leaves for the next start, beside the notes file.
    QString EndNoticePath() const;
    void LeaveEndNotice(QString& message) const;
    // The most of a notice the box shows.
    static constexpr qsizetype kNoticeLimit = 4096;

    // A tray came or went (form2_lifecycle.cpp).
    void TrayAvailabilityChanged();

    // The session manager asks before log-off or shutdown.
    void CommitDataRequest(QSessionManager& manager);

    Environment environment_;
    // The folder's path as the start named it, and the folder held open.
    QString executableFolder_;
    kestova::FileDescriptor ownFolder_;
    int folder_ = -1;
    // The folder's deletion has been said on standard error.
    bool folderGoneSaid_ = false;
    kestova::RegionalSeparators separators_;

    QString fName;
    QString dirName;
    bool ini = false;

    // The day the chart holds: the day of its last load. The picture export
    // names its file after it.
    QDate chartDay_;
    // The probe cycle: its probe off the window's thread, its line's
    // retries while another writer holds the log, the tick it keeps.
    std::unique_ptr<kestova::ProbeCycle> cycle_;
    // What the last append left in today's log, so that the next append to
    // the untouched file need not read it.
    kestova::LastAppend lastAppend_;
    // Set by the exit sequence just before it asks the application to quit,
    // so the window's closing at quit is not taken for a close request.
    bool quitting_ = false;
    // The notes file's encoding when it was loaded; none when it did not
    // exist (a new file gets the system's default code page).
    std::optional<kestova::TextEncoding> notesEncoding_;
    // The notes file exists but could not be loaded: the save then goes to a
    // file beside it, never over it.
    bool notesLoadFailed_ = false;
    // The text as loaded: a page left unchanged saves exactly this, also
    // where the field could not hold a character as it stands (it splits
    // lines at U+2029, U+FDD0 and U+FDD1).
    std::optional<QString> loadedNotes_;
    // Where and what the last successful save wrote: a second save of the
    // same page (the exit sequence, then the end of the process) writes the
    // same file again and nothing beside it.
    QString lastSavePath_;
    std::optional<QString> lastSavedNotes_;
};
