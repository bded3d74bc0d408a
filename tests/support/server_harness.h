// The real server under test: a working directory with the demo data, the
// Dravel5 program started in it, and clients that talk to it over loopback
// through the real ORB. Link `dravel_test_support`.
//
//   class MyTest : public dravel::test_support::ServerTest {};
//   TEST_F(MyTest, Something) {
//     Client client(server());
//     client.Request("Provider1", "SELECT * FROM S1 WHERE P0 = 2");
//     Fetched rows = client.Fetch("Provider1");
//     EXPECT_EQ(rows.recs_out, 1);
//   }
//
// Texts at this interface are Windows-1251 (W1251("...") makes one from a
// UTF-8 literal) unless a comment says UTF-8. Every directory is a fresh
// temporary one and every server listens on a port the system picks, so tests
// run in parallel.
//
// Clients and lifetimes. The server ends a server object when the client's
// connection ends, not when the client lets go of its reference. omniORB has
// one ORB per process, and all `Client`s of a test process share its
// connection to the server: each has a server object of its own, but the
// server sees them all end only when the test process's ORB shuts down (after
// the last test). A test that needs the server to see one client leave (the
// client counter, the console) uses `ClientProcess`: a client program of its
// own, with its own ORB and connection, that can leave in order or be killed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Dravel5.hh"
#include "child_process.h"
#include "client_orb.h"
#include "engine/field_def.h"
#include "platform/variant.h"
#include "provider/delta_packet.h"
#include "temp_dir.h"
#include "test_cluster.h"
#include "test_engine.h"
#include "wait_until.h"

namespace dravel::test_support {

// Rows of B0 in the demo data unless a test asks for another number.
inline constexpr int kDemoB0Rows = 60;

// Liveness bound for a server or client start or end under the sanitizers.
inline constexpr std::chrono::milliseconds kProcessPatience(60000);

// ---------------------------------------------------------------------------
// Working directory

// A fresh temporary working directory made by the demo generator: dir.txt,
// engine.conf, Registr.txt, an empty List.txt and the two databases, on the
// store of ActiveTestEngine(). On SQLite the databases are DB/ and DBU/ with
// their archive folders 1/; on PostgreSQL two databases of the directory's
// own in the test cluster (unique names, so that tests run in parallel),
// copies of the demo built once per cluster (docs/TESTING.md), reached by the
// server as the shared least-privilege role "dravel", and dropped at the
// end. Removed with everything in it at the end.
// Building it sets and then forgets the engine's process-wide aliases (see
// demo/demo_builder.h): a test that runs the engine in its own process loads
// the aliases after making its WorkDir.
class WorkDir {
 public:
  // B0 holds `b0_rows` rows (FIN min(b0_rows, 40)). Throws on failure.
  explicit WorkDir(int b0_rows = kDemoB0Rows);
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path File(const std::string& name) const { return path() / name; }
  std::filesystem::path DbDir() const { return path() / "DB"; }
  std::filesystem::path DbuDir() const { return path() / "DBU"; }

  // Whole files in the directory, as bytes.
  bool Exists(const std::string& name) const;
  std::string Read(const std::string& name) const;  // throws std::runtime_error when missing
  void Write(const std::string& name, const std::string& bytes) const;
  void Remove(const std::string& name) const;

  TestEngine engine() const { return engine_; }
  bool postgres() const { return engine_ == TestEngine::kPostgres; }
  // PostgreSQL: the name of the database of `alias` ("DB" or "DBU") in the cluster.
  const std::string& DatabaseName(const std::string& alias) const;

  // Runs one SQL statement (UTF-8) on the database of `alias` ("DB" or
  // "DBU"), beside the server (SQLite: on its file; PostgreSQL: through libpq
  // as the cluster's superuser), and returns its rows. Throws
  // std::runtime_error with the store's text on failure.
  std::vector<SqlRow> Sql(const std::string& alias, const std::string& sql) const;
  // The first column of the first row; throws when there is none or it is NULL.
  std::string SqlValue(const std::string& alias, const std::string& sql) const;
  // SELECT COUNT(*) of a table or any FROM clause ("UplanZ U1, Uplan U WHERE ...").
  int Count(const std::string& alias, const std::string& from) const;

