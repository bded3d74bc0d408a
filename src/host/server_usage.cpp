/*
 * Builds the text printed for --help and decides whether the command line asks for it. main calls
 * AsksForHelp first and, when it returns true, writes ServerUsage to standard output and exits
 * with 0 before Qt or the ORB is touched. The two functions share no state. The option table is
 * plain text: the defaults and ranges in it are literals, so a change to an option's limits has to
 * be repeated here.
 */
#include "host/server_usage.h"

#include <string_view>

namespace dravel {

namespace {

// One line an option; an option added to the server adds its line here.
constexpr std::string_view kOptions[] = {
    "  --log-level LEVEL     how much the log of calls on standard error says:\n"
    "                        quiet, failures (the default) or calls\n",
    "  --tls-cert FILE       serve TLS too, with this certificate (PEM)\n",
    "  --tls-key FILE        its private key (PEM; default: in the certificate\n"
    "                        file); readable by its owner only\n",
    "  --tls-key-password-file FILE\n"
    "                        the key's passphrase, for a key that has one\n",
    "  --tls-port N          the TLS port (default 5906)\n",
    "  --tls-ca FILE         the CA that signs client certificates\n",
    "  --require-client-cert only clients with a certificate signed by that CA\n",
    "  --no-plain            no plain TCP endpoint: TLS only\n",
    "  --allow ADDRESS[/MASK]\n"
    "                        only these client addresses connect (repeatable)\n",
    "  --allow-plain ADDRESS[/MASK]\n"
    "                        these addresses may use plain TCP; all others must\n"
    "                        use TLS (repeatable)\n",
    "  --max-objects N       at most N live server objects (default 4096)\n",
    "  --http ADDRESS:PORT   serve /metrics (Prometheus) and /status (JSON) over\n"
    "                        HTTP there (off by default; bind 127.0.0.1 or an\n"
    "                        admin network)\n",
    "  --db-pool N           at most N connections to each PostgreSQL alias,\n"
    "                        shared by the clients' calls (default 20)\n",
    "  --db-pool-wait SECONDS\n"
    "                        how long a call waits for a free one before it\n"
    "                        fails (default 10)\n",
    "  --request-spin MICROSECONDS\n"
    "                        after a reply, poll the connection this long for\n"
    "                        the client's next request before sleeping (0 to\n"
    "                        10000; default 50, or 0 (off) on a single core)\n",
    "  --allow-superuser     run on PostgreSQL roles that are superusers, may\n"
    "                        create roles or reach the server's files (refused\n"
    "                        otherwise)\n",
    "  -h, --help            print this text and exit\n",
};

}  // namespace

// Joins three parts in order: the introduction, the option table and the closing notes on -ORB
// options, signals and exit codes.
std::string ServerUsage() {
  std::string text =
      "usage: Dravel5 [OPTION]... [-ORBoption VALUE]...\n"
      "\n"
      "Dravel5, the application server of the records system: serves the\n"
      "DravelFactory object over CORBA and shows the console window (offscreen\n"
      "when QT_QPA_PLATFORM=offscreen). It works in the directory it is started\n"
      "in: dir.txt, engine.conf, Registr.txt and List.txt there; it writes the\n"
      "factory's IOR to Dravel5.ior there.\n"
      "\n"
      "Options:\n";
  // Nothing is put between entries, so each one must end with its own line break; without it the
  // next option would run on in the same line.
  for (std::string_view option : kOptions) text += option;
  text +=
      "\n"
      "Every -ORB option goes to omniORB unchanged; without -ORBendPoint the\n"
      "server listens on port 5905 of every interface (giop:tcp::5905), e.g.\n"
      "  -ORBendPoint giop:tcp:127.0.0.1:5905   this machine only\n"
      "  -ORBInitRef NameService=corbaloc::1.2@HOST:2809/NameService\n"
      "                                         bind DravelFactory in a naming service\n"
      "\n"
      "SIGTERM or SIGINT closes the window and ends the server (exit code 0);\n"
      "SIGUSR1 writes the number of connected clients to standard error.\n"
      "Exit code 1: the start failed (the reason is on standard error).\n";
  return text;
}

// Only a whole argument counts: "--help" matches, "--help=x" does not. The first match decides, so
// a malformed option elsewhere on the line does not keep the help from being printed.
bool AsksForHelp(const std::vector<std::string>& args) {
  // Starts past argv[0]; an empty `args` gives false.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with("-ORB")) {
      // With "Dravel5 -ORBendPoint -h", i goes from 1 to 2 here and to 3 by the loop's own step,
      // so -h is passed over. An -ORB option at the very end takes i past the size, which ends the
      // loop.
      ++i;  // its value
    } else if (args[i] == "--help" || args[i] == "-h") {
      return true;
    }
  }
  return false;
}

}  // namespace dravel
