/*
 * Runs SQL over one libpq connection and turns failed results into DatabaseError with cp1251 text.
 * Exec takes mu_, commits the transaction of a query that is still streaming, then sends its own
 * statement. A cursor is handed to StreamRows after its first packet and goes on through FetchRows
 * to CloseRows; when no fetch comes in time, the timer's task commits instead. The text of a
 * failed streaming fetch or commit waits in lost_cursors_ for that cursor's next fetch. Catalog
 * lookups are cached and go through Exec too, so they must run without mu_ held.
 */
#include "engine/pg_connection.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>

#include "engine/names.h"
#include "engine/pg_cursor.h"
#include "engine/pg_text.h"
#include "engine/pg_values.h"
#include "engine/session.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

// libpq's texts end in a line feed.
std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The result's primary message lacks the severity and detail that the connection's text carries,
// so it is preferred. No other call on conn may come between the failure and this one, or the
// connection's text is replaced.
[[noreturn]] void ThrowResultError(pg_conn* conn, const pg_result* result) {
  const char* primary = result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  throw DatabaseError(Utf8ToCp1251(primary != nullptr ? Trimmed(primary) : Trimmed(PQerrorMessage(conn))));
}

// Owns raw from the first line, so the result is freed when this throws too. A null result,
// libpq's answer when it has no memory or cannot send, counts as a fatal error.
PgResult Checked(pg_conn* conn, pg_result* raw) {
  PgResult result(raw);
  ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowResultError(conn, result.get());
  return result;
}

int ChangedRows(const pg_result* result) { return std::atoi(PQcmdTuples(const_cast<pg_result*>(result))); }

// libpq's arrays of parameter values, lengths and formats.
struct ParamArrays {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;

  // The pointers lead into texts, which must stay alive and unchanged until the libpq call
  // returns.
  ParamArrays(const std::vector<std::optional<std::string>>& texts, const std::vector<bool>& binary) {
    for (size_t i = 0; i < texts.size(); ++i) {
      values.push_back(texts[i] ? texts[i]->data() : nullptr);
      lengths.push_back(texts[i] ? static_cast<int>(texts[i]->size()) : 0);
      formats.push_back(i < binary.size() && binary[i] ? 1 : 0);
    }
  }
};

}  // namespace

void PgResultDeleter::operator()(pg_result* result) const { PQclear(result); }

void PgParamTexts(const PgText& text, const Params& params, std::vector<std::optional<std::string>>& values,
                  std::vector<bool>& binary) {
  // A marker the text has beyond the parameters (a "?" written in it) has no value.
  if (text.markers != params.size()) throw DatabaseError(FormatMessage("No value for parameter '%s'", "?"));
  for (const Param& p : params) {
    bool is_binary = false;
    values.push_back(PgParamText(p.value, std::nullopt, is_binary));
    binary.push_back(is_binary);
  }
}

PgConnection::PgConnection(const std::string& conninfo) {
  // The connection string's own settings stand; the engine's texts are UTF-8.
  const char* keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
  // libpq reads the arrays in order and a later entry wins: client_encoding, coming after dbname,
  // overrides an encoding given in conninfo, while the fallback name yields to an application_name
  // there.
  const char* values[] = {conninfo.c_str(), "UTF8", "Dravel5", nullptr};
  conn_ = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    std::string text = conn_ != nullptr ? Trimmed(PQerrorMessage(conn_)) : std::string("out of memory");
    // A failed attempt still leaves an object to free, and a throwing constructor gets no
    // destructor call. The text is copied before this because it belongs to conn_.
    PQfinish(conn_);
    conn_ = nullptr;
    throw DatabaseError(Utf8ToCp1251(text));
  }
  // The server's notices ("table does not exist, skipping") are no errors
  // and go nowhere.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  // Dates as the engine reads them; bytea in hex.
  Exec("SET DateStyle = ISO, YMD");
  // ReadyForReuse repeats these two settings after its RESET ALL; one added here must be added
  // there as well.
  Exec("SET bytea_output = hex");
}

