/*
 * Turns batches of cells into aligned lines, in two phases told apart by whether widths_ is empty.
 * At first AddRows only stores rows; Flush then measures them with the headers, fixes the widths
 * and prints both, and later rows go straight out. Finish must come last, since a table shorter
 * than the sample is printed only there.
 */
#include "client/table_printer.h"

#include <algorithm>

#include "client/display_width.h"

namespace dravel::client {

TablePrinter::TablePrinter(std::ostream& out, std::vector<std::string> headers, std::vector<bool> right_aligned,
                           std::size_t max_width)
    : out_(out), headers_(std::move(headers)), right_aligned_(std::move(right_aligned)), max_width_(max_width) {
  // PrintLine indexes the flags by column without a check, so there must be one per header;
  // missing ones mean left-aligned.
  right_aligned_.resize(headers_.size(), false);
}

void TablePrinter::AddRows(const std::vector<std::vector<std::string>>& rows) {
  rows_ += rows.size();
  if (!widths_.empty()) {
    for (const auto& row : rows) PrintLine(row, right_aligned_);
    return;
  }
  held_.insert(held_.end(), rows.begin(), rows.end());
  // The batch is stored whole before this test, so 999 held rows plus a batch of 500 are measured
  // as 1499.
  if (held_.size() >= kSampleRows) Flush();
}

void TablePrinter::Finish() {
  if (widths_.empty()) Flush();
  out_ << '(' << rows_ << (rows_ == 1 ? " row)" : " rows)") << '\n';
}

void TablePrinter::Flush() {
  widths_.assign(headers_.size(), 0);
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    std::size_t width = DisplayWidth(headers_[i]);
    for (const auto& row : held_) {
      if (i < row.size()) width = std::max(width, DisplayWidth(row[i]));
    }
    widths_[i] = max_width_ > 0 ? std::min(width, max_width_) : width;
  }
  PrintLine(headers_, std::vector<bool>(headers_.size(), false));
  std::string rule;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    // As wide as the " | " between cells, so the crosses fall under the bars: widths 2 and 5 give
    // "---+------".
    if (i > 0) rule += "-+-";
    rule.append(widths_[i], '-');
  }
  out_ << rule << '\n';
  for (const auto& row : held_) PrintLine(row, right_aligned_);
  held_.clear();
}

void TablePrinter::PrintLine(const std::vector<std::string>& cells, const std::vector<bool>& right_aligned) {
  std::string line;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (i > 0) line += " | ";
    const std::string cell = TruncateToWidth(i < cells.size() ? cells[i] : std::string(), widths_[i]);
    // The subtraction is unsigned and relies on the cell having been cut to the column first.
    const std::size_t pad = widths_[i] - DisplayWidth(cell);
    if (right_aligned[i]) line.append(pad, ' ');
    line += cell;
    if (!right_aligned[i]) line.append(pad, ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();  // no blanks at the end of a line
  out_ << line << '\n';
}

}  // namespace dravel::client
