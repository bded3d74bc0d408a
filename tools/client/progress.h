// The progress line of a long fetch on standard error: "Provider1: 12000
// rows", rewritten in place after every packet while more are coming, and
// wiped when the fetch ends. Shown only where standard error is a terminal.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace dravel::client {

class Progress {
 public:
  Progress(std::ostream& err, bool enabled, std::string label);
  // Wipes the line, also when the fetch failed.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(std::int64_t rows);

 private:
  std::ostream& err_;
  const bool enabled_;
  const std::string label_;
  bool shown_ = false;
};

}  // namespace dravel::client
