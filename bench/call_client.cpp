// call_client: the remote side of the benchmark, one measurement per run.
// Prints the figure alone on standard output; notes go to standard error.
//
//   call_client calls   SERVER [--call request|fetch|execute] [--provider P] [--text SQL] [--packet ROWS]
//                       [--seconds S] [--start-at UNIXMS]
//       Round trips on one server object; prints calls/s. request (the
//       default): AS_DataRequest of SQL. fetch: AS_GetRecords of ROWS rows
//       of P's text, on from where the last call stopped (-1: all rows, the
//       query run afresh each call). execute: SQL set once, then AS_Execute.
//   call_client echo    ECHO [--seconds S] [--start-at UNIXMS]
//       Echo::Call round trips with one small any; prints calls/s.
//   call_client connect SERVER [--clients N] [--provider P] [--fresh-orb]
//       CreateInstance and a first fetch of all rows of P, N times in this
//       process; prints milliseconds per client. --fresh-orb starts a new ORB
//       (so a new connection) for every client.
//   call_client objects SERVER --pid PID [--count N]
//       Makes N server objects, each with both database connections open,
//       and prints the growth of process PID's resident memory per object
//       (kB).
//   call_client memory  SERVER --pid PID [--count N] [--every K]
//       The same objects, made K at a time up to N (from none); prints one
//       line "objects resident-kB" of process PID per step.
//   call_client first   SERVER [--provider P] [--text SQL] [--packet ROWS] [--count N]
//       On N new server objects in turn: sets P's text to SQL, then times the
//       first packet of ROWS rows (the query's opening included); prints the
//       median in milliseconds.
//   call_client edits   SERVER [--row K] [--seconds S] [--start-at UNIXMS]
//       Edits on one server object: ProvWEDOM pointed at STUDENT's row K,
//       that row fetched, its FAM changed to a new value and the delta
//       applied; prints edits/s (each edit those three calls). Clients that
//       run side by side edit rows of their own, so none conflicts.
//
// SERVER is the factory (IOR file or text), ECHO the echo server's; -ORB
// options may follow anywhere. --tls-ca FILE makes every call go over TLS,
// checked against that CA; without it every call goes over plain TCP.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Dravel5.hh"
#include "bench_orb.h"
#include "corba/tls_context.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "echo.hh"
#include "platform/cp1251.h"
#include "provider/data_packet_reader.h"
#include "provider/delta_packet.h"

namespace dravel::bench {
namespace {

struct Options {
  std::string mode;
  std::string server;
  std::string call = "request";
  std::string provider = "Provider1";
  std::string text = "SELECT * FROM S1";
  double seconds = 3;
  std::int64_t start_at = 0;
  int clients = 100;
  int count = 1000;
  int every = 100;
  int packet = 1000;
  int row = 1;
  long pid = 0;
  bool fresh_orb = false;
  std::string tls_ca;
  std::vector<std::string> orb_args;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: call_client calls|echo|connect|objects|memory|first|edits SERVER [--call C] [--provider P] [--text SQL]\n"
               "         [--seconds S] [--start-at UNIXMS] [--clients N] [--fresh-orb] [--count N] [--every K]\n"
               "         [--packet ROWS] [--row K] [--pid PID] [--tls-ca FILE]\n"
               "         [-ORBx v]...\n");
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  o.orb_args.emplace_back(argv[0]);
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg.rfind("-ORB", 0) == 0) {
      o.orb_args.push_back(arg);
      o.orb_args.push_back(value());
    } else if (arg == "--call") {
      o.call = value();
    } else if (arg == "--provider") {
      o.provider = value();
    } else if (arg == "--text") {
      o.text = value();
    } else if (arg == "--seconds") {
      o.seconds = std::atof(value().c_str());
    } else if (arg == "--start-at") {
      o.start_at = std::atoll(value().c_str());
    } else if (arg == "--clients") {
      o.clients = std::atoi(value().c_str());
    } else if (arg == "--count") {
      o.count = std::atoi(value().c_str());
    } else if (arg == "--every") {
      o.every = std::atoi(value().c_str());
    } else if (arg == "--packet") {
      o.packet = std::atoi(value().c_str());
    } else if (arg == "--row") {
      o.row = std::atoi(value().c_str());
    } else if (arg == "--pid") {
      o.pid = std::atol(value().c_str());
    } else if (arg == "--tls-ca") {
      o.tls_ca = value();
    } else if (arg == "--fresh-orb") {
      o.fresh_orb = true;
    } else if (arg.rfind("--", 0) == 0) {
      Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) Usage();
  // Each run goes over one transport: the server publishes both, and an ORB
  // with a TLS context would otherwise take TLS even for the plain figures.
  o.orb_args.insert(o.orb_args.end(), {"-ORBclientTransportRule", o.tls_ca.empty() ? "* tcp" : "* ssl"});
  o.mode = positional[0];
  o.server = positional[1];
  return o;
}

