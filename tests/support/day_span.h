// The days a test's run covers, for the dated lines the server writes (the
// workstation log): a run that crosses midnight sees lines of either day.
#pragma once

#include <clocale>
#include <string>
#include <vector>

#include "platform/locale_text.h"

namespace dravel::test_support {

// What a date of the span reads as once Undated.
inline constexpr char kAnyDayOfTheRun[] = "<day>";

class DaySpan {
 public:
  // Begins today, in the short date format of the environment's locale, which
  // the server (started with the test's environment) writes too.
  DaySpan() : first_((std::setlocale(LC_TIME, ""), TodayShortDate())) {}

  // `text` with each date of the span (the first day or today) that begins a
  // line and is followed by two blanks written kAnyDayOfTheRun; any other
  // date stays and makes the comparison fail.
  std::string Undated(const std::string& text) const {
    const std::string days[] = {first_ + "  ", TodayShortDate() + "  "};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const bool line_start = at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
      bool replaced = false;
      for (const std::string& day : days) {
        if (line_start && text.compare(at, day.size(), day) == 0) {
          out += std::string(kAnyDayOfTheRun) + "  ";
          at += day.size();
          replaced = true;
          break;
        }
      }
      if (!replaced) out += text[at++];
    }
    return out;
  }
  std::vector<std::string> Undated(std::vector<std::string> lines) const {
    for (std::string& line : lines) line = Undated(line);
    return lines;
  }

 private:
  std::string first_;
};

}  // namespace dravel::test_support