 private:
  TempDir dir_{"dravel-work"};
  TestEngine engine_;
  std::string db_name_, dbu_name_;  // PostgreSQL only
};

// ---------------------------------------------------------------------------
// The server process

struct ServerOptions {
  // Arguments after the test endpoint (`endpoint`).
  std::vector<std::string> extra_args;
  // true: the server's standard error (and output) are kept and offered by
  // Stderr(), and shown when the test has failed; false: they pass through
  // to the test's own.
  bool capture_output = true;
  // Environment variables set (or replaced) in the server besides
  // QT_QPA_PLATFORM; the rest of the test's environment is inherited.
  std::vector<std::pair<std::string, std::string>> env;
  // The ORB's endpoint options; a TLS-only server gives "giop:ssl:127.0.0.1:0".
  std::vector<std::string> endpoint = {"-ORBendPoint", "giop:tcp:127.0.0.1:0"};
};

// The real Dravel5 program, started in a working directory on Qt's offscreen
// platform, on a loopback port the system picks.
class ServerProcess {
 public:
  // Starts it and waits until its start is complete: it has written
  // Dravel5.ior (the factory serves) and its console window has read dir.txt
  // (WorkDir is set; without a dir.txt only the IOR is waited for).
  // Throws std::runtime_error with its output when it ends or does not get
  // that far within kProcessPatience.
  explicit ServerProcess(const WorkDir& dir, ServerOptions options = {});
  // Kills it if it still runs; shows its captured output when the current
  // test has failed.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The factory's IOR, as Dravel5.ior holds it.
  const std::string& ior() const { return ior_; }
  // "corbaloc::1.2@127.0.0.1:PORT/DravelFactory".
  std::string corbaloc() const;
  // PORT of the factory's address.
  int port() const;
  pid_t pid() const;
  bool running() const;

  // SIGTERM (the console window closes), then the exit code: 0 after a clean
  // end, 128 + signal when killed, -1 when it still runs after
  // kProcessPatience. Under the sanitizers a report makes it non-zero.
  // Returns the earlier result when it has ended already.
  int Stop();
  // SIGKILL, and waits for its end.
  void Kill();
  // Stops it when it runs (the exit code is returned) and starts it again in
  // the same directory, on a new port; -1 when it did not run.
  int Restart();

  // What it has written to its standard error and output so far (captured
  // only). Its texts are the server's own (UTF-8 from Qt and omniORB).
  std::string Stderr() const;

 private:
  void Start();

  const WorkDir& dir_;
  ServerOptions options_;
  TempDir log_dir_{"dravel-server-log"};
  std::unique_ptr<ChildProcess> process_;
  std::optional<int> exit_code_;
  std::string ior_;
};

// ---------------------------------------------------------------------------
// Clients

// A call that the server (or the ORB) answered with a system exception. This
// server answers every failure inside an operation with CORBA::UNKNOWN, minor
// 0x8000FFFF (E_UNEXPECTED), completed yes, and sends no text.
class CallFailed : public std::runtime_error {
 public:
  CallFailed(std::string kind, std::uint32_t minor, bool completed);
  const std::string& kind() const { return kind_; }  // "UNKNOWN", "OBJECT_NOT_EXIST", ...
  std::uint32_t minor() const { return minor_; }
  bool completed() const { return completed_; }
  // The server's answer to a failed operation.
  bool IsServerFailure() const;

 private:
  std::string kind_;
  std::uint32_t minor_;
  bool completed_;
};

// GoogleTest check that `call` fails as the server fails an operation:
//   EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider1"); }));
::testing::AssertionResult FailsOnServer(const std::function<void()>& call);

// The rows of one AS_GetRecords, read from its data packet.
struct Fetched {
  std::int32_t recs_out = 0;
  std::vector<FieldDef> fields;             // empty when no packet came (reset with count 0)
  std::vector<std::vector<Variant>> rows;   // one value per field; null where none
  Variant params, owner_data;

