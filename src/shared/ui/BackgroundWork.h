#pragma once

#include <functional>

class QObject;
class QWidget;

namespace zorvik {

// How far long work has come; called from the work's own thread.
using WorkStep = std::function<void(int done)>;

// Runs database work that lasts seconds (emptying a large table, compacting
// the file) on a thread of its own, so that the windows go on painting. The
// interface thread waits meanwhile under the hourglass with the operator's
// clicks, keys and window closing dropped, not queued: nothing else can start
// on the one write connection, which the work has to itself as the opening
// has (and the engine serializes the calls on a connection should anything
// still reach it). Every step the work reports reaches `shown` on the
// interface thread, in order, before this returns. An exception of the work
// is thrown again here.
//
// A step can last long with nothing to report (a table emptied in one
// statement, a vacuum, a check of every page), and so can the start before
// the first report: once kBusyAfterMs pass without a report, `busy` runs on
// the interface thread, for the display to say only that the work goes on.
// The status bar's clock ticks once a second; a display standing still until
// then would leave the whole screen still for as long, so the bound is well
// below it. The next report, or the work's end, goes to `shown` again (the
// last count at the end), which shows how far the work has come.
//
// takesInput names the objects that still take the operator's input, the
// work's own progress dialog with its 取消 (none when empty).
constexpr int kBusyAfterMs = 400;
void runOffInterfaceThread(const std::function<void(const WorkStep&)>& work,
                           const std::function<void(int done)>& shown = {},
                           const std::function<void()>& busy = {},
                           const std::function<bool(QObject* receiver)>& takesInput = {});

// True for `answers` and what it holds, its native window included: the window
// system's input reaches the window before its widgets.
bool inputFor(const QWidget* answers, QObject* receiver);

} // namespace zorvik
