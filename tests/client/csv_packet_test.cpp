// CSV written straight from the packet text against CSV written from the
// packet's values read into Variants: both must give the same bytes, or the
// same failure, for every kind and every odd form a packet may hold.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "client/csv_packet.h"
#include "client/row_output.h"
#include "platform/cp1251.h"
#include "provider/data_packet_writer.h"

namespace dravel::client {
namespace {

using namespace std::string_literals;

ByteArray BytesOf(const std::string& text) { return ByteArray(text.begin(), text.end()); }

// The CSV, or "failed: <message>".
std::string Csv(const ByteArray& packet, bool from_text, std::vector<std::string> fields = {}) {
  std::ostringstream out;
  try {
    // An empty field list selects the packet's fields as they come; a filled one picks the columns
    // and their order.
    auto output = MakeRowOutput(RowFormat::kCsv, out, RowSelection{std::move(fields), {}}, 0);
    if (from_text) {
      output->RawPacket(Variant::Bytes(packet));
      output->RawPacket(Variant::Bytes(packet));  // a second packet: no second header
    } else {
      // The qualified name switches off virtual dispatch and runs the base class's RawPacket, the
      // way through Variants, on the same kind of output object. Without it both branches would
      // call the same function and the comparisons would prove nothing.
      output->RowOutput::RawPacket(Variant::Bytes(packet));
      output->RowOutput::RawPacket(Variant::Bytes(packet));
    }
    output->Finish();
  } catch (const std::exception& failure) {
    // What was written before the failure is dropped, so two failing runs are compared by their
    // message and not by how far each had got.
    return "failed: "s + failure.what();
  }
  return out.str();
}

void ExpectSameCsv(const ByteArray& packet, std::vector<std::string> fields = {}) {
  // The way through Variants sets the expectation, so a test needs no CSV written by hand. Two
  // equal failures also count as the same, which is why some tests check separately that a packet
  // can be written.
  const std::string expected = Csv(packet, false, fields);
  EXPECT_EQ(Csv(packet, true, fields), expected);
}

// Builds a packet with the server's own writer. A row gives its values in the order of the fields,
// one for each, because the writer is told no field name with a value.
ByteArray Write(const std::vector<FieldDef>& fields, const std::vector<std::vector<Variant>>& rows) {
  DataPacketWriter writer(fields);
  for (const auto& row : rows) {
    writer.BeginRow();
    for (const Variant& value : row) value.is_null() ? writer.Null() : writer.Value(value);
    writer.EndRow();
  }
  return writer.Finish();
}

// The name goes in as Windows-1251 bytes, while the CSV header comes out in UTF-8: the test below
// finds "Имя" there as it stands in the source.
FieldDef Field(std::string name, FieldKind kind) { return FieldDef{W1251(name.c_str()), kind, 0, false, ""}; }

TEST(PacketCsv, EveryKindAsTheServerWritesIt) {
  const std::vector<FieldDef> fields = {
      Field("Имя", FieldKind::kString),      Field("FIX", FieldKind::kFixedChar), Field("S", FieldKind::kSmallInt),
      Field("I", FieldKind::kInteger),       Field("W", FieldKind::kWord),        Field("A", FieldKind::kAutoInc),
      Field("L", FieldKind::kLargeInt),      Field("F", FieldKind::kFloat),       Field("C", FieldKind::kCurrency),
      Field("B", FieldKind::kBoolean),       Field("D", FieldKind::kDate),        Field("T", FieldKind::kTime),
      Field("DT", FieldKind::kDateTime),     Field("M", FieldKind::kMemo),        Field("FM", FieldKind::kFmtMemo),
      Field("G", FieldKind::kGraphic),       Field("BL", FieldKind::kBlob),       Field("MAX(F)", FieldKind::kFloat),
      Field("a,\"b\"", FieldKind::kString)};
  const double inf = std::numeric_limits<double>::infinity();
  // The length is passed because the second byte is NUL, which would otherwise end the text after
  // one character. Byte 0x98 has no character assigned in Windows-1251.
  const std::string controls("\x01\x00\x1f\x7f\x98\t\"q\",\r\n\x0b", 13);
  // The first row holds mostly ordinary values, the second limits and awkward ones, the third
  // nulls except for -inf and NaN in the two float fields. The smallest integer is spelled
  // -2147483647 - 1 because 2147483648 does not fit an int, and 1e-310 lies below the smallest
  // normal double.
  const std::vector<std::vector<Variant>> rows = {
      {Variant::String(W1251("Иванов")), Variant::String("ab"), Variant::SmallInt(-32768), Variant::Integer(12),
       Variant::Integer(65535), Variant::Integer(1), Variant::Double(1e12), Variant::Double(0.1),
       Variant::Currency(12.5), Variant::Boolean(true), Variant::Date(45322), Variant::Date(0.25),
       Variant::Date(45000.5), Variant::String("line 1\r\nline 2"), Variant::String("a,b"),
       Variant::Bytes({0x89, 'P', 'N', 'G', 0, 0xFF}), Variant::Bytes({}), Variant::Double(-0.0),
       Variant::String(W1251("Ёлка «ёж» №1 €"))},
      {Variant::String(""), Variant::String(""), Variant::SmallInt(32767), Variant::Integer(-2147483647 - 1),
       Variant::Integer(0), Variant::Integer(7), Variant::Double(-5e15), Variant::Double(1e-310),
       Variant::Currency(-0.01), Variant::Boolean(false), Variant::Date(-1), Variant::Date(0.999),
       Variant::Date(-1.25), Variant::String(controls), Variant::String("\"\""), Variant::Bytes({1, 2, 3}),
       Variant::Bytes({'a', ',', '"'}), Variant::Double(inf), Variant::String(" spaced ")},
      {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Double(-inf), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Double(std::nan("")), Variant::Null()},
  };
  const ByteArray packet = Write(fields, rows);
  const std::string csv = Csv(packet, true);
  // Searching backwards from position 0 tests just the start of the text. This must hold before
  // the comparisons below mean anything, since two equal failures would satisfy them.
  ASSERT_EQ(csv.rfind("failed", 0), std::string::npos) << csv;
  EXPECT_EQ(csv.rfind("Имя,FIX,", 0), 0u) << csv;
  EXPECT_NE(csv.find(",\"a,\"\"b\"\"\"\n"), std::string::npos) << csv;  // a header name quoted
  EXPECT_NE(csv.find(",-0,Ёлка «ёж» №1 €\n"), std::string::npos) << csv;
  // The third row's first seven fields are null and F is the eighth, hence seven commas before
  // -inf.
  EXPECT_NE(csv.find(",,,,,,,-inf,"), std::string::npos) << csv;       // nulls are empty
  ExpectSameCsv(packet);
  // A selection reorders as well as drops: M comes first here although it stands after Имя in the
  // packet.
  ExpectSameCsv(packet, {"M", "Имя", "MAX(F)", "G"});
}

// Packets from elsewhere: forms the server would not write, characters
// outside the code page, broken UTF-8, the escaped bytes that are CSV's own.
TEST(PacketCsv, OddFormsReadAsTheValuesWould) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"I\" fieldtype=\"i4\"/>"
      "<FIELD attrname=\"R\" fieldtype=\"r8\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>"
      "<FIELD attrname=\"B\" fieldtype=\"boolean\"/><FIELD attrname=\"G\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
      "<FIELD attrname=\"DT\" fieldtype=\"datetime\"/><FIELD attrname=\"S\" fieldtype=\"i2\"/>"
      "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";
  const std::string tail = "</ROWDATA></DATAPACKET>";
  // Forms such as 007, 1.50 and 1E3 show whether a number is read or its characters merely copied.
  // A reference like &#xE02C; stands for the byte 0x2C, a comma, so the field needs quotes though
  // the packet text shows no comma. The third row has overlong, invalid and cut UTF-8 sequences
  // before a valid four-byte one; the blank after \x82 also ends that hex escape, which would
  // otherwise swallow the "e" of "end". The bare <ROW/> gives no field a value.
  const std::vector<std::string> rows = {
      "<ROW R=\"1.50\" I=\"007\" T=\"中 &#xE022;x&#xE02C;\" D=\"2024-01-31T00:00:00\" B=\"TRUE\"/>",
      "<ROW T=\"&#xE0EE;&#xE098;&#xE00A;&#xE000;\" I=\"-0\" R=\"1E3\" G=\"AAE=\" DT=\"2024-01-31\" S=\"-1\"/>",
      "<ROW T=\"\xC1\x81 \xC0\x80 \xFF \xE2\x82 end \xF0\x9F\x98\x80\"/>",
      "<ROW T=\"&#xE041;&#xE0C0;\xD0\x80\xD0\x81\" R=\"INF\" D=\"2024-02-29\"/>\n<ROW/>",
      "<ROW T=\"plain\" R=\"0.1\"/>",
  };
  // Each text gets a packet of its own, because a failure drops the whole output and would hide
  // how the others are written.
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    ExpectSameCsv(BytesOf(head + row + tail));
  }
  // Rows one after another in one packet, with R before T, against the order in which the fields
  // are declared.
  ExpectSameCsv(BytesOf(head + rows[0] + rows[1] + rows[2] + rows[3] + tail), {"R", "T"});
}

