// CSV as the client writes and reads it (RFC 4180, comma-separated):
// a field holding a comma, a double quote, CR or LF is quoted, a double
// quote inside doubled. Records end in LF when written; CR LF and LF are
// read. One distinction beyond the RFC: an empty unquoted field is null, a
// quoted empty field ("") is the empty text.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dravel::client {

struct CsvCell {
  std::string text;  // UTF-8
  bool null = false;
};
using CsvRecord = std::vector<CsvCell>;

// A file that is no CSV by the rules above; the message names the line.
class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The field as it is written: null as nothing, the empty text as "",
// quoted where needed.
std::string CsvField(const CsvCell& cell);
// The fields joined by commas, and a line end.
void WriteCsvRecord(std::ostream& out, const CsvRecord& record);

// All records of `text` (a UTF-8 byte order mark at its start is skipped).
// A line end after the last record opens no further record; an empty line
// is a record of one null field. Throws CsvError for a quote left open or
// text between a closing quote and the next comma or line end.
std::vector<CsvRecord> ParseCsv(std::string_view text);

}  // namespace dravel::client
