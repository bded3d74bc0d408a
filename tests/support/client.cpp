// Client: one server object of the test process, with typed calls.
#include <algorithm>
#include <cctype>

#include "platform/cp1251.h"
#include "provider/data_packet_reader.h"
#include "server_harness.h"

namespace dravel::test_support {

namespace {

// Runs a stub call; a system exception becomes CallFailed.
template <typename Call>
auto Guarded(Call call) {
  // Only CORBA system exceptions are translated; errors thrown by the value conversions or by the
  // lambda itself pass through unchanged.
  try {
    return call();
  } catch (const CORBA::SystemException& failure) {
    // COMPLETED_MAYBE counts as not completed here, the same as COMPLETED_NO.
    throw CallFailed(failure._name(), failure.minor(), failure.completed() == CORBA::COMPLETED_YES);
  }
}

std::string TextOf(const Variant& value) {
  if (value.kind() == Variant::Kind::kString) return value.string();
  // Wide texts are converted so that callers get Windows-1251 bytes whichever string kind came
  // back.
  if (value.kind() == Variant::Kind::kWideString) return Utf16ToCp1251(value.wide_string());
  throw std::runtime_error(std::string("not a text: ") + KindName(value.kind()));
}

}  // namespace

std::size_t Fetched::Field(std::string_view name) const {
  // An exact match is looked for first on either store, so it wins over a field that differs only
  // in letter case.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name) return i;
  }
  // PostgreSQL keeps the names of unquoted DDL in lower case: a field of an
  // undeclared result is "p0" there, and a name matches it letter case ignored.
  const auto same_but_case = [](std::string_view a, std::string_view b) {
    // The form with both ends also compares the lengths, so "p0" does not match "p01".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // tolower() is undefined for negative values, which Windows-1251 letters above 127 would be
      // as plain char.
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  };
  // The store is part of the loop condition: on SQLite the loop does not run and a name in another
  // letter case is not found.
  for (std::size_t i = 0; OnPostgres() && i < fields.size(); ++i) {
    if (same_but_case(fields[i].name, name)) return i;
  }
  throw std::out_of_range("no field " + std::string(name));
}

std::vector<Variant> Fetched::Column(std::string_view field) const {
  // Looked up once before the rows, so an unknown field throws even when there are no rows.
  const std::size_t index = Field(field);
  std::vector<Variant> values;
  for (const std::vector<Variant>& row : rows) values.push_back(row[index]);
  return values;
}

Client::Client(const ServerProcess& server, const std::string& instance_name) : Client(server.ior(), instance_name) {}

Client::Client(const std::string& address, const std::string& instance_name) {
  // Address, factory and instance are all resolved inside one guard, so a server that cannot be
  // reached shows as CallFailed.
  object_ = Guarded([&] {
    CORBA::Object_var object = ClientOrb()->string_to_object(address.c_str());
    Dravel5::DravelFactory_var factory = Dravel5::DravelFactory::_narrow(object);
    // _narrow() gives nil for an object of another type. This error is no CORBA exception and
    // leaves Guarded() as it is.
    if (CORBA::is_nil(factory)) throw std::runtime_error("no factory at " + address);
    return factory->CreateInstance(instance_name.c_str());
  });
}

Variant Client::GetProviderNames() {
  return Guarded([&] {
    // The _var frees the answer when the lambda ends, so the value has to be taken out of it
    // before that. The other calls follow the same pattern.
    CORBA::Any_var names = object_->AS_GetProviderNames();
    return ValueOf(names.in());
  });
}

std::vector<std::string> Client::ProviderNames() {
  const Variant names = GetProviderNames();
  std::vector<std::string> texts;
  // A null answer means an empty list here, and array() is not asked for.
  if (names.is_null()) return texts;
  for (const Variant& name : names.array()) texts.push_back(TextOf(name));
  return texts;
}

Variant Client::DataRequest(const std::string& provider, const Variant& value) {
  return Guarded([&] {
    CORBA::WString_var name = Wide(provider);
    CORBA::Any_var data = AnyOf(value);
    CORBA::Any_var result = object_->AS_DataRequest(name.in(), data.in());
    return ValueOf(result.in());
  });
}