PgConnection::~PgConnection() {
  {
    // The timer's task then finds nothing to do, and the timer can go.
    std::lock_guard lock(mu_);
    // No commit is sent for a query still streaming: the server rolls its transaction back when
    // the session ends.
    streaming_.clear();
  }
  settle_timer_.reset();
  PQfinish(conn_);
}

// Settling first keeps sql out of the streaming query's transaction, where a write would stay
// uncommitted and be lost if that query failed. mu_ is not recursive: code that holds it calls
// ExecLocked.
PgResult PgConnection::Exec(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                            const std::vector<bool>& binary) {
  std::lock_guard lock(mu_);
  SettleLocked();
  return ExecLocked(sql, values, binary);
}

// PQexecParams takes one statement per call, so the strings with several statements go through
// PQexec instead. The null type list leaves the parameter types to the server; the last 0 asks for
// results as text.
PgResult PgConnection::ExecLocked(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                                  const std::vector<bool>& binary) {
  ParamArrays arrays(values, binary);
  return Checked(conn_, PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     arrays.values.data(), arrays.lengths.data(), arrays.formats.data(), 0));
}

void PgConnection::StreamRows(const std::string& cursor) {
  // streaming_ is set in this method alone, after the timer exists, so wherever streaming_ is not
  // empty the timer may be used unchecked.
  if (!settle_timer_) settle_timer_ = std::make_unique<DeadlineTimer>([this] { SettleIfQuiet(); });
  std::lock_guard lock(mu_);
  streaming_ = cursor;
  streaming_since_ = DeadlineTimer::Clock::now();
  streaming_until_ = streaming_since_ + kStreamGrace;
  settle_timer_->Arm(streaming_until_);
}

PgResult PgConnection::FetchRows(const std::string& cursor) {
  std::lock_guard lock(mu_);
  auto lost = lost_cursors_.find(cursor);
  if (lost != lost_cursors_.end()) throw DatabaseError(lost->second);
  const std::string fetch = "FETCH FORWARD " + std::to_string(kPacketRows) + " FROM " + cursor;
  // This path serves a first packet, a cursor inside the user's own transaction, and one already
  // settled. Another query's streaming transaction must end before the fetch.
  if (streaming_ != cursor) {
    SettleLocked();
    return ExecLocked(fetch);
  }
  try {
    PgResult rows = ExecLocked(fetch);
    // Each fetch moves the deadline on, up to the limit counted from the start: a packet that
    // arrives at 10 s gives 11 s, one at 59.5 s gives 60 s and not 60.5 s.
    streaming_until_ = std::min(DeadlineTimer::Clock::now() + kStreamGrace, streaming_since_ + kStreamLimit);
    settle_timer_->Arm(streaming_until_);
    return rows;
  } catch (const DatabaseError& e) {
    // The query failed on its way: its transaction and cursor go, the
    // connection is free for the next statement.
    streaming_.clear();
    settle_timer_->Disarm();
    PgResult(PQexec(conn_, "ROLLBACK"));
    // Besides repeating the error at a later fetch, the entry tells CloseRows that there is no
    // cursor left to close.
    lost_cursors_[cursor] = e.what();
    throw;
  }
}

void PgConnection::CloseRows(const std::string& cursor) {
  // The count falls first, so it is right even when the closing below throws.
  --open_cursors_;
  std::lock_guard lock(mu_);
  if (lost_cursors_.erase(cursor) != 0) return;
  if (streaming_ == cursor) {
    streaming_.clear();
    settle_timer_->Disarm();
    CloseAndCommitLocked(cursor);
    return;
  }
  SettleLocked();
  // In a failed transaction the cursor goes with its rollback.
  if (PQtransactionStatus(conn_) != PQTRANS_INERROR) ExecLocked("CLOSE " + cursor);
}