// ASCII runs of every length around Cyrillic, signs, characters outside the
// code page and CSV's own bytes, so that each lands on every place of a
// sixteen-byte block.
TEST(PacketCsv, TextRunsOfEveryLength) {
  const std::vector<FieldDef> fields = {Field("T", FieldKind::kString), Field("M", FieldKind::kMemo)};
  const std::vector<std::string> marks = {W1251("Ж"), W1251("№"), ",", "\"", "\r\n", "\x01", "\x98", "&<>",
                                          W1251("ё,")};
  std::vector<std::vector<Variant>> rows;
  // Runs of 0 to 33 letters put the mark at each offset of two sixteen-byte blocks and just past
  // them. With nine marks and four tails this makes 34 * 9 * 4 = 1224 rows.
  for (int before = 0; before <= 33; ++before) {
    for (const std::string& mark : marks) {
      for (int after : {0, 3, 8, 13}) {
        const std::string text = std::string(before, 'a') + mark + std::string(after, 'b');
        // M holds the same text behind two Cyrillic letters, which shifts the runs against the
        // blocks, and with the mark once more at the end, so that a value also ends in it.
        rows.push_back({Variant::String(text), Variant::String(W1251("Щи") + text + mark)});
      }
    }
  }
  const ByteArray packet = Write(fields, rows);
  ExpectSameCsv(packet);
  // Characters outside the code page come only from elsewhere.
  std::string text = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                     "<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (int before = 0; before <= 33; ++before) {
    // Each mark comes twice: once with a comma further on, so that the need for quotes shows up
    // late, after the mark has been passed, and once without. "\xE0\x80" is a sequence cut short
    // by the letter after it.
    for (const char* mark : {"\xE4\xB8\xAD", "\xD0\x96", "\xC3\xA4", ",", "\xE0\x80", "\xF0\x9F\x98\x80"}) {
      text += "<ROW T=\"" + std::string(before, 'x') + mark + "yyyyyyyyy,z\"/><ROW T=\"" + std::string(before, 'x') +
              mark + "yyyyyyyyyyy\"/>";
    }
  }
  ExpectSameCsv(BytesOf(text + "</ROWDATA></DATAPACKET>"));
}

