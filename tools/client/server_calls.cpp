/*
 * Wraps each server operation in a method that converts the arguments to CORBA types, calls
 * through object_ and turns a returned value into a Variant. The _var variables release strings
 * and values when the method ends, also when a CORBA exception passes through. The class keeps
 * nothing between calls but object_, a _ptr that holds no reference of its own, so whoever creates
 * a ServerCalls must keep the server object's reference alive.
 */
#include "client/server_calls.h"

#include "client/value_text.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "platform/cp1251.h"

namespace dravel::client {

namespace {

// Provider names and command texts travel as wide strings.
CORBA::WChar* Wide(const std::string& utf8) { return corba::NewCorbaWide(Cp1251ToUtf16(Utf8ToCp1251(utf8))); }

// The caller owns the result. Until _retn() hands it over, the _var frees the Any if the
// conversion throws.
CORBA::Any* AnyOf(const Variant& value) {
  CORBA::Any_var any = new CORBA::Any;
  corba::VariantToAny(value, any.inout());
  return any._retn();
}

Variant ValueOf(const CORBA::Any& any) { return corba::AnyToVariant(any); }

}  // namespace

std::vector<std::string> ServerCalls::ProviderNames() {
  CORBA::Any_var result = object_->AS_GetProviderNames();
  const Variant names = ValueOf(result.in());
  std::vector<std::string> list;
  // A reply that is no array counts as an empty list, not as a failure.
  if (names.kind() != Variant::Kind::kArray) return list;
  for (const Variant& name : names.array()) list.push_back(ValueText(name));
  return list;
}

Variant ServerCalls::GetRecords(const std::string& provider, std::int32_t count, std::int32_t options,
                                std::int32_t& delivered) {
  CORBA::WString_var name = Wide(provider);
  // CORBA does not allow a null pointer for a string argument, so having no command text means
  // sending an empty string.
  CORBA::WString_var command_text = Wide("");
  CORBA::Any_var params, owner_data;
  CORBA::Long records = 0;
  CORBA::Any_var packet =
      object_->AS_GetRecords(name, count, records, options, command_text, params.out(), owner_data.out());
  // Set only once the call has returned: after an exception the caller's variable keeps its old
  // value.
  delivered = records;
  return ValueOf(packet.in());
}

Variant ServerCalls::DataRequest(const std::string& provider, const std::string& cp1251_text) {
  CORBA::WString_var name = Wide(provider);
  // The text is passed on as it is, already in Windows-1251, whereas the provider name is
  // converted from UTF-8.
  CORBA::Any_var data = AnyOf(Variant::String(cp1251_text));
  CORBA::Any_var result = object_->AS_DataRequest(name, data.in());
  return ValueOf(result.in());
}

Variant ServerCalls::ApplyUpdates(const std::string& provider, const Variant& delta, std::int32_t max_errors,
                                  std::int32_t& error_count) {
  CORBA::WString_var name = Wide(provider);
  CORBA::Any_var packet = AnyOf(delta);
  CORBA::Long errors = 0;
  // The operation has this out parameter, so it must be received; it is released unread.
  CORBA::Any_var owner_data;
  CORBA::Any_var result = object_->AS_ApplyUpdates(name, packet.in(), max_errors, errors, owner_data.out());
  // The count is handed over beside the returned value, and only after a call that did not throw.
  error_count = errors;
  return ValueOf(result.in());
}

Variant ServerCalls::GetParams(const std::string& provider) {
  CORBA::WString_var name = Wide(provider);
  CORBA::Any_var owner_data;
  CORBA::Any_var result = object_->AS_GetParams(name, owner_data.out());
  return ValueOf(result.in());
}

Variant ServerCalls::RowRequest(const std::string& provider, const Variant& row, std::int32_t request_type) {
  CORBA::WString_var name = Wide(provider);
  CORBA::Any_var value = AnyOf(row);
  CORBA::Any_var owner_data;
  CORBA::Any_var result = object_->AS_RowRequest(name, value.in(), request_type, owner_data.out());
  return ValueOf(result.in());
}

void ServerCalls::Execute(const std::string& provider) {
  CORBA::WString_var name = Wide(provider);
  CORBA::WString_var command_text = Wide("");
  CORBA::Any_var params, owner_data;
  // Both out values are dropped, so a return without an exception is the only sign of success.
  object_->AS_Execute(name, command_text, params.out(), owner_data.out());
}

}  // namespace dravel::client
