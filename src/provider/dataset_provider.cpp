#include "provider/dataset_provider.h"

#include <algorithm>

#include "engine/session.h"
#include "platform/errors.h"
#include "platform/malloc_tuning.h"
#include "platform/server_counters.h"
#include "provider/data_packet_writer.h"
#include "provider/delta_resolver.h"
#include "provider/packet_format.h"
#include "provider/packet_limit.h"
#include "provider/update_target.h"

namespace dravel {
namespace {

constexpr const char* kCommandTextRefused = "CommandText changes are not allowed";

// Address space reserved for a packet of all rows, whose size nobody knows
// beforehand: only the pages written are ever touched, and a packet that
// outgrows it is moved once into a larger block.
constexpr std::size_t kAllRowsReserve = std::size_t{1} << 30;

// A fetch that sent a packet this large gives the heap's free memory back
// when it ends.
constexpr std::size_t kReturnMemoryAfter = std::size_t{1} << 20;

// The bytes of a delta value; empty for null and empty.
std::span<const std::uint8_t> DeltaBytes(const Variant& delta) {
  switch (delta.kind()) {
    case Variant::Kind::kBytes: return delta.bytes();
    case Variant::Kind::kString:
      return {reinterpret_cast<const std::uint8_t*>(delta.string().data()), delta.string().size()};
    case Variant::Kind::kNull:
    case Variant::Kind::kEmpty: return {};
    default: throw VariantError("Invalid variant type conversion");
  }
}

}  // namespace

TDataSetProvider::TDataSetProvider(RemoteDataModule* owner, std::string name, Query& query)
    : CustomProvider(owner, std::move(name)), query_(query) {}

TDataSetProvider::~TDataSetProvider() {
  if (largest_packet_ >= kReturnMemoryAfter) ReturnFreeMemory();
}

std::size_t TDataSetProvider::ExpectedPacketSize(std::int32_t count) const {
  if (count < 0) return kAllRowsReserve;
  std::size_t per_row = bytes_per_row_ ? bytes_per_row_ + bytes_per_row_ / 4 : query_.fields().size() * 128;
  return std::min(kAllRowsReserve, static_cast<std::size_t>(count) * per_row + (64 << 10));
}

void TDataSetProvider::CloseIfOpenedHere() {
  if (opened_here_) query_.Close();
  opened_here_ = false;
  // Packets this large leave their blocks free inside the heap, where the
  // next fetch does not always find them again; a fetch of small ones
  // leaves nothing worth the walk.
  if (largest_packet_ >= kReturnMemoryAfter) ReturnFreeMemory();
  largest_packet_ = 0;
}

Variant TDataSetProvider::GetRecords(std::int32_t count, std::int32_t& recs_out, std::int32_t options,
                                     const std::string& command_text, Variant& /*params*/,
                                     Variant& /*owner_data*/) {
  recs_out = 0;
  if (!command_text.empty()) throw Error(kCommandTextRefused);
  // Someone else closed it (a new SQL text, say): whoever opens it next owns it.
  if (!query_.active()) opened_here_ = false;
  try {
    if (options & packet::kGetReset) {
      if (opened_here_) {
        CloseIfOpenedHere();
      } else if (query_.active()) {  // not ours to close: back to its first row
        query_.Close();
        query_.Open();
      }
      if (count == 0) return Variant();
    }
    if (!query_.active()) {
      query_.Open();
      opened_here_ = true;
    }
    return FetchRows(count, recs_out);
  } catch (...) {
    recs_out = 0;
    CloseIfOpenedHere();
    throw;
  }
}

Variant TDataSetProvider::FetchRows(std::int32_t count, std::int32_t& recs_out) {
  const std::size_t limit = packet::PacketSizeLimit();
  DataPacketWriter writer(query_.fields(), std::min(limit, ExpectedPacketSize(count)), limit);
  std::size_t head = writer.size();
  std::int32_t rows = 0;
  // Texts the engine reads as they are stored go from the column's UTF-8
  // straight into the packet, without a Windows-1251 value in between.
  const int field_count = query_.field_count();
  std::vector<bool> as_utf8(static_cast<std::size_t>(field_count));
  for (int i = 0; i < field_count; ++i) as_utf8[i] = query_.active() && query_.TextIsValue(i);
  while ((count < 0 || rows < count) && !query_.eof()) {
    writer.BeginRow();
    for (int i = 0; i < field_count; ++i) {
      if (as_utf8[i]) {
        std::optional<std::string_view> text = query_.TextUtf8(i);
        if (text && writer.TextUtf8(*text)) continue;
      }
      writer.Value(query_.value(i));
    }
    writer.EndRow();
    ++rows;
    query_.Next();
  }
  if (rows > 0) bytes_per_row_ = (writer.size() - head) / static_cast<std::size_t>(rows) + 1;
  recs_out = rows;
  ByteArray packet = writer.Finish();
  largest_packet_ = std::max(largest_packet_, packet.size());
  // Fewer rows than asked for: the result is exhausted, and the next fetch
  // runs the SQL text again.
  if (count < 0 || rows < count) CloseIfOpenedHere();
  ServerCounters().rows_delivered.fetch_add(static_cast<std::uint64_t>(rows), std::memory_order_relaxed);
  ServerCounters().bytes_delivered.fetch_add(packet.size(), std::memory_order_relaxed);
  return Variant::Bytes(std::move(packet));
}

Variant TDataSetProvider::ApplyUpdates(const Variant& delta, std::int32_t max_errors, std::int32_t& error_count,
                                       Variant& /*owner_data*/) {
  error_count = 0;
  std::span<const std::uint8_t> bytes = DeltaBytes(delta);
  if (bytes.empty()) return Variant::Null();
  DeltaPacket changes = ReadDeltaPacket(bytes);
  if (changes.changes.empty()) return Variant::Null();
  std::optional<std::string> table = FirstTableAfterFrom(query_.SqlText());
  if (!table) throw DatabaseError("Unable to find a table name in the SQL text");
  ResolveResult result = ResolveDelta(query_.session(), query_.database_name(), *table, changes, max_errors);
  error_count = result.error_count;
  if (result.error_count == 0) return Variant::Null();
  return Variant::Bytes(WriteDeltaPacket(result.errors));
}

Variant TDataSetProvider::GetParams(Variant& /*owner_data*/) {
  const Params& params = query_.params();
  if (params.empty()) return Variant::Null();
  VariantArray list;
  for (const Param& p : params) list.push_back(Variant::Array({Variant::String(p.name), p.value}));
  return Variant::Array(std::move(list));
}

Variant TDataSetProvider::RowRequest(const Variant& /*row*/, std::int32_t /*request_type*/,
                                     Variant& /*owner_data*/) {
  return Variant::Null();
}

void TDataSetProvider::Execute(const std::string& command_text, Variant& /*params*/, Variant& /*owner_data*/) {
  if (!command_text.empty()) throw Error(kCommandTextRefused);
  query_.ExecSQL();
}

}  // namespace dravel
