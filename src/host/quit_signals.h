// SIGTERM and SIGINT close the console window the way the operator does, so
// the process ends through the same path and exits with code 0. SIGUSR1 asks
// for a status line (a server run without a display has no window to look at).
//
// The signals are blocked in every thread and read from a signalfd on the
// window's thread: no handler runs inside a signal, and no Qt call is made
// outside the window's thread.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace dravel {

// Blocks SIGTERM, SIGINT and SIGUSR1 in the calling thread; threads started
// later inherit the mask. REQUIRES: called before any other thread starts (the
// ORB's threads among them), or one of them could take the signal and die.
void BlockQuitSignals();
// Lets SIGTERM and SIGINT act as usual again (a signal still pending then
// ends the process at once). SIGUSR1 stays blocked: late status requests are
// dropped rather than ending the process.
void UnblockQuitSignals();

// While it lives, a SIGTERM or SIGINT closes `window` and a SIGUSR1 calls
// `on_status` (when given). Signals that arrive before it exists wait and are
// taken at the first turn of the message loop.
// REQUIRES: BlockQuitSignals() was called; lives on the window's thread and
// not longer than `window`.
class QuitSignalWatcher {
 public:
  explicit QuitSignalWatcher(QWidget* window, std::function<void()> on_status = {});
  ~QuitSignalWatcher();
  QuitSignalWatcher(const QuitSignalWatcher&) = delete;
  QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

 private:
  void TakeSignals();

  QWidget* window_;
  std::function<void()> on_status_;
  int fd_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace dravel
