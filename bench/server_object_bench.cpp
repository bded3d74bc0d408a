// The server object's own work, in process and without the ORB: making one
// (its 32 queries and providers), finding a provider by name, a data request
// that sets an SQL text, and the first fetch that opens a query. Against the
// remote figures of bench/run.sh these show what the ORB adds.
#include <benchmark/benchmark.h>

#include "demo_dir.h"
#include "engine/engine_config.h"
#include "platform/fs_path.h"
#include "remote/dravel.h"

namespace dravel {
namespace {

void UseDemo() {
  static const bool loaded = [] {
    EngineConfig::Load(FromFsPath(bench::DemoDir(100) / EngineConfig::kFileName));
    return true;
  }();
  benchmark::DoNotOptimize(loaded);
}

// What "CreateInstance" costs the server beyond the ORB.
void BM_CreateServerObject(benchmark::State& state) {
  UseDemo();
  for (auto _ : state) {
    TDravel object;
    benchmark::DoNotOptimize(&object);
  }
}
BENCHMARK(BM_CreateServerObject)->Unit(benchmark::kMicrosecond);

// The first and the last of the 32 providers in order of registration.
void BM_ProviderLookup(benchmark::State& state) {
  UseDemo();
  TDravel object;
  const std::string name = state.range(0) == 0 ? "AdHocProvider" : "ProvTip";
  for (auto _ : state) benchmark::DoNotOptimize(&object.GetProvider(name));
}
BENCHMARK(BM_ProviderLookup)->Arg(0)->Arg(31);

// AS_DataRequest on Provider1 with a short SQL text, under the object's lock.
void BM_DataRequest(benchmark::State& state) {
  UseDemo();
  TDravel object;
  const Variant text = Variant::String("SELECT * FROM S1");
  for (auto _ : state) {
    object.Lock();
    benchmark::DoNotOptimize(object.AS_DataRequest("Provider1", text));
    object.Unlock();
  }
}
BENCHMARK(BM_DataRequest);

// A fetch of all rows of Provider1 (four): the query opens, delivers and
// closes again, so every iteration prepares and runs the statement.
void BM_FirstFetch(benchmark::State& state) {
  UseDemo();
  TDravel object;
  for (auto _ : state) {
    std::int32_t records = 0;
    Variant params, owner;
    Variant packet = object.AS_GetRecords("Provider1", -1, records, 0, "", params, owner);
    benchmark::DoNotOptimize(packet);
  }
}
BENCHMARK(BM_FirstFetch)->Unit(benchmark::kMicrosecond);

// A new object and its first fetch: the server's share of a new client.
void BM_CreateAndFirstFetch(benchmark::State& state) {
  UseDemo();
  for (auto _ : state) {
    TDravel object;
    std::int32_t records = 0;
    Variant params, owner;
    benchmark::DoNotOptimize(object.AS_GetRecords("Provider1", -1, records, 0, "", params, owner));
  }
}
BENCHMARK(BM_CreateAndFirstFetch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dravel

BENCHMARK_MAIN();
