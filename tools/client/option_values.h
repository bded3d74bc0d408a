// Values of the commands' arguments and options, read the same way by every
// command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/command_spec.h"
#include "client/field_values.h"

namespace dravel::client {

// A whole number from `lowest` to 2^31-1. Throws UsageError naming `what`.
std::int32_t NumberArg(std::string_view text, std::int32_t lowest, std::string_view what);

// "A,B,C" as its parts (blanks around a part dropped, empty parts skipped).
std::vector<std::string> ListArg(std::string_view text);

// The assignments of `value_option` (FIELD=VALUE) followed by those of
// `null_option` (FIELD, set to null). Throws UsageError.
std::vector<Assignment> AssignmentArgs(const CommandArgs& args, std::string_view value_option,
                                       std::string_view null_option);

// The whole content of a file. Throws CommandError.
std::string ReadFileArg(const std::string& path);

}  // namespace dravel::client
