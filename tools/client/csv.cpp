/*
 * Writes and reads CSV while keeping null apart from the empty text. For reading, CsvParser walks
 * one position through the text: Records calls Record until the end, Record calls Field for each
 * cell and consumes the comma or line end after it, and Field hands quoted cells to Quoted.
 */
#include "client/csv.h"

namespace dravel::client {

std::string CsvField(const CsvCell& cell) {
  if (cell.null) return "";
  const bool quote = cell.text.empty() || cell.text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quote) return cell.text;
  std::string field = "\"";
  for (char c : cell.text) {
    // Doubles each quote inside: a"b is written as "a""b".
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

void WriteCsvRecord(std::ostream& out, const CsvRecord& record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out << ',';
    out << CsvField(record[i]);
  }
  out << '\n';
}

namespace {

class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  std::vector<CsvRecord> Records() {
    std::vector<CsvRecord> records;
    while (pos_ < text_.size()) records.push_back(Record());
    return records;
  }

 private:
  CsvRecord Record() {
    CsvRecord record;
    for (;;) {
      record.push_back(Field());
      // Reached when the text ends without a line end. After a final comma, as in "a,", the loop
      // has read one more field, so the record holds "a" and a null.
      if (pos_ >= text_.size()) return record;
      const char c = text_[pos_++];
      if (c == ',') continue;
      // A line end: CR LF, or LF. A lone CR ends the record too.
      if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
      ++line_;
      return record;
    }
  }

  CsvCell Field() {
    if (pos_ < text_.size() && text_[pos_] == '"') return Quoted();
    const std::size_t end = text_.find_first_of(",\r\n", pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    CsvCell cell{std::string(text_.substr(pos_, stop - pos_)), false};
    // Only an unquoted field can become null; Quoted leaves the flag false, even for "".
    cell.null = cell.text.empty();
    pos_ = stop;
    return cell;
  }

  CsvCell Quoted() {
    // Kept because line_ moves on inside the field, while the error for an unclosed quote names
    // the line where it opened.
    const std::size_t start_line = line_;
    CsvCell cell;
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) {
        throw CsvError("line " + std::to_string(start_line) + ": a quoted field is not closed");
      }
      const char c = text_[pos_++];
      if (c == '"') {
        // Two quotes in a row stand for one. In """" the first opens, the next two add a quote to
        // the text, and the last closes.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          cell.text += '"';
          ++pos_;
          continue;
        }
        break;
      }
      if (c == '\n') ++line_;
      cell.text += c;
    }
    // The character is only looked at here; Record consumes it.
    if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\r' && text_[pos_] != '\n') {
      throw CsvError("line " + std::to_string(line_) + ": text after a closing quote");
    }
    return cell;
  }

  // A view, not a copy: the text must outlive the parser, while the cells own their strings.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

std::vector<CsvRecord> ParseCsv(std::string_view text) { return CsvParser(text).Records(); }

}  // namespace dravel::client
