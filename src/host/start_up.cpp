#include "host/start_up.h"

#include <QApplication>
#include <cstdio>

#include "host/form1.h"
#include "host/quit_signals.h"
#include "remote/client_count.h"

namespace dravel {

CommandLine::CommandLine(int argc, char** argv) : args_(argv, argv + argc), argc_(argc) {
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
}

std::string StatusLine() { return "Dravel5: ClientCount = " + std::to_string(CurrentClientCount()); }

int RunConsole() {
  int exit_code = 0;
  {
    TForm1 form;
    QuitSignalWatcher watcher(&form, [] {
      std::fprintf(stderr, "%s\n", StatusLine().c_str());
      std::fflush(stderr);
    });
    form.show();
    exit_code = QApplication::exec();
  }
  // The window is gone; from here a further signal ends the process at once
  // instead of waiting for the ORB to shut down.
  UnblockQuitSignals();
  return exit_code;
}

}  // namespace dravel
