// Start-up in its fixed order: the application, the theme, the title, the
// window, then the loop. The window shows, hides itself to the tray and from
// then on lives there; only the tray menu's "&Close", a signal or the end of
// the session end the process.

#include "core/clock.h"
#include "platform/style/style_manager.h"
#include "platform/wbem/local_locator.h"
#include "ui/form2.h"
#include "ui/session_end.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The tray item's id and title on every kind of tray, and the class of
    // the windows.
    QApplication::setApplicationName(QStringLiteral("kestova"));
    // The window is a normal top-level window with its own task-bar entry.

    // A missing theme says so and start-up goes on in the default look.
    TStyleManager::TrySetStyle(QStringLiteral("Cobalt XEMedia"));

    // The title: the error boxes' caption and the tray icon's first hint.
    QApplication::setApplicationDisplayName(QStringLiteral("Kestova"));

    const kestova::SystemClock clock;
    TForm2 form(
        TForm2::Environment{QCoreApplication::applicationFilePath(), &clock, kestova::LocalWbemLocator()});
    // Hiding the window to the tray must never end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // A signal or the end of the session saves the notes before the end.
    SessionEndWatcher sessionEnd([&form] { form.SaveNotes(); });

    form.show();
    return QApplication::exec();
}
