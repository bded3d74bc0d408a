// The aligned table of fetched rows for a terminal:
//
//   P0 | NAIM                            | SOKR
//   ---+---------------------------------+-----
//    1 | Физико-математический факультет | ФМФ
//   (1 row)
//
// Widths count terminal columns, not bytes. Rows arrive in batches (one per
// packet); the first kSampleRows rows are held back to set the column widths,
// and from then on rows are printed as they come, so that a long fetch needs
// no memory for what is already shown. A later value wider than its column is
// cut with "…".
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace dravel::client {

class TablePrinter {
 public:
  static constexpr std::size_t kSampleRows = 1000;

  // `right_aligned` has one entry per header. `max_width` caps every column
  // (0: no cap); longer values are cut with "…".
  TablePrinter(std::ostream& out, std::vector<std::string> headers, std::vector<bool> right_aligned,
               std::size_t max_width);

  // Cells in UTF-8, one per header, each on one line.
  void AddRows(const std::vector<std::vector<std::string>>& rows);
  // The header (if no rows came) and the "(N rows)" line.
  void Finish();

 private:
  // Sets the widths from the rows held back, prints the header and them.
  void Flush();
  void PrintLine(const std::vector<std::string>& cells, const std::vector<bool>& right_aligned);

  std::ostream& out_;
  std::vector<std::string> headers_;
  std::vector<bool> right_aligned_;
  std::size_t max_width_;
  std::vector<std::vector<std::string>> held_;  // until the widths are set
  std::vector<std::size_t> widths_;             // empty until then
  std::size_t rows_ = 0;
};

}  // namespace dravel::client
