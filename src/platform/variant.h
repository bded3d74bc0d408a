// Variant: the value that travels between client and server (any on the
// wire), and between the layers of the server.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dravel {

// Distinct wrappers so that currency and date are not mistaken for a double.
struct CurrencyValue {
  double value = 0;
  bool operator==(const CurrencyValue&) const = default;
};
// Days since 1899-12-30; the fraction is the time of day.
struct DateValue {
  double days = 0;
  bool operator==(const DateValue&) const = default;
};
struct NullValue {
  bool operator==(const NullValue&) const = default;
};

class Variant;
using VariantArray = std::vector<Variant>;
using ByteArray = std::vector<std::uint8_t>;

class Variant {
 public:
  // Do not reorder: the index of the storage is the kind.
  enum class Kind {
    kEmpty,
    kNull,
    kSmallInt,
    kInteger,
    kByte,
    kDouble,
    kCurrency,
    kDate,
    kBoolean,
    kString,      // single-byte text, Windows-1251
    kWideString,  // UTF-16
    kArray,
    kBytes,
  };

  Variant() = default;  // empty (unassigned)
  static Variant Null() { return Variant(NullValue{}); }
  static Variant SmallInt(std::int16_t v) { return Variant(v); }
  static Variant Integer(std::int32_t v) { return Variant(v); }
  static Variant Byte(std::uint8_t v) { return Variant(v); }
  static Variant Double(double v) { return Variant(v); }
  static Variant Currency(double v) { return Variant(CurrencyValue{v}); }
  static Variant Date(double days) { return Variant(DateValue{days}); }
  static Variant Boolean(bool v) { return Variant(v); }
  static Variant String(std::string v) { return Variant(std::move(v)); }
  static Variant WideString(std::u16string v) { return Variant(std::move(v)); }
  static Variant Array(VariantArray v) { return Variant(std::move(v)); }
  static Variant Bytes(ByteArray v) { return Variant(std::move(v)); }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool is_empty() const { return kind() == Kind::kEmpty; }
  bool is_null() const { return kind() == Kind::kNull; }

  // Typed access; REQUIRES: kind() is the matching kind.
  std::int16_t small_int() const { return std::get<std::int16_t>(value_); }
  std::int32_t integer() const { return std::get<std::int32_t>(value_); }
  std::uint8_t byte() const { return std::get<std::uint8_t>(value_); }
  double dbl() const { return std::get<double>(value_); }
  double currency() const { return std::get<CurrencyValue>(value_).value; }
  double date() const { return std::get<DateValue>(value_).days; }
  bool boolean() const { return std::get<bool>(value_); }
  const std::string& string() const { return std::get<std::string>(value_); }
  const std::u16string& wide_string() const { return std::get<std::u16string>(value_); }
  const VariantArray& array() const { return std::get<VariantArray>(value_); }
  const ByteArray& bytes() const { return std::get<ByteArray>(value_); }

  // The text form of a request value: wide text in Windows-1251 (what the code
  // page lacks becomes "?"), single-byte text unchanged, empty as "", numbers,
  // currency, dates and truth values in the user's locale. Null, arrays, byte
  // arrays and dates outside the years 1 to 9999 throw VariantError "Invalid
  // variant type conversion".
  std::string ToText() const;

  bool operator==(const Variant& other) const { return value_ == other.value_; }

 private:
  using Storage = std::variant<std::monostate, NullValue, std::int16_t, std::int32_t, std::uint8_t, double,
                               CurrencyValue, DateValue, bool, std::string, std::u16string, VariantArray,
                               ByteArray>;
  template <typename T>
  explicit Variant(T v) : value_(std::move(v)) {}

  Storage value_;
};

// Name of a kind, for messages and test output.
const char* KindName(Variant::Kind kind);

}  // namespace dravel
