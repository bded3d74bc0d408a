// Fuzz target of the packed list of number pairs that rebuilds RASP2.
//
// Checks, for every input, against an independent reading of the layout:
// - ParsePackedPairs throws nothing but ConvertError, and its message quotes
//   the field's stripped text with "0" in front;
// - it returns exactly the pairs (and fails exactly where) the reference says;
// - every pair it returns has both numbers in 1..999999, and there are at most
//   99 of them, never more than the count field;
// - nothing past character 1191 (3 + 12 * 99) changes the outcome.
//
// Built with clang's libFuzzer (tests/fuzz/CMakeLists.txt) and, without a
// fuzzing engine, by the replay test that runs every committed input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/packed_pairs.h"
#include "platform/errors.h"

namespace {

using dravel::NumberPair;

// The longest text the rebuild looks at: "_", a two-character count and 99
// pairs of two six-character numbers.
constexpr size_t kLongestLookedAt = 3 + 12 * 99;

struct Outcome {
  std::vector<NumberPair> pairs;
  std::optional<std::string> error;  // the ConvertError message, when it failed
  bool operator==(const Outcome&) const = default;
};

[[noreturn]] void Fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "packed pairs property broken: %s (input of %zu bytes)\n", what, input.size());
  std::abort();
}

Outcome Run(std::string_view text) {
  Outcome out;
  try {
    out.pairs = dravel::ParsePackedPairs(text);
  } catch (const dravel::ConvertError& e) {
    out.error = e.what();  // a C text: a NUL of the field ends it
  }
  // Any other exception escapes and ends the run as a crash.
  return out;
}

// The reference reading of one field, written without the platform's
// conversion: characters 1-based from `position`, as many as there are;
// blanks and control characters (codes up to 32) dropped at both ends; an
// empty field reads 0; anything but digits fails.
struct Field {
  std::int32_t value = 0;
  std::optional<std::string> error;
};

Field ReferenceField(std::string_view text, size_t position, size_t length) {
  std::string_view field;
  if (position - 1 < text.size()) field = text.substr(position - 1, length);
  while (!field.empty() && static_cast<unsigned char>(field.front()) <= 32) field.remove_prefix(1);
  while (!field.empty() && static_cast<unsigned char>(field.back()) <= 32) field.remove_suffix(1);
  Field f;
  for (char c : field) {
    if (c < '0' || c > '9') {
      f.error = "'0" + std::string(field) + "' is not a valid integer value";
      // The message is read back as a C text, which a NUL ends.
      f.error->resize(std::min(f.error->find('\0'), f.error->size()));
      return f;
    }
    f.value = f.value * 10 + (c - '0');  // six digits at most: no overflow
  }
  return f;
}

Outcome Reference(std::string_view text) {
  Outcome out;
  const Field count = ReferenceField(text, 2, 2);
  if (count.error) {
    out.error = count.error;
    return out;
  }
  for (std::int32_t b = 1; b <= count.value; ++b) {
    const Field first = ReferenceField(text, 12 * b - 8, 6);
    const Field second = ReferenceField(text, 12 * b - 2, 6);
    // Both numbers are read before the skip test.
    if (first.error || second.error) {
      out.pairs.clear();
      out.error = first.error ? first.error : second.error;
      return out;
    }
    if (first.value > 0 && second.value > 0) out.pairs.emplace_back(first.value, second.value);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome got = Run(text);

  if (got.error) {
    const std::string& m = *got.error;
    const std::string_view tail = "' is not a valid integer value";
    if (m.compare(0, 2, "'0") != 0) Fail("message does not quote a 0-prefixed field", text);
    // A field without NUL is quoted whole: "0" and at most six characters.
    if (text.find('\0') == std::string_view::npos) {
      if (m.size() < 2 + tail.size() || m.compare(m.size() - tail.size(), tail.size(), tail) != 0) {
        Fail("message is not the conversion message", text);
      }
      if (m.size() - tail.size() - 1 > 7) Fail("quoted field longer than a number field", text);
    }
    if (!got.pairs.empty()) Fail("pairs returned with a failure", text);
  } else {
    if (got.pairs.size() > 99) Fail("more than 99 pairs", text);
    const Field count = ReferenceField(text, 2, 2);
    if (got.pairs.size() > static_cast<size_t>(count.value)) Fail("more pairs than the count", text);
    for (const auto& [a, b] : got.pairs) {
      if (a < 1 || a > 999999 || b < 1 || b > 999999) Fail("pair number outside 1..999999", text);
    }
  }

  if (!(got == Reference(text))) Fail("outcome differs from the reference reading", text);
  if (size > kLongestLookedAt && !(Run(text.substr(0, kLongestLookedAt)) == got)) {
    Fail("characters past the last possible pair changed the outcome", text);
  }
  return 0;
}
