// Dates in packets: days since 1899-12-30 <-> "YYYY-MM-DD", "HH:MM:SS[.mmm]"
// and "YYYY-MM-DDTHH:MM:SS[.mmm]".
#include <cstdint>

#include "platform/day_count.h"
#include "provider/packet_values.h"

namespace dravel::packet {
namespace {

// A packet's time has its milliseconds in three digits or none.
bool IsTimeForm(std::string_view text) { return text.size() == 8 || text.size() == 12; }

}  // namespace

bool AppendDays(PacketBuffer& out, FieldKind kind, double days) {
  if (!IsCalendarDays(days)) return false;
  const DayAndTime split = SplitDays(days);
  if (!IsCalendarDay(split.day)) return false;  // 9999-12-31 rounded up to midnight
  char* p = out.Reserve(32);
  bool date = kind != FieldKind::kTime || split.day != 0;
  bool time = kind != FieldKind::kDate || split.time != 0;
  if (date) p = PutIsoDate(p, split.day);
  if (date && time) *p++ = 'T';
  if (time) p = PutIsoTime(p, split.time);
  out.Commit(p);
  return true;
}

std::optional<double> ParseDays(std::string_view text) {
  std::optional<std::int64_t> day = 0, ms = 0;
  if (text.size() == 10) {
    day = ReadIsoDate(text);
  } else if (IsTimeForm(text)) {
    ms = ReadIsoTime(text);
  } else if (text.size() > 11 && text[10] == 'T' && IsTimeForm(text.substr(11))) {
    day = ReadIsoDate(text.substr(0, 10));
    ms = ReadIsoTime(text.substr(11));
  } else {
    return std::nullopt;
  }
  if (!day || !ms || !IsCalendarDay(*day)) return std::nullopt;
  return JoinDays(*day, *ms);
}

}  // namespace dravel::packet
