/*
 * Builds the help texts as strings and leaves printing to the caller. GeneralUsage puts the name
 * and summary of each entry of Commands() between fixed texts, while CommandHelp lays out a single
 * CommandSpec; both align their columns through Padded. A new entry in Commands() is therefore
 * listed without a change here, but the global options, the default server and the exit codes are
 * literal text that has to be kept in step by hand.
 */
#include "client/usage.h"

#include <sstream>

#include "client/commands.h"
#include "client/display_width.h"

namespace dravel::client {

namespace {

// `text` padded with blanks to `width` terminal columns.
std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t used = DisplayWidth(text);
  // Text that fills or overruns the column still gets two blanks, so it can't run into what
  // follows: at width 12, "status" gets 6 blanks and a 12-column name gets 2.
  return used >= width ? text + "  " : text + std::string(width - used, ' ');
}

}  // namespace

std::string GeneralUsage() {
  std::ostringstream text;
  text << "usage: dravel-client [--server URL|IORFILE] [--instance NAME]\n"
          "                     [--tls-ca FILE [--tls-cert FILE --tls-key FILE]] [-ORBoption VALUE]...\n"
          "                     COMMAND [ARGS...] [-- COMMAND [ARGS...]]...\n"
          "\n"
          "Runs the commands in order on one server object of the Dravel5 server; \"--\"\n"
          "separates them. The server is --server (a corbaloc:, corbaname: or IOR: text,\n"
          "or the path of an IOR file such as Dravel5.ior), else $DRAVEL_SERVER, else\n"
          "corbaloc::1.2@127.0.0.1:5905/DravelFactory. A corbaloc may name several\n"
          "servers, tried in order: corbaloc::1.2@hostA:5905,:1.2@hostB:5905/DravelFactory.\n"
          "With --tls-ca (or $DRAVEL_TLS_CA) the client speaks TLS only and checks the\n"
          "server's certificate against that CA; --tls-cert and --tls-key (or\n"
          "$DRAVEL_TLS_CERT, $DRAVEL_TLS_KEY) show a client certificate.\n"
          "\n"
          "Commands:\n";
  for (const CommandSpec& command : Commands()) {
    text << "  " << Padded(command.name, 12) << command.summary << '\n';
  }
  text << "\n"
          "dravel-client COMMAND --help (or: dravel-client help COMMAND) describes one.\n"
          "Texts on the command line, in files and in the output are UTF-8.\n"
          "\n"
          "Exit codes: 0 done; 1 wrong command line; 2 the server cannot be reached;\n"
          "3 a call failed or a command could not be carried out; 4 the server refused\n"
          "some of the edits sent. The first failing command ends the run.\n";
  return text.str();
}

std::string CommandHelp(const CommandSpec& command) {
  std::ostringstream text;
  // The synopsis must not be null; an empty one also drops the blank before it.
  text << "usage: dravel-client " << command.name << (*command.synopsis ? " " : "") << command.synopsis << "\n\n"
       << command.summary << '\n';
  // The description is printed as it is, so it has to bring its own final newline.
  if (*command.description) text << '\n' << command.description;
  if (!command.options.empty()) {
    text << "\nOptions:\n";
    for (const OptionSpec& option : command.options) {
      std::string head = option.name;
      // A null value marks an option that takes no argument. "--http HOST:PORT" fills 16 of the 24
      // columns, leaving 8 blanks before its help.
      if (option.value != nullptr) head += std::string(" ") + option.value;
      text << "  " << Padded(head, 24) << option.help << '\n';
    }
  }
  return text.str();
}

}  // namespace dravel::client
