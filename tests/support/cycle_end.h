#pragma once
// Waiting for a probe cycle of the window to end: its probe answers on the
// window's thread through the event loop, so the test runs that loop until
// the answer has been handled. The stand-in service always answers, at the
// latest when its hold runs out.

#include <QCoreApplication>
#include <QEventLoop>

namespace kestova::test {

template <class Window>
void WaitForCycleEnd(const Window& window) {
    while (window.ProbePending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace kestova::test