TEST(PacketCsv, RefusesWhatReadingRefuses) {
  const std::string head =
      "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"I\" fieldtype=\"i4\"/>"
      "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  const std::string tail = "</ROWDATA></DATAPACKET>";
  // An attribute that no field declares, a text that is no number, a number beyond 32 bits, an
  // element that is not ROW after a good one, and a tag left open. The selection of the third case
  // leaves out the faulty field, and the packet must fail all the same.
  const struct {
    std::string rows;
    std::vector<std::string> fields;
  } cases[] = {
      {"<ROW T=\"a\" X=\"1\"/>", {}},
      {"<ROW T=\"a\" I=\"x\"/>", {}},
      {"<ROW T=\"a\" I=\"99999999999\"/>", {"T"}},  // a field not written is still read
      {"<ROW T=\"a\"/><ROWX/>", {}},
      {"<ROW T=\"a\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::string expected = Csv(BytesOf(head + c.rows + tail), false, c.fields);
    // The way through Variants must itself fail, or two equal successes would satisfy the next
    // check.
    EXPECT_EQ(expected.rfind("failed: ", 0), 0u) << expected;
    EXPECT_EQ(Csv(BytesOf(head + c.rows + tail), true, c.fields), expected);
  }
  // The packet has no rows, so an unknown field in the selection must have the same outcome both
  // ways even when there is nothing to write.
  EXPECT_EQ(Csv(BytesOf(head + tail), true, {"NOPE"}), Csv(BytesOf(head + tail), false, {"NOPE"}));
  // A packet that is no XML fails as such before a field it lacks is named.
  const std::string cut = head + "<ROW T=\"a\"" + tail;
  EXPECT_EQ(Csv(BytesOf(cut), true, {"NOPE"}).rfind("failed: Invalid data packet", 0), 0u);
  EXPECT_EQ(Csv(BytesOf(cut), true, {"NOPE"}), Csv(BytesOf(cut), false, {"NOPE"}));
  std::ostringstream out;
  auto output = MakeRowOutput(RowFormat::kCsv, out, RowSelection{}, 0);
  // The helper above wraps its input as bytes, so a Variant that holds text instead needs a call
  // of its own.
  EXPECT_THROW(output->RawPacket(Variant::String("no packet")), std::exception);
}

// The CSV of the rows read straight from the packet text against the rows
// read through the XML document: the same bytes, or the same failure, also
// for a packet cut anywhere.
std::string RowsCsv(std::string_view packet, DataPacketReader::Parsing parsing) {
  try {
    // Works one level below the row output: the reader and the CSV writer are driven directly, so
    // the result has no header line, and the parsing mode is the one difference between two runs.
    DataPacketReader reader({reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size()}, parsing);
    std::vector<std::size_t> columns;
    // Columns run from last to first, so the order of the output differs from that of the packet.
    // The test comes before the decrement: three fields give 2, 1, 0, and with no fields the loop
    // ends at once instead of wrapping round.
    for (std::size_t i = reader.fields().size(); i-- > 0;) columns.push_back(i);
    PacketCsvWriter writer;
    std::string csv;
    // Rows gives the next piece of the output and an empty one at the end. A string_view owns
    // nothing, so each piece is copied before the writer is called again.
    for (std::string_view piece; !(piece = writer.Rows(reader, columns)).empty();) csv += piece;
    return csv;
  } catch (const std::exception& failure) {
    return "failed: "s + failure.what();
  }
}

TEST(PacketCsv, StreamedRowsWriteWhatTheDocumentGives) {
  const std::vector<FieldDef> fields = {Field("T", FieldKind::kString), Field("M", FieldKind::kMemo),
                                        Field("F", FieldKind::kFloat), Field("G", FieldKind::kBlob),
                                        Field("D", FieldKind::kDate), Field("B", FieldKind::kBoolean)};
  // The literal shows six characters; the length 7 takes in its closing NUL too, so the value ends
  // in a zero byte.
  const std::string awkward = W1251("Ёж, \"ёлка\"\r\nновая строка; €") + std::string("\x01\x98<&>\t", 7);
  const std::vector<std::vector<Variant>> rows = {
      {Variant::String(awkward), Variant::String(std::string(100000, 'x') + ",y"), Variant::Double(-0.5),
       Variant::Bytes({0, 0xFF, ',', '"'}), Variant::Date(45322), Variant::Boolean(true)},
      {Variant::String(""), Variant::Null(), Variant::Null(), Variant::Bytes({}), Variant::Null(), Variant::Null()},
      {Variant::Null(), Variant::String("\"\""), Variant::Double(1e-310), Variant::Null(), Variant::Date(-1.25),
       Variant::Boolean(false)},
  };
  const ByteArray bytes = Write(fields, rows);
  const std::string packet(bytes.begin(), bytes.end());
  const std::string csv = RowsCsv(packet, DataPacketReader::Parsing::kStreamed);
  // T comes last because the columns are reversed. The second row has a null M and an empty T, so
  // it ends in a comma, a pair of quotes and the line end.
  EXPECT_NE(csv.find(",\"\"\n"), std::string::npos) << "the empty text is quoted";
  EXPECT_EQ(csv, RowsCsv(packet, DataPacketReader::Parsing::kDocument));
  ExpectSameCsv(bytes);
  // Characters the code page lacks and broken UTF-8, in a packet from elsewhere.
  const std::string foreign = packet.substr(0, packet.find("<ROWDATA>") + 9) +
                              "<ROW T=\"中 \xF0\x9F\x98\x80 \xD0\" M=\"&#xE022;\"/><ROW T=\"a\" F=\"2\"/></ROWDATA></DATAPACKET>";
  EXPECT_EQ(RowsCsv(foreign, DataPacketReader::Parsing::kStreamed),
            RowsCsv(foreign, DataPacketReader::Parsing::kDocument));
  // The blank in "<ROW " keeps the search from stopping at <ROWDATA>, so the metadata and the
  // opening tag stay. Dropping the row of 100000 letters matters for the loop below, which parses
  // each prefix twice.
  const std::string small = packet.substr(0, packet.find("<ROW ")) + "<ROW T=\"a,b\" F=\"1\"/><ROW T=\"&quot;\"/>" +
                            "</ROWDATA></DATAPACKET>";
  // Runs from the empty packet up to and including the whole one, hence "<=". A cut packet may
  // fail, but then with the same message in both modes, and without one mode returning rows that
  // the other refuses.
  for (std::size_t size = 0; size <= small.size(); ++size) {
    const std::string_view cut = std::string_view(small).substr(0, size);
    EXPECT_EQ(RowsCsv(cut, DataPacketReader::Parsing::kStreamed), RowsCsv(cut, DataPacketReader::Parsing::kDocument))
        << size;
  }
}

// Counts what goes out and remembers the largest single write.
class WriteSizes : public std::streambuf {
 public:
  std::string text;
  std::size_t largest = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text.append(s, static_cast<std::size_t>(n));
    largest = std::max(largest, static_cast<std::size_t>(n));
    // Reports the full count, since a smaller one would put the stream into a failed state.
    return n;
  }
  // No buffer is set, so characters written one at a time come here; they go through xsputn so
  // that they count in text and largest too.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
    return c;
  }
};

