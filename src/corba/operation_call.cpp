#include "corba/operation_call.h"

#include <cstring>

#include "corba/any_reader.h"
#include "corba/server_object.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::corba {

OperationCall::OperationCall(const AppServerOperation& operation, const char* wire_name, AppServer& app)
    : omniCallDescriptor(Run, wire_name, std::strlen(wire_name) + 1, false, nullptr, 0, true),
      operation_(operation),
      app_(app),
      slots_(operation.params.size()) {}

void OperationCall::unmarshalArguments(cdrStream& stream) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    switch (operation_.params[i]) {
      case Param::kInWString: slots_[i].text = stream.unmarshalWString(0); break;
      case Param::kInLong: slots_[i].number <<= stream; break;
      case Param::kInAny:
        // Not through omniORB's reader of anys: see any_reader.h. A refused
        // type ends the request here, since the rest of it cannot be found;
        // the client sees what any failed operation gives.
        try {
          slots_[i].value = ReadAnyAsVariant(stream);
        } catch (const VariantError& failure) {
          Fail(failure.what());
        }
        break;
      case Param::kOutLong:
      case Param::kOutAny: break;
    }
  }
}

void OperationCall::marshalReturnedValues(cdrStream& stream) {
  if (operation_.returns_value) {
    if (!result_set_) VariantToAny(Variant(), result_);
    result_ >>= stream;
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    switch (operation_.params[i]) {
      case Param::kOutLong: slots_[i].number >>= stream; break;
      case Param::kOutAny:
        if (!slots_[i].any_set) VariantToAny(Variant(), slots_[i].any);
        slots_[i].any >>= stream;
        break;
      case Param::kInWString:
      case Param::kInLong:
      case Param::kInAny: break;
    }
  }
}

std::string OperationCall::Text(int index) const {
  const CORBA::WChar* wide = slots_.at(static_cast<std::size_t>(index)).text.in();
  // A provider name is ASCII as a rule: the same in both code pages.
  std::string text;
  for (const CORBA::WChar* unit = wide; unit != nullptr && *unit != 0; ++unit) {
    if (*unit >= 0x80) return Utf16ToCp1251(WideFromCorba(wide));
    text.push_back(static_cast<char>(*unit));
  }
  return text;
}

std::int32_t OperationCall::Long(int index) const { return slots_.at(static_cast<std::size_t>(index)).number; }

const Variant& OperationCall::Value(int index) const { return slots_.at(static_cast<std::size_t>(index)).value; }

void OperationCall::SetLong(int index, std::int32_t value) { slots_.at(static_cast<std::size_t>(index)).number = value; }

void OperationCall::SetValue(int index, const Variant& value) {
  Slot& slot = slots_.at(static_cast<std::size_t>(index));
  VariantToAny(value, slot.any);
  slot.any_set = true;
}

void OperationCall::SetResult(Variant value) {
  result_set_ = true;
  if (value.kind() != Variant::Kind::kBytes || value.bytes().empty()) return VariantToAny(value, result_);
  result_bytes_ = std::move(value);
  const ByteArray& bytes = result_bytes_.bytes();
  const auto length = static_cast<CORBA::ULong>(bytes.size());
  // A sequence that borrows the buffer (release false): omniORB only reads it
  // when it writes the reply, and result_bytes_ outlives result_.
  CORBA::OctetSeq_var borrowed =
      new CORBA::OctetSeq(length, length, const_cast<CORBA::Octet*>(bytes.data()), false);
  result_ <<= borrowed._retn();  // the any owns the sequence object, not the bytes
  // The wire shows sequence<octet>, not omniORB's typedef around it.
  CORBA::TypeCode_var plain = CORBA::_tc_OctetSeq->content_type();
  result_.type(plain);
}

std::optional<std::string> OperationCall::Provider() const {
  if (slots_.empty() || operation_.params[0] != Param::kInWString || slots_[0].text.in() == nullptr) {
    return std::nullopt;
  }
  return Text(0);
}

void OperationCall::Fail(std::string text) {
  failure_ = std::move(text);
  throw CORBA::UNKNOWN(kEUnexpected, CORBA::COMPLETED_YES);
}

void OperationCall::Run(omniCallDescriptor* descriptor, omniServant*) {
  auto* call = static_cast<OperationCall*>(descriptor);
  std::optional<std::string> failure;
  try {
    call->operation_.run(*call, call->app_);
  } catch (const std::exception& error) {
    // Whatever failed, the client learns only that the call failed: the
    // error's text is neither sent nor shown; it goes to the server's log.
    failure = error.what();
  } catch (...) {
    failure = "an error that carries no text";
  }
  if (call->after_run_) call->after_run_(failure.has_value());
  if (failure) call->Fail(std::move(*failure));
}

}  // namespace dravel::corba
