// Fuzz target of the values clients send: an any argument of a request is
// read into a Variant (ReadAnyAsVariant, as the server reads it), and a
// Variant goes into an any and back (VariantToAny, AnyToVariant).
//
// Input: one byte choosing the transmission code sets, as a client's
// connection negotiates them (bits 0-1: char code set Windows-1251,
// ISO 8859-1, UTF-8 or ISO 8859-5; bit 2: GIOP 1.1 instead of 1.2; bit 3:
// wide code set UCS-4 instead of UTF-16), then a CDR encapsulation: a byte
// order octet, then a TypeCode and a value.
//
// Checks, for every input:
// - ReadAnyAsVariant throws nothing but VariantError, whose message begins
//   with "Unsupported value type in a remote call: ", and CORBA system
//   exceptions;
// - arrays in the Variant are nested no deeper than kMaxArrayDepth;
// - where it reads a value, omniORB's own reader of anys (which is safe on
//   the types accepted, and only on them) and AnyToVariant read the same;
// - the Variant made an any with VariantToAny reads back as the same Variant
//   (texts cut at a NUL, which a CORBA text cannot hold), both in place and
//   after the any is written to the wire in the server's own code sets and
//   read again by ReadAnyAsVariant.
// Under the sanitizers, nothing may read out of bounds, overflow, recurse
// without end or leak.
#include <omniORB4/CORBA.h>
#include <omniORB4/codeSets.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "corba/any_reader.h"
#include "corba/variant_any.h"
#include "fuzz_check.h"
#include "platform/errors.h"

namespace dravel {
namespace {

using omni::omniCodeSet;

[[noreturn]] void Fail(const char* what) { fuzz::Fail("variant any", what); }

struct CodeSets {
  omniCodeSet::TCS_C* narrow = nullptr;
  omniCodeSet::TCS_W* wide = nullptr;
};

// A code set of the version asked for, else of GIOP 1.2 (as the server falls
// back when a GIOP 1.1 client names none).
template <typename TCS, typename Get>
TCS* CodeSetFor(Get get, GIOP::Version version) {
  TCS* tcs = get(version);
  return tcs != nullptr ? tcs : get(GIOP::Version{1, 2});
}

CodeSets ChooseCodeSets(std::uint8_t selector) {
  static const std::remove_cv_t<decltype(omniCodeSet::ID_CP1251)> kNarrow[] = {
      omniCodeSet::ID_CP1251, omniCodeSet::ID_8859_1, omniCodeSet::ID_UTF_8, omniCodeSet::ID_8859_5};
  const auto narrow_id = kNarrow[selector & 3];
  const auto wide_id = selector & 8 ? omniCodeSet::ID_UCS_4 : omniCodeSet::ID_UTF_16;
  const GIOP::Version version = {1, static_cast<CORBA::Octet>(selector & 4 ? 1 : 2)};
  CodeSets sets;
  sets.narrow = CodeSetFor<omniCodeSet::TCS_C>([&](GIOP::Version v) { return omniCodeSet::getTCS_C(narrow_id, v); },
                                               version);
  sets.wide = CodeSetFor<omniCodeSet::TCS_W>([&](GIOP::Version v) { return omniCodeSet::getTCS_W(wide_id, v); },
                                             version);
  if (sets.narrow == nullptr || sets.wide == nullptr) Fail("a code set is not available");
  return sets;
}

int ArrayDepth(const Variant& v) {
  if (v.kind() != Variant::Kind::kArray) return 0;
  int deepest = 0;
  for (const Variant& item : v.array()) deepest = std::max(deepest, ArrayDepth(item));
  return deepest + 1;
}

void UseCodeSets(cdrStream& stream, const CodeSets& sets) {
  stream.TCS_C(sets.narrow);
  stream.TCS_W(sets.wide);
}

// The value as VariantToAny can send it: a text ends at its first NUL.
Variant Sendable(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kString: return Variant::String(v.string().substr(0, v.string().find('\0')));
    case Variant::Kind::kWideString: return Variant::WideString(v.wide_string().substr(0, v.wide_string().find(u'\0')));
    case Variant::Kind::kArray: {
      VariantArray items;
      for (const Variant& item : v.array()) items.push_back(Sendable(item));
      return Variant::Array(std::move(items));
    }
    default: return v;
  }
}

// The any as the server sends it (in its own code sets, which need no
// conversion), read back as the server reads an any.
Variant WireRoundTrip(const CORBA::Any& sent) {
  static const CodeSets native = ChooseCodeSets(0);  // Windows-1251, UTF-16, GIOP 1.2
  cdrEncapsulationStream out;
  UseCodeSets(out, native);
  sent >>= out;
  cdrEncapsulationStream in(static_cast<const CORBA::Octet*>(out.bufPtr()), out.bufSize());
  UseCodeSets(in, native);
  return corba::ReadAnyAsVariant(in);
}

}  // namespace
}  // namespace dravel

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The server's code sets: Windows-1251 for texts, UTF-16 for wide texts.
  int argc = 5;
  char name[] = "variant_any_fuzz", narrow_option[] = "-ORBnativeCharCodeSet", narrow[] = "windows-1251",
       wide_option[] = "-ORBnativeWCharCodeSet", wide[] = "UTF-16";
  char* argv[] = {name, narrow_option, narrow, wide_option, wide, nullptr};
  // The ORB lives as long as the process: the fuzzer ends with exit().
  static CORBA::ORB_var orb = CORBA::ORB_init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace dravel;
  if (size < 2) return 0;  // no code sets, or no byte order
  const CodeSets sets = ChooseCodeSets(data[0]);

  Variant value;
  try {
    cdrEncapsulationStream wire(data + 1, static_cast<CORBA::ULong>(size - 1));
    UseCodeSets(wire, sets);
    value = corba::ReadAnyAsVariant(wire);
  } catch (const VariantError& e) {
    if (!fuzz::StartsWith(e.what(), "Unsupported value type in a remote call: ")) Fail("refusal without its text");
    return 0;
  } catch (const CORBA::SystemException&) {
    return 0;  // no any: the request fails
  }
  if (ArrayDepth(value) > corba::kMaxArrayDepth) Fail("arrays nested deeper than the limit");

  // omniORB's reader, on a type known to be one of the few above.
  CORBA::Any by_orb;
  bool orb_read = true;
  try {
    cdrEncapsulationStream wire(data + 1, static_cast<CORBA::ULong>(size - 1));
    UseCodeSets(wire, sets);
    by_orb <<= wire;
  } catch (const CORBA::SystemException&) {
    orb_read = false;  // stricter than needed about what the server skips
  }
  if (orb_read && !fuzz::SameValue(corba::AnyToVariant(by_orb), value)) Fail("omniORB's reading differs");

  const Variant sendable = Sendable(value);
  CORBA::Any sent;
  corba::VariantToAny(value, sent);
  if (!fuzz::SameValue(corba::AnyToVariant(sent), sendable)) Fail("value changed through VariantToAny");
  if (!fuzz::SameValue(WireRoundTrip(sent), sendable)) Fail("value changed on the wire");
  return 0;
}
