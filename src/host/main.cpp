// Dravel5, the application server: the ORB serves the clients on its own
// threads; the console window runs on the main thread.
//
// Start, in this order: the user's locale; the check of the working
// directory's name; the log level (--log-level); the TLS, address and object
// limit options (host/security_options.h); the HTTP endpoint of the metrics
// and status page (--http), when asked for; the limits of the pools of
// PostgreSQL connections (--db-pool, --db-pool-wait); the wait for a connection's
// next request (--request-spin); the roles of the PostgreSQL
// databases (refused when privileged, unless --allow-superuser); the ORB, which publishes
// DravelFactory before any window exists; the console window Form1 and its
// FormCreate; the message loop. Exit code 0 after the window is closed, 1 when
// the working directory's name cannot be written in Windows-1251, the log
// level is missing or unknown, a security option is wrong, the HTTP endpoint
// cannot start, a PostgreSQL role is privileged or its database cannot be
// reached, or the ORB cannot start (a TLS file refused among the causes).

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corba/orb_server.h"
#include "engine/database_roles.h"
#include "host/error_box.h"
#include "host/db_pool_option.h"
#include "host/http_option.h"
#include "host/log_level_option.h"
#include "host/quit_signals.h"
#include "host/request_spin_option.h"
#include "host/runtime_dir.h"
#include "host/security_options.h"
#include "host/server_usage.h"
#include "host/start_up.h"
#include "metrics/http_endpoint.h"
#include "platform/fs_path.h"
#include "platform/malloc_tuning.h"
#include "remote/client_count.h"
#include "remote/dravel.h"

namespace {

// Written beside dir.txt, in the directory the server is started in.
constexpr char kIorFile[] = "Dravel5.ior";

std::unique_ptr<dravel::AppServer> NewServerObject() { return std::make_unique<dravel::TDravel>(); }

// What the metrics and status pages show. `orb` is null until the ORB serves.
dravel::metrics::EndpointSources PageSources(const std::atomic<const dravel::corba::OrbServer*>& orb) {
  return {
      [] { return static_cast<std::int64_t>(dravel::CurrentClientCount()); },
      [&orb] {
        const dravel::corba::OrbServer* serving = orb.load();
        return serving != nullptr ? serving->ObjectStatuses() : std::vector<dravel::LiveObjectStatus>();
      },
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts: no window, no ORB, no working directory needed.
  if (dravel::AsksForHelp(std::vector<std::string>(argv, argv + argc))) {
    std::fputs(dravel::ServerUsage().c_str(), stdout);
    return 0;
  }
  std::setlocale(LC_ALL, "");
  // Before any thread starts, so that every thread inherits the mask and
  // shares the one heap.
  dravel::BlockQuitSignals();
  dravel::TuneMallocForPackets();

  // The whole command line goes to the ORB (which leaves --log-level alone);
  // Qt reads its own copy.
  dravel::CommandLine orb_args(argc, argv);
  dravel::CommandLine qt_args(argc, argv);
  const dravel::PrivateRuntimeDir runtime_dir;  // outlives `app`
  QApplication app(qt_args.argc(), qt_args.argv());

  // The paths of dir.txt, Registr.txt and List.txt are Windows-1251 texts made
  // from the working directory's name: one that the code page cannot hold
  // would name other files, so the server does not start there.
  std::error_code no_dir;  // FormCreate reports a working directory that is gone
  const std::filesystem::path work_dir = std::filesystem::current_path(no_dir);
  if (!no_dir && !dravel::FitsCp1251(work_dir)) {
    dravel::ShowFatalErrorBox("Cannot start in " + dravel::FromFsPath(work_dir) +
                              ": the name of the working directory cannot be written in Windows-1251");
    return 1;
  }

  std::unique_ptr<dravel::corba::OrbServer> orb;  // stops serving before `app` goes
  std::atomic<const dravel::corba::OrbServer*> serving{nullptr};
  std::unique_ptr<dravel::metrics::HttpEndpoint> http;  // stops before `orb` goes
  try {
    const std::vector<std::string> args(argv, argv + argc);
    const dravel::LogLevel log_level = dravel::LogLevelOption(args);
    const dravel::corba::ServerSecurity security = dravel::SecurityOptions(args);
    // Before the ORB: an address that is taken stops the start before any
    // client can connect.
    if (const std::optional<dravel::metrics::HttpAddress> address = dravel::HttpOption(args)) {
      http = std::make_unique<dravel::metrics::HttpEndpoint>(*address, PageSources(serving));
      std::cerr << "Dravel5: metrics and status on http://"
                << dravel::metrics::HttpAddress{address->host, http->port()}.Text() << "/" << std::endl;
    }
    // Before any connection to PostgreSQL: every pool takes these limits.
    dravel::SetPoolLimits(dravel::DbPoolOption(args));
    // Before the ORB serves: every connection's thread reads with it.
    dravel::corba::SetRequestSpin(dravel::RequestSpinOption(args, dravel::UsableCores()));
    // Before any client: a role that could do more than the records need stops the start.
    if (std::find(args.begin() + 1, args.end(), "--allow-superuser") == args.end()) {
      dravel::RefusePrivilegedRoles();
    }
    orb = std::make_unique<dravel::corba::OrbServer>(orb_args.argc(), orb_args.argv(), NewServerObject, kIorFile,
                                                     log_level, security);
    serving = orb.get();
  } catch (const std::exception& e) {
    dravel::ShowFatalErrorBox(e.what());
    return 1;
  }
  return dravel::RunConsole();
}
