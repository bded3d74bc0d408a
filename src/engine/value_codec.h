// How field values are stored in SQLite and delivered as Variants.
//
//   texts (String, FixedChar, Memo, FmtMemo)  TEXT in UTF-8      <-> Windows-1251 string
//   SmallInt, Integer, Word, AutoInc          INTEGER            <-> small/32-bit integer
//   LargeInt                                  INTEGER            <-> double (Variant has no 64-bit kind)
//   Float                                     REAL               <-> double
//   Currency                                  REAL               <-> currency
//   Boolean                                   INTEGER 0 / 1      <-> boolean
//   Date                                      TEXT 'YYYY-MM-DD'  <-> date
//   Time                                      TEXT 'HH:MM:SS[.mmm]'
//   DateTime                                  TEXT 'YYYY-MM-DD HH:MM:SS[.mmm]'
//   Graphic, Blob                             BLOB               <-> byte array
//   any kind                                  NULL               <-> null
//
// Dates travel as days since 1899-12-30 with the time of day as fraction; a
// day before that has a negative whole part and a positive time fraction
// (-1.25 is 1899-12-29 06:00). Times are kept to the millisecond.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel {

// ---- dates ----

std::string FormatDate(double days);      // 'YYYY-MM-DD'
std::string FormatTime(double days);      // 'HH:MM:SS', '.mmm' added when not whole seconds
std::string FormatDateTime(double days);  // 'YYYY-MM-DD HH:MM:SS[.mmm]'
// Reads any of the three forms (a "T" may stand for the blank); a time alone
// is a time of 1899-12-30. Nullopt for any other text.
std::optional<double> ParseDateText(std::string_view text);

}  // namespace dravel
