/*
 * Turns day counts into ISO texts and back. Formatting splits the double into a whole day and
 * milliseconds, then writes each part through a stack buffer. Parsing tells the three forms apart
 * by length and separator before any digit is read.
 */
#include "engine/value_codec.h"

#include <cstdint>

#include "platform/day_count.h"

namespace dravel {
namespace {

void AppendDate(std::string& out, std::int64_t day) {
  char buf[32];
  out.append(buf, PutIsoDate(buf, day));
}

void AppendTime(std::string& out, std::int64_t ms) {
  char buf[32];
  out.append(buf, PutIsoTime(buf, ms));
}

}  // namespace

std::string FormatDate(double days) {
  std::string out;
  AppendDate(out, SplitDays(days).day);
  return out;
}

std::string FormatTime(double days) {
  std::string out;
  AppendTime(out, SplitDays(days).time);
  return out;
}

std::string FormatDateTime(double days) {
  // One split feeds both halves: -1.25 gives day -1 and 21600000 ms, so "1899-12-29 06:00:00".
  DayAndTime parts = SplitDays(days);
  std::string out;
  AppendDate(out, parts.day);
  out += ' ';
  AppendTime(out, parts.time);
  return out;
}

std::optional<double> ParseDateText(std::string_view text) {
  if (text.size() == 10) {
    auto day = ReadIsoDate(text);
    if (!day) return std::nullopt;
    return static_cast<double>(*day);
  }
  if (text.size() >= 8 && text[2] == ':') {
    auto ms = ReadIsoTime(text);
    if (!ms) return std::nullopt;
    return JoinDays(0, *ms);
  }
  // 19 is date, separator and "HH:MM:SS" (10 + 1 + 8); testing it first keeps text[10] in range.
  if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
  auto day = ReadIsoDate(text.substr(0, 10));
  auto ms = ReadIsoTime(text.substr(11));
  if (!day || !ms) return std::nullopt;
  return JoinDays(*day, *ms);
}

}  // namespace dravel