// An ORB for one measurement; over TLS it needs a context of its own, since
// the ORB that goes takes its context with it.
BenchOrb NewOrb(const Options& o) {
  corba::TlsFiles files;
  files.ca_file = o.tls_ca;
  files.verify_peer = !o.tls_ca.empty();
  corba::InstallTlsContext(files);
  return BenchOrb(o.orb_args);
}

CORBA::WChar* Wide(const std::string& utf8) { return corba::NewCorbaWide(Cp1251ToUtf16(Utf8ToCp1251(utf8))); }

Dravel5::IDravel_ptr NewServerObject(const BenchOrb& orb, const std::string& server) {
  CORBA::Object_var reference = orb.Resolve(server);
  Dravel5::DravelFactory_var factory = Dravel5::DravelFactory::_narrow(reference);
  if (CORBA::is_nil(factory)) throw std::runtime_error("not a DravelFactory: " + server);
  return factory->CreateInstance("bench");
}

// All rows of the provider's current text; returns how many came.
CORBA::Long FetchAll(Dravel5::IDravel_ptr object, const CORBA::WChar* provider) {
  CORBA::WString_var no_text = Wide("");
  CORBA::Any_var params, owner;
  CORBA::Long records = 0;
  CORBA::Any_var packet = object->AS_GetRecords(provider, -1, records, 0, no_text.in(), params.out(), owner.out());
  return records;
}

// One round trip of the kind --call names, on an object made ready for it.
std::function<void()> CallOf(const Options& o, Dravel5::IDravel_ptr object, const CORBA::WChar* provider,
                             const CORBA::Any& request) {
  if (o.call == "request") {
    return [=, &request] { CORBA::Any_var reply = object->AS_DataRequest(provider, request); };
  }
  if (o.call == "fetch") {
    if (o.text != Options().text) CORBA::Any_var reply = object->AS_DataRequest(provider, request);
    return [=] {
      CORBA::WString_var no_text = Wide("");
      CORBA::Any_var params, owner;
      CORBA::Long records = 0;
      CORBA::Any_var packet =
          object->AS_GetRecords(provider, o.packet, records, 0, no_text.in(), params.out(), owner.out());
    };
  }
  if (o.call == "execute") {
    CORBA::Any_var reply = object->AS_DataRequest(provider, request);
    return [=] {
      CORBA::WString_var no_text = Wide("");
      CORBA::Any_var params, owner;
      object->AS_Execute(provider, no_text.in(), params.out(), owner.out());
    };
  }
  Usage();
}

double Calls(const Options& o) {
  BenchOrb orb = NewOrb(o);
  Dravel5::IDravel_var object = NewServerObject(orb, o.server);
  CORBA::WString_var provider = Wide(o.provider);
  CORBA::Any request;
  corba::VariantToAny(Variant::String(Utf8ToCp1251(o.text)), request);
  const std::function<void()> call = CallOf(o, object.in(), provider.in(), request);
  // Connection, code sets, caches: 200 calls, or half a second of big ones.
  const Clock::time_point warm = Clock::now() + std::chrono::milliseconds(500);
  for (int i = 0; i < 200 && Clock::now() < warm; ++i) call();
  WaitUntilUnixMs(o.start_at);
  return CallRate(o.seconds, call);
}