void PgConnection::CloseAndCommit(const std::string& cursor) {
  std::lock_guard lock(mu_);
  CloseAndCommitLocked(cursor);
}

void PgConnection::CloseAndCommitLocked(const std::string& cursor) {
  const std::string end = "CLOSE " + cursor + "; COMMIT";  // one round trip
  try {
    Checked(conn_, PQexec(conn_, end.c_str()));
  } catch (const DatabaseError&) {
    // A COMMIT that fails has ended the transaction by itself; a failed CLOSE leaves it open, and
    // the connection would refuse further statements until a rollback.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PgResult(PQexec(conn_, "ROLLBACK"));
    throw;
  }
}

// The failure is stored and not thrown, because the caller is either the timer's task or a
// statement that has nothing to do with this cursor.
void PgConnection::SettleLocked() noexcept {
  if (streaming_.empty()) return;
  std::string cursor = std::move(streaming_);
  streaming_.clear();
  settle_timer_->Disarm();
  // The commit runs the rest of the query into the cursor's store: this is
  // where a failure in the rows not yet read shows.
  PgResult commit(PQexec(conn_, "COMMIT"));
  if (commit && PQresultStatus(commit.get()) == PGRES_COMMAND_OK) return;
  const char* primary = commit ? PQresultErrorField(commit.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  // The text is taken before the ROLLBACK, which replaces the connection's error message.
  lost_cursors_[cursor] = Utf8ToCp1251(primary != nullptr ? Trimmed(primary) : Trimmed(PQerrorMessage(conn_)));
  if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PgResult(PQexec(conn_, "ROLLBACK"));
}

void PgConnection::SettleIfQuiet() noexcept {
  std::lock_guard lock(mu_);
  // A fetch may have come between the moment and the lock.
  if (streaming_.empty() || DeadlineTimer::Clock::now() < streaming_until_) return;
  SettleLocked();
}

std::unique_ptr<StoreCursor> PgConnection::Open(const std::string& utf8, const Params& params,
                                                const CursorOptions& options) {
  touched_ = true;
  return PgCursor::Open(*this, utf8, params, options);
}

int PgConnection::Run(const std::string& utf8, const Params& params) {
  touched_ = true;
  PgText text = Read(utf8);
  std::vector<std::optional<std::string>> values;
  std::vector<bool> binary;
  PgParamTexts(text, params, values, binary);
  return ChangedRows(Exec(text.sql, values, binary).get());
}

int PgConnection::Execute(std::string_view utf8, const std::vector<Variant>& values,
                          const std::vector<FieldKind>& kinds) {
  // The key is the client's text before translation, so a repeated statement skips both Read and
  // the prepare.
  auto found = prepared_.find(utf8);
  std::optional<PgText> text;
  if (found == prepared_.end()) text = Read(utf8);  // may run statements of its own: before the lock
  std::lock_guard lock(mu_);
  SettleLocked();
  if (text) {
    // Entries are not removed, so the size gives a fresh number: after two statements comes
    // dravel_stmt_3. A failed prepare adds no entry, and its name is used again.
    std::string name = "dravel_stmt_" + std::to_string(prepared_.size() + 1);
    Checked(conn_, PQprepare(conn_, name.c_str(), text->sql.c_str(), 0, nullptr));
    found = prepared_.emplace(std::string(utf8), name).first;
  }
  PgResult described = Checked(conn_, PQdescribePrepared(conn_, found->second.c_str()));
  int expected = PQnparams(described.get());
  if (expected != static_cast<int>(values.size())) {
    throw DatabaseError(FormatMessage("The statement takes %s values, %s given",
                                      {std::to_string(expected), std::to_string(values.size())}));
  }
  std::vector<std::optional<std::string>> texts;
  std::vector<bool> binary;
  for (size_t i = 0; i < values.size(); ++i) {
    bool is_binary = false;
    texts.push_back(PgParamText(values[i], i < kinds.size() ? std::optional(kinds[i]) : std::nullopt, is_binary));
    binary.push_back(is_binary);
  }
  ParamArrays arrays(texts, binary);
  PgResult result = Checked(conn_, PQexecPrepared(conn_, found->second.c_str(), expected, arrays.values.data(),
                                                  arrays.lengths.data(), arrays.formats.data(), 0));
  return ChangedRows(result.get());
}

void PgConnection::FillFresh(const std::function<void()>& fill) {
  Session::Transaction unit(*this);
  fill();
  unit.Commit();
}

// A streaming query's transaction is the connection's own business: to its
// user the connection is outside any transaction.
bool PgConnection::InTransaction() {
  std::lock_guard lock(mu_);
  return InTransactionLocked();
}

bool PgConnection::InTransactionLocked() {
  PGTransactionStatusType status = PQtransactionStatus(conn_);
  // A failed transaction counts as well, since it still needs a rollback.
  return streaming_.empty() && (status == PQTRANS_INTRANS || status == PQTRANS_INERROR);
}

bool PgConnection::Pinned() { return open_cursors_ > 0 || InTransaction(); }

bool PgConnection::ReadyForReuse() {
  // Alive locks mu_ itself, so it has to be called before the lock below.
  if (open_cursors_ > 0 || !Alive()) return false;
  std::lock_guard lock(mu_);
  try {
    if (InTransactionLocked()) ExecLocked("ROLLBACK");
    // DISCARD ALL would not do here: it also drops the prepared statements, whose names prepared_
    // keeps across reuse.
    if (touched_) {
      // One round trip; RESET ALL goes back to the connection string's own
      // settings, the engine's two are set again.
      PgResult reset(PQexec(conn_,
                            "CLOSE ALL; RESET ALL; SET DateStyle = ISO, YMD; SET bytea_output = hex; DISCARD TEMP; "
                            "DISCARD SEQUENCES; SELECT pg_advisory_unlock_all()"));
      ExecStatusType status = reset ? PQresultStatus(reset.get()) : PGRES_FATAL_ERROR;
      // PQexec returns the last statement's result and stops at the first error, so rows from the
      // closing SELECT prove that the whole string ran.
      if (status != PGRES_TUPLES_OK) return false;
      touched_ = false;
    }
  } catch (const DatabaseError&) {
    return false;
  }
  return PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

bool PgConnection::Alive() {
  std::lock_guard lock(mu_);
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  // Idle, the backend sends nothing unasked but its goodbye before it goes.
  pollfd socket{PQsocket(conn_), POLLIN, 0};
  int ready = poll(&socket, 1, 0);
  // Something to read, a hang-up and a failed poll all count as a dead connection; the zero
  // timeout means no waiting.
  return ready == 0;
}

void PgConnection::Begin() { Exec("BEGIN"); }

void PgConnection::Commit() { Exec("COMMIT"); }

// A streaming query's transaction does not count in InTransaction, so this does not throw that
// query's remaining rows away.
void PgConnection::Rollback() {
  if (InTransaction()) Exec("ROLLBACK");
}

void PgConnection::Savepoint(const std::string& name) { Exec("SAVEPOINT " + name); }

void PgConnection::ReleaseSavepoint(const std::string& name) { Exec("RELEASE SAVEPOINT " + name); }

// ROLLBACK TO comes first because it is accepted in a failed transaction, where RELEASE is not. It
// leaves the savepoint standing, hence the release.
void PgConnection::RollbackToSavepoint(const std::string& name) {
  Exec("ROLLBACK TO SAVEPOINT " + name);
  Exec("RELEASE SAVEPOINT " + name);
}

PgConnection::RolePrivileges PgConnection::Role() {
  PgResult role = Exec(
      "SELECT current_user, rolsuper, rolcreaterole, pg_has_role(current_user, 'pg_read_server_files', 'MEMBER'), "
      "pg_has_role(current_user, 'pg_write_server_files', 'MEMBER'), "
      "pg_has_role(current_user, 'pg_execute_server_program', 'MEMBER') FROM pg_roles WHERE rolname = current_user");
  RolePrivileges result{PQgetvalue(role.get(), 0, 0), {}};
  // Indexed by result column; column 0 is the role's name. With "t" in columns 2 and 3 alone,
  // excess becomes "may create roles and may read the server's files".
  const char* what[] = {nullptr, "is a superuser", "may create roles", "may read the server's files",
                        "may write the server's files", "may run the server's programs"};
  for (int col = 1; col < 6; ++col) {
    if (std::string_view(PQgetvalue(role.get(), 0, col)) != "t") continue;
    result.excess += (result.excess.empty() ? "" : " and ") + std::string(what[col]);
  }
  return result;
}

PgText PgConnection::Read(std::string_view utf8) {
  return ReadPgText(utf8, [this](const std::string& name) { return StoredName(name); });
}

void PgConnection::LoadNames() {
  names_.clear();
  PgResult names = Exec(
      "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = ANY (current_schemas(false)) AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
      "UNION SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ANY (current_schemas(false)) "
      "AND c.relkind IN ('r', 'v', 'm', 'p', 'f') AND a.attnum > 0 AND NOT a.attisdropped");
  for (int r = 0; r < PQntuples(names.get()); ++r) {
    std::string name = PQgetvalue(names.get(), r, 0);
    // The UNION drops duplicates, so an entry lists distinct spellings: "Id" in five tables is one
    // item, "Id" and "ID" are two. StoredName relies on this when it tests for a size of 1.
    names_[UpperName(Utf8ToCp1251(name))].push_back(name);
  }
  names_loaded_ = true;
}

std::string PgConnection::StoredName(const std::string& name) {
  // A name as the database has it stands; another letter case of exactly one
  // name of the database means that name.
  for (bool reloaded : {false, true}) {
    // The second pass reloads, in case the name was created since the last load. "orders" becomes
    // "Orders" when that is the one spelling stored; if "ORDERS" exists too, the name stays as
    // written.
    if (!names_loaded_ || reloaded) LoadNames();
    auto found = names_.find(UpperName(Utf8ToCp1251(name)));
    if (found != names_.end()) {
      for (const std::string& stored : found->second) {
        if (stored == name) return name;
      }
      if (found->second.size() == 1) return found->second.front();
    }
  }
  return name;
}

// Each table is read once and kept. Map nodes do not move and none is erased, so the reference
// stays good while the connection lives. An oid without a table is kept with empty names.
const PgConnection::TableInfo& PgConnection::Table(unsigned int oid) {
  auto found = tables_.find(oid);
  if (found != tables_.end()) return found->second;
  TableInfo info;
  std::vector<std::optional<std::string>> key = {std::to_string(oid)};
  PgResult table = Exec(
      "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname), c.relname FROM pg_class c "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = $1::oid",
      key);
  if (PQntuples(table.get()) == 1) {
    info.quoted_name = PQgetvalue(table.get(), 0, 0);
    info.name = PQgetvalue(table.get(), 0, 1);
  }
  PgResult columns =
      Exec("SELECT attnum, attname, col_description(attrelid, attnum) FROM pg_attribute "
           "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped",
           key);
  for (int r = 0; r < PQntuples(columns.get()); ++r) {
    const int attnum = std::atoi(PQgetvalue(columns.get(), r, 0));
    // Numbers keep gaps where columns were dropped, such as 1, 2, 4, so a map and not a vector
    // holds them.
    info.columns.emplace(attnum, PQgetvalue(columns.get(), r, 1));
    if (!PQgetisnull(columns.get(), r, 2)) info.comments.emplace(attnum, PQgetvalue(columns.get(), r, 2));
  }
  return tables_.emplace(oid, std::move(info)).first->second;
}

}  // namespace dravel
