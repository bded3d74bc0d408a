// What the tests of the server's options share: a command line with the
// program's name first, and the text a refused command line stops with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace dravel::option_tests {

inline std::vector<std::string> Args(std::vector<std::string> options) {
  options.insert(options.begin(), "Dravel5");
  return options;
}

// The text of the Error that `parse` throws; "" when it takes the line.
inline std::string RefusalOf(const std::function<void()>& parse) {
  try {
    parse();
  } catch (const Error& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace dravel::option_tests
