// SIGTERM and SIGINT close the console window the way the operator does, so
// the process ends through the same path and exits with code 0.
//
// The signals are blocked in every thread and read from a signalfd on the
// window's thread: no handler runs inside a signal, and no Qt call is made
// outside the window's thread.
#pragma once

#include <memory>

class QSocketNotifier;
class QWidget;

namespace dravel {

// Blocks SIGTERM and SIGINT in the calling thread; threads started later
// inherit the mask. REQUIRES: called before any other thread starts (the
// ORB's threads among them), or one of them could take the signal and die.
void BlockQuitSignals();
// Lets the two signals act as usual again (a signal still pending then ends
// the process at once).
void UnblockQuitSignals();

// While it lives, a SIGTERM or SIGINT closes `window`. Signals that arrive
// before it exists wait and are taken at the first turn of the message loop.
// REQUIRES: BlockQuitSignals() was called; lives on the window's thread and
// not longer than `window`.
class QuitSignalWatcher {
 public:
  explicit QuitSignalWatcher(QWidget* window);
  ~QuitSignalWatcher();
  QuitSignalWatcher(const QuitSignalWatcher&) = delete;
  QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

 private:
  void TakeSignals();

  QWidget* window_;
  int fd_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace dravel
