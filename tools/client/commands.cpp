#include "client/commands.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "client/value_text.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "platform/cp1251.h"

namespace dravel::client {

namespace {

// Command-line texts are UTF-8; the server reads Windows-1251 and UTF-16.
CORBA::WChar* Wide(const std::string& utf8) { return corba::NewCorbaWide(Cp1251ToUtf16(Utf8ToCp1251(utf8))); }

CORBA::Any* AnyOf(const Variant& value) {
  CORBA::Any_var any = new CORBA::Any;
  corba::VariantToAny(value, any.inout());
  return any._retn();
}

Variant ValueOf(const CORBA::Any& any) { return corba::AnyToVariant(any); }

std::int32_t Number(const std::string& text) {
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX) return static_cast<std::int32_t>(value);
  } catch (const std::exception&) {
  }
  throw CommandError("not a number: " + text);
}

std::int32_t NumberOr(const std::vector<std::string>& args, std::size_t index, std::int32_t otherwise) {
  return index < args.size() ? Number(args[index]) : otherwise;
}

ByteArray ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  return ByteArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Variant& packet) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (packet.kind() == Variant::Kind::kBytes) {
    out.write(reinterpret_cast<const char*>(packet.bytes().data()), static_cast<std::streamsize>(packet.bytes().size()));
  }
  if (!out) throw CommandError("cannot write " + path);
}

// Prints a value on a line of its own; nothing for the empty value.
void PrintValue(CommandContext& context, const Variant& value) {
  if (!value.is_empty()) context.out << ValueText(value) << '\n';
}

std::size_t PacketSize(const Variant& packet) {
  return packet.kind() == Variant::Kind::kBytes ? packet.bytes().size() : 0;
}

void ProvidersCommand(CommandContext& context, const std::vector<std::string>&) {
  CORBA::Any_var result = context.object->AS_GetProviderNames();
  const Variant names = ValueOf(result.in());
  if (names.kind() != Variant::Kind::kArray) return PrintValue(context, names);
  for (const Variant& name : names.array()) context.out << ValueText(name) << '\n';
}

void RequestCommand(CommandContext& context, const std::vector<std::string>& args) {
  CORBA::WString_var provider = Wide(args[0]);
  CORBA::Any_var data = AnyOf(Variant::String(Utf8ToCp1251(args[1])));
  CORBA::Any_var result = context.object->AS_DataRequest(provider, data.in());
  PrintValue(context, ValueOf(result.in()));
}

Variant GetRecords(CommandContext& context, const std::string& provider_name, std::int32_t count,
                   std::int32_t& records) {
  CORBA::WString_var provider = Wide(provider_name);
  CORBA::WString_var command_text = Wide("");
  CORBA::Any_var params, owner_data;
  CORBA::Long delivered = 0;
  CORBA::Any_var packet =
      context.object->AS_GetRecords(provider, count, delivered, 0, command_text, params.out(), owner_data.out());
  records = delivered;
  return ValueOf(packet.in());
}

void FetchCommand(CommandContext& context, const std::vector<std::string>& args) {
  std::int32_t records = 0;
  const Variant packet = GetRecords(context, args[0], NumberOr(args, 1, -1), records);
  context.out << records << " records, " << PacketSize(packet) << " bytes\n";
}

void SaveCommand(CommandContext& context, const std::vector<std::string>& args) {
  std::int32_t records = 0;
  const Variant packet = GetRecords(context, args[0], NumberOr(args, 2, -1), records);
  WriteBytes(args[1], packet);
  context.out << records << " records, " << PacketSize(packet) << " bytes\n";
}

void ParamsCommand(CommandContext& context, const std::vector<std::string>& args) {
  CORBA::WString_var provider = Wide(args[0]);
  CORBA::Any_var owner_data;
  CORBA::Any_var result = context.object->AS_GetParams(provider, owner_data.out());
  PrintValue(context, ValueOf(result.in()));
}

void ExecuteCommand(CommandContext& context, const std::vector<std::string>& args) {
  CORBA::WString_var provider = Wide(args[0]);
  CORBA::WString_var command_text = Wide(args.size() > 1 ? args[1] : "");
  CORBA::Any_var params, owner_data;
  context.object->AS_Execute(provider, command_text, params.out(), owner_data.out());
  PrintValue(context, ValueOf(params.in()));
}

void ApplyCommand(CommandContext& context, const std::vector<std::string>& args) {
  CORBA::WString_var provider = Wide(args[0]);
  CORBA::Any_var delta = AnyOf(Variant::Bytes(ReadBytes(args[1])));
  CORBA::Long errors = 0;
  CORBA::Any_var owner_data;
  CORBA::Any_var result =
      context.object->AS_ApplyUpdates(provider, delta.in(), NumberOr(args, 2, -1), errors, owner_data.out());
  context.out << errors << " errors\n";
  PrintValue(context, ValueOf(result.in()));
}

void RowRequestCommand(CommandContext& context, const std::vector<std::string>& args) {
  CORBA::WString_var provider = Wide(args[0]);
  CORBA::Any_var row = AnyOf(Variant::Bytes(ReadBytes(args[1])));
  CORBA::Any_var owner_data;
  CORBA::Any_var result = context.object->AS_RowRequest(provider, row.in(), NumberOr(args, 2, 0), owner_data.out());
  PrintValue(context, ValueOf(result.in()));
}

void SleepCommand(CommandContext&, const std::vector<std::string>& args) {
  std::this_thread::sleep_for(std::chrono::seconds(Number(args[0])));
}

}  // namespace

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"providers", 0, 0, "", "the provider names, one a line", ProvidersCommand},
      {"request", 2, 2, "PROVIDER TEXT", "data request with the text; prints the reply", RequestCommand},
      {"fetch", 1, 2, "PROVIDER [COUNT]", "fetches COUNT records (-1: all); prints the counts", FetchCommand},
      {"save", 2, 3, "PROVIDER FILE [COUNT]", "fetches and writes the data packet to FILE", SaveCommand},
      {"params", 1, 1, "PROVIDER", "prints the provider's parameters", ParamsCommand},
      {"execute", 1, 2, "PROVIDER [TEXT]", "executes with the command text; prints the parameters",
       ExecuteCommand},
      {"apply", 2, 3, "PROVIDER FILE [MAXERRORS]", "applies the delta packet in FILE", ApplyCommand},
      {"rowrequest", 2, 3, "PROVIDER FILE [TYPE]", "row request with the packet in FILE", RowRequestCommand},
      {"sleep", 1, 1, "SECONDS", "waits, keeping the server object", SleepCommand},
  };
  return commands;
}

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace dravel::client
