// A provider over one query: fetches its rows into data packets and writes
// a client's delta packets into the first table of its SQL text.
//
// Settings (fixed): validity rules travel with the data (the engine declares
// none, so there are none to send); exported; no options, so a fetch or an
// execute call may not carry a command text and an edit that touches more
// than one row fails; rows are located by all their non-blob columns; edits
// go through generated SQL statements, not through the query.
//
// Formats and option bits: docs/PACKETS.md. Threads: one call at a time (the
// remote data module's lock); the query and its session must outlive the
// provider.
#pragma once

#include <cstdint>
#include <string>

#include "engine/query.h"
#include "provider/custom_provider.h"

namespace dravel {

class TDataSetProvider : public CustomProvider {
 public:
  TDataSetProvider(RemoteDataModule* owner, std::string name, Query& query);
  // Gives the heap's free memory back if a fetch of large packets was left
  // unfinished (its client went away in the middle).
  ~TDataSetProvider() override;

  Query& query() { return query_; }

  // Delivers up to `count` rows (-1 or any negative: all; 0: the fields
  // only) from where the query stands, as a data packet (Bytes), and their
  // number in `recs_out`. Opens the query if it is closed; closes it again
  // when fewer rows than asked came, if this provider opened it. The option
  // bit kGetReset first closes the query (if this provider opened it) or
  // takes it back to its first row; with count 0 the call ends there and
  // answers the empty value. Fails with "CommandText changes are not allowed"
  // for a non-empty command text (nothing changes), with the query's
  // errors, and as soon as the packet would pass packet::PacketSizeLimit()
  // ("Data packet exceeds the message size limit of N bytes; ..."); the
  // query is then closed if this provider opened it.
  Variant GetRecords(std::int32_t count, std::int32_t& recs_out, std::int32_t options,
                     const std::string& command_text, Variant& params, Variant& owner_data) override;

  // Applies a delta packet (Bytes; a String is taken as its bytes; null or
  // empty: nothing to apply) to the table named first after FROM in the
  // query's current SQL text, in one transaction. Each change that touches
  // no row fails with "Record changed by another user", one that touches
  // more than one with "Update affected more than 1 record." (and is undone),
  // one whose statement fails with the engine's text. With max_errors -1
  // every change that can be applied stays; otherwise, when more than
  // max_errors changes fail, applying stops and the whole call is rolled
  // back. `error_count` is the number of failed changes; the result is an
  // error packet of them (see delta_packet.h) or null when none failed.
  // Fails as a whole (nothing applied) for a malformed packet or an SQL text
  // without a table.
  Variant ApplyUpdates(const Variant& delta, std::int32_t max_errors, std::int32_t& error_count,
                       Variant& owner_data) override;

  // The query's parameters: an array with one [name, value] array per
  // parameter (value empty when it has none), or null when it has none.
  Variant GetParams(Variant& owner_data) override;

  // Answers null: the provider has no detail sets and sends blobs with the
  // rows, so a row has nothing more to fetch.
  Variant RowRequest(const Variant& row, std::int32_t request_type, Variant& owner_data) override;

  // Runs the query's SQL text as a statement that returns no rows. Fails with
  // "CommandText changes are not allowed" for a non-empty command text and
  // "<query>: Cannot perform this operation on an open dataset" when the
  // query is open.
  void Execute(const std::string& command_text, Variant& params, Variant& owner_data) override;

 private:
  Variant FetchRows(std::int32_t count, std::int32_t& recs_out);
  void CloseIfOpenedHere();
  // What a packet of `count` rows will take, from the rows of the last one.
  std::size_t ExpectedPacketSize(std::int32_t count) const;

  Query& query_;
  bool opened_here_ = false;      // this provider opened the query and has not closed it since
  std::size_t bytes_per_row_ = 0;  // of the last packet, to size the next one
  std::size_t largest_packet_ = 0;  // since the query was opened here
};

}  // namespace dravel
