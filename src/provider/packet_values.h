// How one field value is written in, and read from, an attribute of a ROW
// element. The forms (docs/PACKETS.md):
//   texts and memos  UTF-8; & < > " escaped; TAB LF CR as &#9; &#10; &#13;;
//                    the bytes XML 1.0 cannot carry (the other controls
//                    0x00..0x1F and the unassigned 0x98) as U+E000 + byte
//   integers         decimal
//   r8 / Money       the shortest decimal that reads back to the same bits
//                    ("0.1", "-0", "1e-310", "inf", "nan")
//   boolean          "TRUE" / "FALSE"
//   date, time,      "YYYY-MM-DD", "HH:MM:SS[.mmm]", "YYYY-MM-DDTHH:MM:SS[.mmm]";
//   datetime         a date with a time of day, or a time with a date part,
//                    is written in the datetime form; millisecond resolution
//   graphics, blobs  base64 (RFC 4648, with padding)
// A null value is no attribute at all; an empty text is attr="".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/field_def.h"
#include "platform/variant.h"
#include "provider/packet_buffer.h"

namespace dravel::packet {

// Attribute content of Windows-1251 text (escaped as above).
void AppendText(PacketBuffer& out, std::string_view cp1251);
// The same bytes as AppendText of `utf8` converted to Windows-1251, written
// straight from the UTF-8 when every character of it is one of the code page
// in its shortest form; returns false, with nothing written, otherwise.
// Throws as AppendText would when the packet's limit is reached.
[[nodiscard]] bool AppendTextUtf8(PacketBuffer& out, std::string_view utf8);
// The Windows-1251 text of attribute content (after XML unescaping). UTF-8
// characters outside the code page become "?".
std::string DecodeText(std::string_view utf8);

void AppendInteger(PacketBuffer& out, std::int64_t value);
void AppendDouble(PacketBuffer& out, double value);
void AppendBoolean(PacketBuffer& out, bool value);
// Days since 1899-12-30 in the form of `kind` (kDate, kTime or kDateTime).
// Returns false for a value outside the years 1..9999 (or not finite).
[[nodiscard]] bool AppendDays(PacketBuffer& out, FieldKind kind, double days);
void AppendBase64(PacketBuffer& out, std::span<const std::uint8_t> bytes);

// Any value in the form of `kind`, converting where the value has a sound
// form of that kind (an integral double in an integer field, a number in a
// text field, ...). Returns false when it has none; nothing is written then.
// REQUIRES: value is neither null nor empty.
[[nodiscard]] bool AppendValue(PacketBuffer& out, FieldKind kind, const Variant& value);

// The value of attribute content `utf8` (unescaped) in a field of `kind`:
// texts as String, kSmallInt as SmallInt, kInteger/kWord/kAutoInc as
// Integer, kLargeInt as Integer when it fits 32 bits else Double, kFloat as
// Double, kCurrency as Currency, the date kinds as Date, kBoolean as
// Boolean, graphics and blobs as Bytes. nullopt when the text is no value of
// that kind.
std::optional<Variant> DecodeValue(FieldKind kind, std::string_view utf8);

// Days since 1899-12-30 of a date, time or datetime form above; nullopt for
// any other text. A day before 1899-12-30 has a negative whole part and a
// positive time fraction (-1.25 is 1899-12-29 06:00), as the engine counts.
std::optional<double> ParseDays(std::string_view text);

}  // namespace dravel::packet