// A packet of many megabytes is not held as CSV whole: its records go out in
// pieces of about PacketCsvWriter::kPieceBytes, and are the same records.
TEST(PacketCsv, ALargePacketGoesOutInBoundedPieces) {
  const std::vector<FieldDef> fields = {Field("I", FieldKind::kInteger), Field("T", FieldKind::kString)};
  std::vector<std::vector<Variant>> rows;
  // A record is at most 5 digits, a comma, 40 letters and a line end, 47 bytes. The 20000 records
  // come to 928890 bytes of CSV.
  for (int i = 0; i < 20000; ++i) rows.push_back({Variant::Integer(i), Variant::String(std::string(40, 'a' + i % 26))});
  const ByteArray packet = Write(fields, rows);
  WriteSizes sizes;
  std::ostream out(&sizes);
  auto output = MakeRowOutput(RowFormat::kCsv, out, RowSelection{}, 0);
  output->RawPacket(Variant::Bytes(packet));
  output->Finish();
  // Makes sure that the output is much larger than one piece; otherwise the limit below could be
  // met without any splitting.
  EXPECT_GT(sizes.text.size(), 10 * PacketCsvWriter::kPieceBytes);
  // The allowance of 100 bytes leaves room for a record of at most 47 bytes that crosses the
  // limit, since a piece may end behind it.
  EXPECT_LE(sizes.largest, PacketCsvWriter::kPieceBytes + 100);
  std::ostringstream whole;
  auto from_values = MakeRowOutput(RowFormat::kCsv, whole, RowSelection{}, 0);
  // The way through Variants gives the expected bytes, which shows that splitting neither loses
  // nor repeats a record.
  from_values->RowOutput::RawPacket(Variant::Bytes(packet));
  EXPECT_EQ(sizes.text, whole.str());
}

}  // namespace
}  // namespace dravel::client