double Echo(const Options& o) {
  BenchOrb orb = NewOrb(o);
  CORBA::Object_var reference = orb.Resolve(o.server);
  DravelBench::Echo_var echo = DravelBench::Echo::_narrow(reference);
  if (CORBA::is_nil(echo)) throw std::runtime_error("not an Echo: " + o.server);
  CORBA::Any value;
  corba::VariantToAny(Variant::String(Utf8ToCp1251(o.text)), value);
  auto call = [&] { CORBA::Any_var reply = echo->Call(value); };
  for (int i = 0; i < 200; ++i) call();
  WaitUntilUnixMs(o.start_at);
  return CallRate(o.seconds, call);
}

// One client's start: a new object and its first packet.
void ConnectOnce(const BenchOrb& orb, const std::string& server, const CORBA::WChar* provider,
                 std::vector<Dravel5::IDravel_var>& keep) {
  Dravel5::IDravel_var object = NewServerObject(orb, server);
  if (FetchAll(object, provider) <= 0) throw std::runtime_error("the first fetch delivered no rows");
  keep.push_back(object._retn());
}

double Connect(const Options& o) {
  CORBA::WString_var provider = Wide(o.provider);
  if (o.fresh_orb) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < o.clients; ++i) {
      BenchOrb orb = NewOrb(o);  // its connection closes, and the server lets the object go
      std::vector<Dravel5::IDravel_var> keep;
      ConnectOnce(orb, o.server, provider.in(), keep);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / o.clients;
  }
  BenchOrb orb = NewOrb(o);
  // The objects stay until the ORB goes: a server object lives as long as
  // its client's connection, which all of them share here.
  std::vector<Dravel5::IDravel_var> keep;
  ConnectOnce(orb, o.server, provider.in(), keep);  // the connection itself
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < o.clients; ++i) ConnectOnce(orb, o.server, provider.in(), keep);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / o.clients;
}

long ResidentKb(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  throw std::runtime_error("no VmRSS for process " + std::to_string(pid));
}

// Server objects that each fetched from a DB provider and a DBU provider,
// so that both of their database connections are open; they live as long as
// this keeper (its ORB's connection).
class ObjectKeeper {
 public:
  explicit ObjectKeeper(const Options& o) : server_(o.server), orb_(NewOrb(o)) {}

  void Make(int count) {
    for (int i = 0; i < count; ++i) {
      Dravel5::IDravel_var object = NewServerObject(orb_, server_);
      FetchAll(object, on_db_);
      FetchAll(object, on_dbu_);
      keep_.push_back(object._retn());
    }
  }

 private:
  std::string server_;
  BenchOrb orb_;
  CORBA::WString_var on_db_ = Wide("Provider1");
  CORBA::WString_var on_dbu_ = Wide("ProvTip");
  std::vector<Dravel5::IDravel_var> keep_;
};

// The growth per object.
double Objects(const Options& o) {
  if (o.pid <= 0) Usage();
  ObjectKeeper objects(o);
  objects.Make(20);  // first-use costs of the process
  usleep(200000);
  const long before = ResidentKb(o.pid);
  objects.Make(o.count);
  usleep(200000);
  const long after = ResidentKb(o.pid);
  std::fprintf(stderr, "server resident: %ld kB before, %ld kB after %d objects\n", before, after, o.count);
  return static_cast<double>(after - before) / o.count;
}

// The resident memory at each step, as lines on standard output.
void Memory(const Options& o) {
  if (o.pid <= 0 || o.every <= 0) Usage();
  ObjectKeeper objects(o);
  for (int made = 0;;) {
    usleep(200000);  // lets the server's threads settle
    std::printf("%d %ld\n", made, ResidentKb(o.pid));
    if (made >= o.count) return;
    const int step = std::min(o.every, o.count - made);
    objects.Make(step);
    made += step;
  }
}

