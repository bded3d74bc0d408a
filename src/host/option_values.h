// The server's own options beside the ORB's "-ORB..." options (which go to
// the ORB unchanged): "--NAME VALUE" or "--NAME=VALUE".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dravel {

// The values given to `option` ("--log-level") on the command line `args`
// (argv[0] first), in order. The value of a "-ORB..." option is never taken
// for an option. Throws Error(`missing_text`) when the option ends the line
// without its value.
std::vector<std::string> OptionValues(const std::vector<std::string>& args, std::string_view option,
                                      const std::string& missing_text);

// `value` as a whole number from `low` to `high`. Throws Error naming
// `option` ("--db-pool takes a number from 1 to 10000, not 'x'") otherwise.
int OptionNumber(const std::string& option, const std::string& value, int low, int high);

}  // namespace dravel
