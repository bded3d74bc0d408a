// The aligned table: widths in terminal columns, Cyrillic included.
#include "client/table_printer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "client/cell_text.h"
#include "client/display_width.h"

namespace dravel::client {
namespace {

// A line break at the end of the text adds no empty line, so the counts checked below are those of
// printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Terminal columns before each "|" (or "+" of the rule) of a line.
std::vector<std::size_t> SeparatorColumns(const std::string& line) {
  std::vector<std::size_t> columns;
  // The search works in bytes, and the part before each hit is then measured in columns, as the
  // two differ for Cyrillic. Both separators are ASCII, so they cannot turn up inside a UTF-8
  // sequence.
  for (std::size_t pos = line.find_first_of("|+"); pos != std::string::npos; pos = line.find_first_of("|+", pos + 1)) {
    columns.push_back(DisplayWidth(line.substr(0, pos)));
  }
  return columns;
}

TEST(DisplayWidth, CountsColumnsNotBytes) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("Факультет"), 9u);  // 18 bytes
  EXPECT_EQ(DisplayWidth("Ёё№"), 3u);
  EXPECT_EQ(DisplayWidth("\u2026\u21B5"), 2u);
  EXPECT_EQ(DisplayWidth("日本"), 4u);        // wide
  EXPECT_EQ(DisplayWidth("e\u0301"), 1u);    // combining accent
  EXPECT_EQ(DisplayWidth("\xD0"), 1u);       // a cut sequence
  EXPECT_EQ(DisplayWidth(""), 0u);
}

TEST(TruncateToWidth, CutsWholeCharactersAndMarksTheCut) {
  EXPECT_EQ(TruncateToWidth("Физика", 6), "Физика");
  // The mark takes one of the columns allowed: width 5 leaves four letters and the ellipsis, and
  // width 1 the ellipsis alone.
  EXPECT_EQ(TruncateToWidth("Физика", 5), "Физи\u2026");
  EXPECT_EQ(TruncateToWidth("Физика", 1), "\u2026");
  EXPECT_EQ(TruncateToWidth("Физика", 0), "");
  EXPECT_EQ(TruncateToWidth("日本語", 4), "日\u2026");  // "本" would need two more columns
  for (std::size_t width = 0; width < 8; ++width) {
    EXPECT_LE(DisplayWidth(TruncateToWidth("Гуманитарный", width)), width);
  }
}

TEST(TablePrinter, AlignsCyrillicByColumnsAndNumbersRight) {
  std::ostringstream out;
  // The flags choose right alignment per column. The last argument caps the column width, and 0
  // sets no cap, so the name of 31 columns stays whole.
  TablePrinter table(out, {"P0", "NAIM", "SOKR"}, {true, false, false}, 0);
  table.AddRows({{"1", "Физико-математический факультет", "ФМФ"}, {"12", "ЭФ", ""}});
  table.Finish();
  const std::vector<std::string> lines = Lines(out.str());
  // Header, rule, two rows and the line with the count.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "P0 | NAIM                            | SOKR");
  EXPECT_EQ(lines[1], "---+---------------------------------+-----");
  EXPECT_EQ(lines[2], " 1 | Физико-математический факультет | ФМФ");
  EXPECT_EQ(lines[3], "12 | ЭФ                              |");  // no blanks at the end
  EXPECT_EQ(lines[4], "(2 rows)");
  // The count line is left out, as it has no separators.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(SeparatorColumns(lines[i]), SeparatorColumns(lines[0])) << i;
}

TEST(TablePrinter, CapsWidthsAndKeepsThemForLaterBatches) {
  std::ostringstream out;
  TablePrinter table(out, {"N", "TEXT"}, {true, false}, 6);
  // One row is too few to settle the widths, so this batch still counts towards them together with
  // the next.
  table.AddRows({{"1", "Короткий"}});
  // The widths are set once kSampleRows rows have come; later rows are cut to them.
  table.AddRows(std::vector<std::vector<std::string>>(TablePrinter::kSampleRows, {"2", "ab"}));
  table.AddRows({{"123", "Очень длинный текст"}});
  table.Finish();
  const std::vector<std::string> lines = Lines(out.str());
  // Header and rule, then 1 + kSampleRows + 1 rows, then the count line. The total of 1002 rows
  // below holds for a kSampleRows of 1000.
  ASSERT_EQ(lines.size(), 2 + TablePrinter::kSampleRows + 2 + 1);
  EXPECT_EQ(lines[0], "N | TEXT");
  // The cap of 6 leaves five letters and the ellipsis.
  EXPECT_EQ(lines[2], "1 | Корот\u2026");
  // Column N was settled at one column by "1" and "2", so the later "123" shrinks to the ellipsis
  // alone.
  EXPECT_EQ(lines[lines.size() - 2], "\u2026 | Очень\u2026");
  EXPECT_EQ(lines.back(), "(1002 rows)");
}

TEST(TablePrinter, NoRowsStillShowsTheHeader) {
  std::ostringstream out;
  TablePrinter table(out, {"Поле"}, {false}, 40);
  table.Finish();
  // With no rows the header alone sets the width: "Поле" is 8 bytes but 4 columns, so the rule has
  // four dashes.
  EXPECT_EQ(out.str(), "Поле\n----\n(0 rows)\n");
}

FieldDef Field(const char* name, FieldKind kind, int size = 0) { return FieldDef{name, kind, size, false, ""}; }

TEST(TableText, OneLinePerValue) {
  const FieldDef memo = Field("M", FieldKind::kMemo, 15);
  // CR LF counts as one break and gives one sign, as a lone LF or CR does; the tab becomes a
  // blank.
  EXPECT_EQ(TableText(memo, Variant::String("a\r\nb\nc\rd\te")), "a\u21B5b\u21B5c\u21B5d e");
  EXPECT_EQ(TableText(memo, Variant::String("x\x01y")), "x\uFFFDy");
  EXPECT_EQ(TableText(memo, Variant::Null()), "");
  const FieldDef picture = Field("G", FieldKind::kGraphic);
  // The table shows only the size of binary data, while ValueForm below carries the bytes
  // themselves.
  EXPECT_EQ(TableText(picture, Variant::Bytes({1, 2, 3})), "<3 bytes>");
  EXPECT_EQ(ValueForm(picture, Variant::Bytes({1, 2, 3})), "AQID");  // base64 in CSV
  // Dates are day numbers with day 0 at 1899-12-30, which puts 45322 at 2024-01-31.
  EXPECT_EQ(ValueForm(Field("D", FieldKind::kDate), Variant::Date(45322)), "2024-01-31");
  EXPECT_EQ(ValueForm(Field("F", FieldKind::kFloat), Variant::Double(0.1)), "0.1");
  EXPECT_EQ(ValueForm(Field("B", FieldKind::kBoolean), Variant::Boolean(true)), "TRUE");
}

}  // namespace
}  // namespace dravel::client
