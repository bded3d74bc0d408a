/*
 * Folds letter case one byte at a time, without consulting the C locale.
 */
#include "engine/names.h"

namespace dravel {
namespace {

unsigned char Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // 0xE0 to 0xFF lie exactly 32 above their capitals; 0xB8 does not, hence its own line.
  if (c >= 0xE0) return static_cast<unsigned char>(c - 32);  // а..я
  if (c == 0xB8) return 0xA8;                                  // ё
  return c;
}

}  // namespace

std::string UpperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  // Folding never changes a length, so different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(static_cast<unsigned char>(a[i])) != Upper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace dravel
