#pragma once
// Waiting inside the service without freezing the program. Like a modal
// dialog, a wait on the application's thread runs a nested event loop, so
// timers, input, the tray menu and the window keep being served while a ping
// or a name lookup is under way; the caller still gets its answer only when
// the wait is over.

#include <chrono>
#include <functional>

namespace kestova::wbem {

using WaitClock = std::chrono::steady_clock;

// Waits until `onReadable`, called whenever `descriptor` has something to
// read (or an error pending), reports that the wait is over, or until the
// deadline. True when `onReadable` ended it. `onReadable` reads what it was
// woken for, must not throw, and keeps what it found itself, so a result is
// taken at the moment it arrives even while a dialog opened meanwhile holds
// the nested loop.
//
// When the application quits during the wait, its loops end and this one with
// them; the wait then goes on with poll() until it is over, so its result is
// still true and the caller ends within its bound. Off the application's
// thread, or without an application, it waits with poll() alone.
bool WaitReadable(int descriptor, WaitClock::time_point deadline, const std::function<bool()>& onReadable);

// Whole milliseconds left until the deadline, rounded up so that a fraction
// left never becomes a wait of 0 ms; 0 once it has passed.
int MillisecondsLeft(WaitClock::time_point deadline);

}  // namespace kestova::wbem