Variant Client::Request(const std::string& provider, const std::string& text) {
  // The text goes out as a narrow string value, with its bytes unchanged.
  return DataRequest(provider, Variant::String(text));
}

Fetched Client::Fetch(const std::string& provider, std::int32_t count, std::int32_t options,
                      const std::string& command_text) {
  Fetched fetched;
  // The lambda fills the side results in `fetched` and returns the packet itself. Decoding comes
  // after the guard, because by then the remote call is over.
  const Variant packet = Guarded([&] {
    CORBA::WString_var name = Wide(provider);
    CORBA::WString_var command = Wide(command_text);
    // The stub takes this by reference and writes the record count into it.
    CORBA::Long recs_out = 0;
    CORBA::Any_var params, owner_data;
    CORBA::Any_var result =
        object_->AS_GetRecords(name.in(), count, recs_out, options, command.in(), params.out(), owner_data.out());
    fetched.recs_out = recs_out;
    fetched.params = ValueOf(params.in());
    fetched.owner_data = ValueOf(owner_data.in());
    return ValueOf(result.in());
  });
  // An answer in bytes is a data packet and is split into fields and rows. An empty answer leaves
  // both lists empty, with recs_out, params and owner_data still set, and any other kind is an
  // error.
  if (packet.kind() == Variant::Kind::kBytes) {
    DataPacket read = ReadDataPacket(packet.bytes());
    fetched.fields = std::move(read.fields);
    fetched.rows = std::move(read.rows);
  } else if (!packet.is_empty()) {
    throw std::runtime_error(std::string("AS_GetRecords answered ") + KindName(packet.kind()));
  }
  return fetched;
}

Applied Client::Apply(const std::string& provider, const DeltaPacket& delta, std::int32_t max_errors) {
  // Builds the packet and leaves the call to ApplyValue(), which also takes values that are not a
  // packet.
  return ApplyValue(provider, Variant::Bytes(WriteDeltaPacket(delta)), max_errors);
}

Applied Client::ApplyValue(const std::string& provider, const Variant& delta, std::int32_t max_errors) {
  Applied applied;
  applied.result = Guarded([&] {
    CORBA::WString_var name = Wide(provider);
    CORBA::Any_var changes = AnyOf(delta);
    CORBA::Long error_count = 0;
    CORBA::Any_var owner_data;
    CORBA::Any_var result = object_->AS_ApplyUpdates(name.in(), changes.in(), max_errors, error_count, owner_data.out());
    applied.error_count = error_count;
    return ValueOf(result.in());
  });
  // Only an answer in bytes is read as a packet of rejected changes. With any other kind `errors`
  // stays empty, and the caller finds the raw answer in `result`.
  if (applied.result.kind() == Variant::Kind::kBytes) applied.errors = ReadDeltaPacket(applied.result.bytes()).changes;
  return applied;
}

void Client::Execute(const std::string& provider, const std::string& command_text) {
  Guarded([&] {
    CORBA::WString_var name = Wide(provider);
    CORBA::WString_var command = Wide(command_text);
    // Nobody reads these two, but the stub hands over memory for them that the _vars free.
    CORBA::Any_var params, owner_data;
    object_->AS_Execute(name.in(), command.in(), params.out(), owner_data.out());
  });
}

Variant Client::GetParams(const std::string& provider) {
  return Guarded([&] {
    CORBA::WString_var name = Wide(provider);
    CORBA::Any_var owner_data;
    // The owner data is received and dropped; only the parameters are returned.
    CORBA::Any_var result = object_->AS_GetParams(name.in(), owner_data.out());
    return ValueOf(result.in());
  });
}

Variant Client::RowRequest(const std::string& provider, const Variant& row, std::int32_t request_type) {
  return Guarded([&] {
    CORBA::WString_var name = Wide(provider);
    CORBA::Any_var value = AnyOf(row);
    CORBA::Any_var owner_data;
    CORBA::Any_var result = object_->AS_RowRequest(name.in(), value.in(), request_type, owner_data.out());
    return ValueOf(result.in());
  });
}

// Assigning nil releases this process's reference. No call may follow on this Client, as it has no
// object left.
void Client::Release() { object_ = Dravel5::IDravel::_nil(); }

}  // namespace dravel::test_support
