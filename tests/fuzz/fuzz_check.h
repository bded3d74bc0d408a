// What the fuzz targets share: ending a run on a broken property, and
// comparing values where NaN equals NaN.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/variant.h"

namespace dravel::fuzz {

// A broken property ends the run as a crash; libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s property broken: %s\n", target, what);
  std::abort();
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Bitwise-equal numbers, except that any NaN equals any NaN (a NaN's sign and
// payload are no part of its value).
inline bool SameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// Variant equality with SameNumber for the numbers that may be NaN.
inline bool SameValue(const Variant& a, const Variant& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Variant::Kind::kDouble: return SameNumber(a.dbl(), b.dbl());
    case Variant::Kind::kCurrency: return SameNumber(a.currency(), b.currency());
    case Variant::Kind::kDate: return SameNumber(a.date(), b.date());
    case Variant::Kind::kArray: {
      if (a.array().size() != b.array().size()) return false;
      for (std::size_t i = 0; i < a.array().size(); ++i) {
        if (!SameValue(a.array()[i], b.array()[i])) return false;
      }
      return true;
    }
    default: return a == b;
  }
}

}  // namespace dravel::fuzz
