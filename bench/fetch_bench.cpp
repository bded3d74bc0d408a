// A whole fetch of B0 taken apart, in process and without the ORB: the
// server's share (the provider writing packets of 1000 rows, as dravel-client
// asks for them), and the client's share (reading the packets back, and
// writing them as CSV as `dravel-client fetch --csv` does).
//
// B0 is the demo's: DRAVEL_BENCH_DEMO names a demo directory to use, else one
// is built (DRAVEL_BENCH_ROWS rows, default 100000). The client benchmarks
// use the first 20 packets.
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "client/row_output.h"
#include "demo_dir.h"
#include "engine/engine_config.h"
#include "platform/fs_path.h"
#include "platform/malloc_tuning.h"
#include "provider/data_packet_reader.h"
#include "provider/packet_format.h"
#include "remote/dravel.h"

namespace dravel {
namespace {

constexpr std::int32_t kPacketRows = 1000;
constexpr int kClientPackets = 20;

void UseDemo() {
  static const bool loaded = [] {
    // Multi-megabyte packets stay in the heap, as the server arranges at start.
    TuneMallocForPackets();
    EngineConfig::Load(FromFsPath(bench::DemoDir(100000) / EngineConfig::kFileName));
    return true;
  }();
  benchmark::DoNotOptimize(loaded);
}

// Fetches AdHocProvider (SELECT * FROM B0) to the end in packets; hands each
// packet to `take` and returns the rows delivered.
template <typename Take>
std::int64_t FetchB0(TDravel& object, Take take) {
  std::int64_t rows = 0;
  std::int32_t options = packet::kGetMetaData | packet::kGetReset;
  for (;;) {
    std::int32_t delivered = 0;
    Variant params, owner;
    Variant packet = object.AS_GetRecords("AdHocProvider", kPacketRows, delivered, options, "", params, owner);
    options = packet::kGetMetaData;
    rows += delivered;
    take(std::move(packet));
    if (delivered < kPacketRows) return rows;
  }
}

const std::vector<ByteArray>& ClientPackets() {
  static const std::vector<ByteArray> packets = [] {
    UseDemo();
    TDravel object;
    std::vector<ByteArray> kept;
    FetchB0(object, [&](Variant packet) {
      if (kept.size() < kClientPackets && packet.kind() == Variant::Kind::kBytes) kept.push_back(packet.bytes());
    });
    return kept;
  }();
  return packets;
}

void BM_ServerFetchB0(benchmark::State& state) {
  UseDemo();
  TDravel object;
  std::int64_t rows = 0;
  for (auto _ : state) rows += FetchB0(object, [](Variant packet) { benchmark::DoNotOptimize(packet); });
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_ServerFetchB0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClientReadPackets(benchmark::State& state) {
  const std::vector<ByteArray>& packets = ClientPackets();
  std::int64_t rows = 0;
  for (auto _ : state) {
    for (const ByteArray& bytes : packets) {
      DataPacket packet = ReadDataPacket(bytes);
      rows += static_cast<std::int64_t>(packet.rows.size());
    }
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_ClientReadPackets)->Unit(benchmark::kMillisecond);

void BM_ClientCsvPackets(benchmark::State& state) {
  const std::vector<ByteArray>& packets = ClientPackets();
  std::ofstream null_out("/dev/null", std::ios::binary);
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto output = client::MakeRowOutput(client::RowFormat::kCsv, null_out, client::RowSelection{}, 0);
    for (const ByteArray& bytes : packets) {
      DataPacket packet = ReadDataPacket(bytes);
      output->Packet(packet);
      rows += static_cast<std::int64_t>(packet.rows.size());
    }
    output->Finish();
    null_out.flush();
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_ClientCsvPackets)->Unit(benchmark::kMillisecond);

// What `dravel-client fetch --csv` does with each packet: the records written
// straight from the packet's text.
void BM_ClientCsvRawPackets(benchmark::State& state) {
  const std::vector<ByteArray>& packets = ClientPackets();
  std::vector<Variant> values;
  for (const ByteArray& bytes : packets) values.push_back(Variant::Bytes(bytes));
  std::ofstream null_out("/dev/null", std::ios::binary);
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto output = client::MakeRowOutput(client::RowFormat::kCsv, null_out, client::RowSelection{}, 0);
    for (const Variant& packet : values) output->RawPacket(packet);
    output->Finish();
    null_out.flush();
    rows += static_cast<std::int64_t>(values.size()) * kPacketRows;
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_ClientCsvRawPackets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dravel

BENCHMARK_MAIN();
