// The storage below the engine's public face: a connection to the database of
// one alias, and the open result of a query on it. Sessions, queries and
// transaction units speak only to these; each kind of database (SQLite files
// today) implements them. Engine-internal.
//
// Texts handed in are UTF-8 with "?" markers; errors are DatabaseError with
// the database's own text in Windows-1251.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "engine/params.h"
#include "platform/variant.h"

namespace dravel {

class StoreConnection;

// The open result of a query, read forward. A store may read ahead (a packet
// of rows) but the caller sees one row at a time.
class StoreCursor {
 public:
  virtual ~StoreCursor() = default;

  virtual const std::vector<FieldDef>& fields() const = 0;
  // The current row's values, one per field. REQUIRES: !eof().
  virtual const std::vector<Variant>& row() const = 0;
  // One value of the current row; a store may read it alone, without the
  // rest of the row. REQUIRES: !eof().
  virtual const Variant& value(int field) const { return row()[field]; }
  // The current row's text of `field` as the database holds it, UTF-8, with
  // no conversion; nullopt for NULL. Valid until the next step. For a field
  // of a text kind (String, FixedChar, Memo, FmtMemo) the bytes are its text;
  // for other kinds, whatever textual form the database gives.
  // REQUIRES: !eof().
  virtual std::optional<std::string_view> TextUtf8(int field) const = 0;
  // Whether the value of `field` is always its TextUtf8 converted to
  // Windows-1251 (a text read as it is stored, no other conversion).
  virtual bool TextIsValue(int /*field*/) const { return false; }
  virtual bool eof() const = 0;
  // Whether the rows can be deleted and appended through the result.
  virtual bool updatable() const = 0;

  virtual void Next() = 0;
  // Edits run on `writer`, a connection of the same database (the cursor's
  // own may stand in an older view of it). REQUIRES: updatable() && !eof().
  virtual void DeleteCurrent(StoreConnection& writer) = 0;
  // REQUIRES: updatable(); values.size() <= fields().size(); values for
  // read-only fields are empty.
  virtual void Append(StoreConnection& writer, const std::vector<Variant>& values) = 0;
};

class StoreConnection {
 public:
  struct CursorOptions {
    bool live = false;  // RequestLive
    // The query's declared fields, or null: the result's columns are the
    // fields. Must outlive the call only.
    const std::vector<FieldDef>* declared = nullptr;
  };

  virtual ~StoreConnection() = default;

  // Prepares `utf8` once, with `params` bound, and opens its result standing
  // on the first row. A text with more than one statement is refused; a
  // statement that yields no rows runs, its effect stays, and the call fails
  // with "Error creating cursor handle".
  virtual std::unique_ptr<StoreCursor> Open(const std::string& utf8, const Params& params,
                                            const CursorOptions& options) = 0;
  // Runs `utf8` (one statement) with `params` bound, its rows dropped;
  // returns the rows it inserted, changed or deleted.
  virtual int Run(const std::string& utf8, const Params& params) = 0;
  // Runs one statement kept prepared for reuse with `values` bound in order
  // (kinds as for Session::Execute); returns the rows changed.
  virtual int Execute(std::string_view utf8, const std::vector<Variant>& values,
                      const std::vector<FieldKind>& kinds) = 0;
  // Runs `fill` as one unit on a fresh database nobody else uses yet, as
  // fast as the store allows (see Session::FillFresh).
  virtual void FillFresh(const std::function<void()>& fill) = 0;

  // True while a result stands halfway through its rows in a way that keeps
  // the connection from serving the next statement with the latest data.
  virtual bool Reading() = 0;

  // ---- lending (connection_pool.h) ----

  // True while the connection holds something of its session's that must
  // stay with that session past the call: a result standing on it, a
  // transaction.
  virtual bool Pinned() { return Reading() || InTransaction(); }
  // Before the connection is lent to another session: leaves nothing of the
  // last one behind (a transaction, settings, temporary objects, locks) and
  // says whether the connection can serve again; false: close it.
  virtual bool ReadyForReuse() { return !InTransaction(); }
  // Whether the database still serves the connection, as far as can be told
  // without a round trip.
  virtual bool Alive() { return true; }

  // ---- transaction units (Session::Transaction) ----
  virtual bool InTransaction() = 0;
  // Begins a transaction that takes the write lock at once, where the store
  // has one, so that waiting for it happens here.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  // Rolls back the transaction if one is still running (a failed statement
  // may have ended it).
  virtual void Rollback() = 0;
  // A fresh savepoint name on this connection.
  virtual std::string NextSavepoint() = 0;
  virtual void Savepoint(const std::string& name) = 0;
  virtual void ReleaseSavepoint(const std::string& name) = 0;
  // Rolls back to the savepoint and releases it.
  virtual void RollbackToSavepoint(const std::string& name) = 0;
};

// Opens a connection to the database that an alias's location names (a
// directory: its SQLite file). Throws DatabaseError.
std::unique_ptr<StoreConnection> OpenStore(std::string_view location);

}  // namespace dravel
