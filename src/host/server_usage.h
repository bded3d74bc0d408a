// The text of "Dravel5 --help": the server's own options and where the rest
// go. The man page is made from it, so it is the one place they are listed.
#pragma once

#include <string>
#include <vector>

namespace dravel {

// The usage text, UTF-8, ending in a line feed.
std::string ServerUsage();

// Whether the command line `args` (argv[0] first) asks for the usage text:
// "--help" or "-h" anywhere that is not the value of a "-ORB..." option.
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace dravel