  // Index of the field of that name; throws std::out_of_range when none. On
  // PostgreSQL a field whose name differs in letter case only matches too.
  std::size_t Field(std::string_view name) const;
  const Variant& Value(std::size_t row, std::string_view field) const { return rows.at(row)[Field(field)]; }
  // One column's values, in row order.
  std::vector<Variant> Column(std::string_view field) const;
};

// The answer of one AS_ApplyUpdates.
struct Applied {
  Variant result;            // null when nothing failed, else the error packet
  std::int32_t error_count = 0;
  std::vector<DeltaChange> errors;  // the error packet's changes (error_message, error_index)
};

// Changes for a delta over the fields of a fetch (values by field name;
// Variant::Null() sets a field to null).
using FieldValues = std::vector<std::pair<std::string, Variant>>;
DeltaChange InsertOf(const Fetched& fetched, const FieldValues& values);      // others null
DeltaChange DeleteOf(const Fetched& fetched, std::size_t row);
DeltaChange ModifyOf(const Fetched& fetched, std::size_t row, const FieldValues& changes);
// A delta packet with the fetch's fields.
DeltaPacket DeltaOf(const Fetched& fetched, std::vector<DeltaChange> changes);

// One client of the server in this process: its own server object (from its
// own CreateInstance), reached through the process's ORB (see the top of this
// file about lifetimes). Each Client is used by one thread at a time;
// different Clients may call from different threads at once. A failed call
// throws CallFailed; texts are Windows-1251.
class Client {
 public:
  // Asks the factory of `server` (or at `address`: a corbaloc or IOR text)
  // for a new server object.
  explicit Client(const ServerProcess& server, const std::string& instance_name = "");
  explicit Client(const std::string& address, const std::string& instance_name = "");
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Dravel5::IDravel_ptr object() const { return object_.in(); }

  // AS_GetProviderNames: the raw answer, and its texts in order.
  Variant GetProviderNames();
  std::vector<std::string> ProviderNames();
  // AS_DataRequest; Request sends a single-byte text.
  Variant DataRequest(const std::string& provider, const Variant& value);
  Variant Request(const std::string& provider, const std::string& text);
  // AS_GetRecords (count -1: all rows; options as in docs/PACKETS.md).
  Fetched Fetch(const std::string& provider, std::int32_t count = -1, std::int32_t options = 0,
                const std::string& command_text = "");
  // AS_ApplyUpdates with a delta packet, or with any value as the delta.
  Applied Apply(const std::string& provider, const DeltaPacket& delta, std::int32_t max_errors = -1);
  Applied ApplyValue(const std::string& provider, const Variant& delta, std::int32_t max_errors = -1);
  // AS_Execute.
  void Execute(const std::string& provider, const std::string& command_text = "");
  // AS_GetParams, AS_RowRequest.
  Variant GetParams(const std::string& provider);
  Variant RowRequest(const std::string& provider, const Variant& row, std::int32_t request_type);

  // Lets go of the object reference. The server object itself lives on until
  // this process's connection ends (see the top of this file).
  void Release();

 private:
  Dravel5::IDravel_var object_;
};

// A client program of its own (tests/support/harness_client.cpp), driven over
// its standard input and output: its own ORB, its own connection, one server
// object. The constructor returns when the object exists on the server. Its
// calls throw CallFailed like Client's.
class ClientProcess {
 public:
  // `address`: a corbaloc or IOR text.
  explicit ClientProcess(const std::string& address);
  // Kills it when it still runs.
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  std::size_t ProviderCount();
  // AS_DataRequest with a single-byte text; the kind of the answer.
  Variant::Kind Request(const std::string& provider, const std::string& text);
  // AS_GetRecords; the number of records delivered.
  std::int32_t Fetch(const std::string& provider, std::int32_t count = -1);
  void Execute(const std::string& provider);

  // Leaves in order: lets go of the object, shuts its ORB down (its
  // connection closes, so the server releases the object) and exits.
  // Returns the exit code (0 unless something went wrong in it).
  int Release();
  // SIGKILL: the kernel closes its connection; reaps it.
  void Kill();
  bool running() { return process_.Running(); }
  pid_t pid() const { return process_.pid(); }

 private:
  std::string Call(const std::string& line);

  ChildProcess process_;
};

// ---------------------------------------------------------------------------
// Fixture

// A working directory with the demo data and the server running in it.
// TearDown stops the server and expects exit code 0.
class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(int b0_rows = kDemoB0Rows, ServerOptions options = {});
  void TearDown() override;

  WorkDir& work_dir() { return work_dir_; }
  ServerProcess& server() { return server_; }

 private:
  WorkDir work_dir_;
  ServerProcess server_;
};

}  // namespace dravel::test_support
