// A database session: the connections of one server object.
//
// Each alias ("DB", "DBU") resolves through EngineConfig to a directory; the
// tables of a directory live in one SQLite database file in it, "dravel.sqlite"
// (see storage.h). A session opens a connection per alias on first use and
// keeps it until the session goes.
//
// A query left open halfway through its rows holds a read transaction on its
// connection: that connection sees the database as it was when the query
// began, and SQLite refuses it any write once another session has written
// since. So the next statement goes to a connection of the alias that holds
// no such query, and a further connection is opened when every one does:
// writes and new queries always see the latest data, and the open query reads
// on undisturbed. Inside a transaction every statement of the alias goes to
// the transaction's connection. Every connection runs in WAL mode with a
// busy timeout, so that many sessions read and write the same files, and with
// the engine's security rules in force (client SQL reaches nothing but the
// connection's own database; see docs/ENGINE.md).
//
// A PostgreSQL alias is served from the process's pool of its connections
// (connection_pool.h): the session borrows one at the alias's first statement
// of a call and gives it back at EndOfCall, which whoever serves the calls
// runs at the end of each, unless a query's cursor stands on it or a
// transaction runs there; then it keeps it to a later call's end. So a
// session holds at most one PostgreSQL connection per alias, and only while
// it must.
//
// Threads: a session and its queries are used by one thread at a time (the
// server object's lock sees to that); connections are opened without SQLite's
// own mutexes. Different sessions may run on different threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel {

class ConnectionPool;
class StoreConnection;

class Session {
 public:
  // Takes the next number of the process-wide pool: the name is
  // `component_name` + "_" + number ("Session1_1", "Session1_2", ...);
  // numbers are never reused, also across threads.
  explicit Session(std::string_view component_name = "Session1");
  // Gives back what it borrowed. REQUIRES: the session's queries are gone
  // (closed is not enough).
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& name() const { return name_; }

  // The connection for the next statement on `alias` (case ignored): the one
  // inside a transaction, else the first that stands in no open query's rows,
  // else a new one (see above). Throws DatabaseError (unknown alias, a
  // database file that cannot be opened).
  StoreConnection& Database(std::string_view alias);
  bool IsConnected(std::string_view alias) const;
  // Connections open, over all aliases.
  int connection_count() const;

  // The end of a call: gives the borrowed connections that nothing holds
  // back to their pools. Never throws.
  void EndOfCall() noexcept;

  // Runs one statement (Windows-1251 text with "?" markers) on the alias's
  // connection with `values` bound to the markers in order, and returns the
  // number of rows it inserted, changed or deleted. kinds[i], where given,
  // is the kind of the column values[i] is written to or compared with: it
  // picks the stored form (a date as 'YYYY-MM-DD', a time as 'HH:MM:SS', ...);
  // without it the value's own kind decides (see docs/ENGINE.md).
  // Statements are kept prepared for reuse. Throws DatabaseError with the
  // engine's text.
  int Execute(std::string_view alias, std::string_view sql, const std::vector<Variant>& values = {},
              const std::vector<FieldKind>& kinds = {});

  // Fills a fresh database that nobody else uses yet: runs `fill` as one unit
  // with the journal and syncs off, so that the rows go straight into the
  // file, then puts the file back in WAL mode, as the engine keeps it. A
  // failed fill leaves a file to be built anew. Throws what `fill` throws,
  // and DatabaseError.
  void FillFresh(std::string_view alias, const std::function<void()>& fill);

  // A unit of edits on one alias: begins at construction (a transaction, or a
  // savepoint inside one already running), rolls back at destruction unless
  // committed. Nest them freely; each must end before the one it is inside.
  class Transaction {
   public:
    Transaction(Session& session, std::string_view alias);
    // The same unit on a connection of the engine's own (table copy).
    explicit Transaction(StoreConnection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Makes the edits stay (for a nested one: part of the outer unit).
    // Throws DatabaseError; the unit is then rolled back at destruction.
    void Commit();

   private:
    StoreConnection& connection_;
    std::string savepoint_;  // empty for the outermost unit
    bool done_ = false;
  };

 private:
  std::string name_;
  // A connection of the session's own, or one borrowed from `pool`.
  struct Held {
    std::unique_ptr<StoreConnection> connection;
    ConnectionPool* pool = nullptr;
  };
  // By upper-case alias. An own connection is never closed before the
  // session, nor a borrowed one given back while it is pinned, as the cursors
  // of queries refer to theirs.
  std::map<std::string, std::vector<Held>> connections_;
};

}  // namespace dravel
