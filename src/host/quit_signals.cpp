/*
 * Turns process signals into events of Qt's message loop. BlockQuitSignals keeps them pending,
 * QuitSignalWatcher reads them through a signalfd whose notifier calls TakeSignals, and
 * UnblockQuitSignals gives the quit signals their usual effect back. The two signal sets differ by
 * SIGUSR1 alone, which is why that one stays blocked.
 */
#include "host/quit_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <system_error>
#include <utility>

namespace dravel {
namespace {

sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

sigset_t WatchedSignals() {
  sigset_t set = QuitSignals();
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

void BlockQuitSignals() {
  const sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void UnblockQuitSignals() {
  const sigset_t set = QuitSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

QuitSignalWatcher::QuitSignalWatcher(QWidget* window, std::function<void()> on_status)
    : window_(window), on_status_(std::move(on_status)) {
  const sigset_t set = WatchedSignals();
  // Non-blocking, so that the read loop in TakeSignals ends when nothing is pending instead of
  // stalling the window's thread.
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { TakeSignals(); });
}

QuitSignalWatcher::~QuitSignalWatcher() {
  notifier_.reset();  // before the descriptor it watches goes
  ::close(fd_);
}

void QuitSignalWatcher::TakeSignals() {
  signalfd_siginfo info;
  bool quit = false;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo != SIGUSR1) {
      quit = true;
    } else if (on_status_) {
      on_status_();
    }
  }
  // Closing waits until the descriptor is drained, so a status request pending beside a SIGTERM is
  // still answered and two quit signals close the window once.
  if (quit) window_->close();
}

}  // namespace dravel