// The first packet of each new object, timed alone.
double FirstPacket(const Options& o) {
  BenchOrb orb = NewOrb(o);
  CORBA::WString_var provider = Wide(o.provider);
  CORBA::Any request;
  corba::VariantToAny(Variant::String(Utf8ToCp1251(o.text)), request);
  CORBA::WString_var no_text = Wide("");
  constexpr CORBA::Long kMetaDataAndReset = 1 | 2;  // what a client's first packet asks for
  std::vector<double> times;
  for (int i = 0; i < std::max(o.count, 1); ++i) {
    Dravel5::IDravel_var object = NewServerObject(orb, o.server);
    CORBA::Any_var reply = object->AS_DataRequest(provider.in(), request);
    CORBA::Any_var params, owner;
    CORBA::Long records = 0;
    const Clock::time_point start = Clock::now();
    CORBA::Any_var packet =
        object->AS_GetRecords(provider.in(), o.packet, records, kMetaDataAndReset, no_text.in(), params.out(),
                              owner.out());
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (records <= 0) throw std::runtime_error("the first packet held no rows");
  }
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Fetch, change, apply on the client's own row of STUDENT, as often as
// the time allows.
double Edits(const Options& o) {
  BenchOrb orb = NewOrb(o);
  Dravel5::IDravel_var object = NewServerObject(orb, o.server);
  CORBA::WString_var provider = Wide("ProvWEDOM");
  CORBA::WString_var no_text = Wide("");
  CORBA::Any request;
  corba::VariantToAny(Variant::String("SELECT * FROM STUDENT WHERE P0 = " + std::to_string(o.row)), request);
  const std::string row_tag = std::to_string(o.row) + "-";
  long sequence = 0;
  auto edit = [&] {
    CORBA::Any_var reply = object->AS_DataRequest(provider.in(), request);
    CORBA::Any_var params, owner;
    CORBA::Long records = 0;
    CORBA::Any_var packet = object->AS_GetRecords(provider.in(), -1, records, 0, no_text.in(), params.out(),
                                                  owner.out());
    const Variant bytes = corba::AnyToVariant(packet.in());
    DataPacket rows = ReadDataPacket(bytes.bytes());
    if (rows.rows.size() != 1) throw std::runtime_error("no STUDENT row " + std::to_string(o.row));
    DeltaChange change;
    change.kind = ChangeKind::kModify;
    change.old_values = rows.rows[0];
    change.new_values.resize(rows.fields.size());
    for (std::size_t i = 0; i < rows.fields.size(); ++i) {
      if (rows.fields[i].name == "FAM") {
        change.new_values[i] = Variant::String(row_tag + std::to_string(++sequence));
      }
    }
    CORBA::Any delta;
    corba::VariantToAny(Variant::Bytes(WriteDeltaPacket(DeltaPacket{rows.fields, {std::move(change)}})), delta);
    CORBA::Long errors = 0;
    CORBA::Any_var result = object->AS_ApplyUpdates(provider.in(), delta, 0, errors, owner.out());
    if (errors != 0) throw std::runtime_error("an edit was refused: STUDENT row " + std::to_string(o.row));
  };
  for (int i = 0; i < 20; ++i) edit();  // connection, code sets, caches
  WaitUntilUnixMs(o.start_at);
  return CallRate(o.seconds, edit);
}

}  // namespace
}  // namespace dravel::bench

int main(int argc, char** argv) {
  using namespace dravel::bench;
  const Options options = Parse(argc, argv);
  try {
    double figure = 0;
    if (options.mode == "calls") {
      figure = Calls(options);
    } else if (options.mode == "echo") {
      figure = Echo(options);
    } else if (options.mode == "connect") {
      figure = Connect(options);
    } else if (options.mode == "objects") {
      figure = Objects(options);
    } else if (options.mode == "memory") {
      Memory(options);
      return 0;
    } else if (options.mode == "first") {
      figure = FirstPacket(options);
    } else if (options.mode == "edits") {
      figure = Edits(options);
    } else {
      Usage();
    }
    std::printf("%.4f\n", figure);
    return 0;
  } catch (const CORBA::Exception& failure) {
    std::fprintf(stderr, "call_client: %s failed: %s\n", options.mode.c_str(), failure._name());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "call_client: %s failed: %s\n", options.mode.c_str(), failure.what());
  }
  return 1;
}
