/*
 * Checks the XML data packet in both directions: DataPacketWriter turns field definitions and rows
 * of Variants into bytes, and ReadDataPacket or DataPacketReader turns them back. The Write helper
 * drives the writer in its required order, and most round trips compare what comes back with what
 * went in. One test pins the exact bytes, so a change that writer and reader make together still
 * shows. Others pin the size limit, the error texts, and the row-by-row reading, where a row is
 * opened before its values are fetched and a value is decoded only on request.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "provider/data_packet_reader.h"
#include "provider/data_packet_writer.h"

namespace dravel {
namespace {

std::string AsText(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The span only points into the caller's text, so that text has to outlive every use of the span.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Takes origin before read_only because more tests set an origin than the flag needs; FieldDef
// holds the two the other way round, so the braces swap them.
FieldDef Field(std::string name, FieldKind kind, int size = 0, std::string origin = {}, bool read_only = false) {
  return FieldDef{std::move(name), kind, size, read_only, std::move(origin)};
}

// Values are matched to fields by position, so each row lists one Variant per field in field
// order, with Null standing for a missing value. Finish comes once, after the last EndRow.
ByteArray Write(const std::vector<FieldDef>& fields, const std::vector<std::vector<Variant>>& rows) {
  DataPacketWriter writer(fields);
  for (const auto& row : rows) {
    writer.BeginRow();
    for (const Variant& v : row) writer.Value(v);
    writer.EndRow();
  }
  return writer.Finish();
}

TEST(DataPacketLayout, IsTheClassicXmlForm) {
  std::vector<FieldDef> fields = {Field("P0", FieldKind::kFloat, 0, "\"B0.DB\".P0"),
                                  Field("P1", FieldKind::kString, 15, "\"B0.DB\".P1"),
                                  Field("ID", FieldKind::kAutoInc, 0, "", true),
                                  Field("OKL", FieldKind::kCurrency), Field("P14", FieldKind::kMemo, 15)};
  ByteArray packet = Write(fields, {{Variant::Double(1), Variant::String(W1251("Иванов")), Variant::Integer(3),
                                     Variant::Currency(2.5), Variant::String("")},
                                    {Variant::Double(2), Variant::Null(), Variant::Integer(4), Variant::Null(),
                                     Variant::Null()}});
  // Null and empty text must stay distinct: a Null leaves its attribute out, as in the second row,
  // while the empty P14 of the first row is written as an empty attribute. Likewise an empty
  // origin writes no ORIGIN and size 0 writes no WIDTH. CP1251 text goes out as UTF-8, and the
  // quotes inside an origin become &quot; because the attribute itself is quoted.
  EXPECT_EQ(AsText(packet),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"P0\" fieldtype=\"r8\" ORIGIN=\"&quot;B0.DB&quot;.P0\"/>"
            "<FIELD attrname=\"P1\" fieldtype=\"string\" WIDTH=\"15\" ORIGIN=\"&quot;B0.DB&quot;.P1\"/>"
            "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\" readonly=\"true\"/>"
            "<FIELD attrname=\"OKL\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
            "<FIELD attrname=\"P14\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"15\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW P0=\"1\" P1=\"Иванов\" ID=\"3\" OKL=\"2.5\" P14=\"\"/>"
            "<ROW P0=\"2\" ID=\"4\"/>"
            "</ROWDATA></DATAPACKET>");
}

TEST(DataPacketRoundTrip, EveryKindNullsAndEmptyTexts) {
  std::vector<FieldDef> fields = {
      Field("S", FieldKind::kString, 20),   Field("FC", FieldKind::kFixedChar, 4), Field("I2", FieldKind::kSmallInt),
      Field("I4", FieldKind::kInteger),     Field("W", FieldKind::kWord),          Field("AI", FieldKind::kAutoInc),
      Field("I8", FieldKind::kLargeInt),    Field("F", FieldKind::kFloat),         Field("C", FieldKind::kCurrency),
      Field("B", FieldKind::kBoolean),      Field("D", FieldKind::kDate),          Field("T", FieldKind::kTime),
      Field("DT", FieldKind::kDateTime),    Field("M", FieldKind::kMemo, 15),      Field("FM", FieldKind::kFmtMemo),
      Field("G", FieldKind::kGraphic),      Field("BL", FieldKind::kBlob)};
  // The length 9 is given because the literal starts with a zero byte, which would otherwise end
  // it at once. The bytes 00, 01 and 1F cannot stand in XML 1.0 text, and 98 has no character in
  // CP1251, so the writer needs a form for them that the reader can undo.
  std::string memo = W1251("строка 1\r\nстрока 2\tтаб ") + std::string("\0\x01\x1f\x7f\x98 end", 9);
  ByteArray blob;
  // All 256 byte values, so a hex digit or a sign bit lost on either side shows up in the
  // comparison.
  for (int b = 0; b < 256; ++b) blob.push_back(static_cast<std::uint8_t>(b));
  // The first row fills every field, with the largest 32-bit integer and the largest 16-bit word
  // among the values. Some kinds travel in a Variant of another kind: a word as Integer, a large
  // integer as Double, and a time as a Date below 1, where 0.5208333 of a day is 12:30. The second
  // row is Null except for two empty texts and a false, which must not come back as Null.
  std::vector<std::vector<Variant>> rows = {
      {Variant::String(W1251("Ёжик & <ёлка>")), Variant::String("AB  "), Variant::SmallInt(-5),
       Variant::Integer(2147483647), Variant::Integer(65535), Variant::Integer(1), Variant::Double(1e15),
       Variant::Double(0.1), Variant::Currency(-12.3456), Variant::Boolean(true), Variant::Date(45322),
       Variant::Date(0.5208333333333334), Variant::Date(45322.5), Variant::String(memo),
       Variant::String("{\\rtf1 }"), Variant::Bytes(blob), Variant::Bytes({})},
      {Variant::String(""), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Boolean(false), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::String(""), Variant::Null(), Variant::Null(), Variant::Null()},
  };
  DataPacket back = ReadDataPacket(Write(fields, rows));
  // The counts are asserted, not just expected, since the loops below index the results by the
  // sizes of the input.
  ASSERT_EQ(back.fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(back.fields[i].name, fields[i].name);
    EXPECT_EQ(back.fields[i].kind, fields[i].kind) << fields[i].name;
    EXPECT_EQ(back.fields[i].size, fields[i].size) << fields[i].name;
  }
  ASSERT_EQ(back.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(back.rows[r][i], rows[r][i]) << "row " << r << " field " << fields[i].name;
    }
  }
}

TEST(DataPacketRoundTrip, NamesThatAreNoXmlNamesGetTags) {
  // Field names that cannot all serve as row attributes: parentheses and a space are not allowed
  // in XML names, an element cannot repeat an attribute as the two SSS fields would, and xmlns has
  // a meaning of its own in XML. The reader must still return every name as it was given.
  std::vector<FieldDef> fields = {Field("MAX(P0)", FieldKind::kFloat), Field("SSS", FieldKind::kInteger),
                                  Field("SSS", FieldKind::kInteger), Field("RowState", FieldKind::kInteger),
                                  Field(W1251("Фамилия"), FieldKind::kString, 10), Field("F0", FieldKind::kInteger),
                                  Field("xmlns", FieldKind::kInteger), Field("A B", FieldKind::kInteger)};
  std::vector<Variant> row = {Variant::Double(7), Variant::Integer(1), Variant::Integer(2), Variant::Integer(3),
                              Variant::String(W1251("Петров")), Variant::Integer(5), Variant::Integer(6),
                              Variant::Integer(8)};
  ByteArray packet = Write(fields, {row});
  // The first field's row attribute is named by a tagname with a trailing underscore, and so does
  // not collide with the real field F0 later in the list.
  EXPECT_NE(AsText(packet).find("<FIELD attrname=\"MAX(P0)\" tagname=\"F0_\""), std::string::npos);
  DataPacket back = ReadDataPacket(packet);
  ASSERT_EQ(back.fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(back.fields[i].name, fields[i].name);
  EXPECT_EQ(back.rows.at(0), row);
}

TEST(DataPacketRoundTrip, MarksAndOriginsSurvive) {
  std::vector<FieldDef> fields = {Field("W1", FieldKind::kString, 20, "DB.\"B0.DB\".W1", true)};
  // No rows at all is a valid packet: the field marks still come through and the row list is
  // empty.
  DataPacket back = ReadDataPacket(Write(fields, {}));
  ASSERT_EQ(back.fields.size(), 1u);
  EXPECT_EQ(back.fields[0].origin, "DB.\"B0.DB\".W1");
  EXPECT_TRUE(back.fields[0].read_only);
  EXPECT_TRUE(back.rows.empty());
}

TEST(DataPacketWriterErrors, AValueWithoutAFormOfItsFieldIsRefused) {
  DataPacketWriter writer({Field("P0", FieldKind::kInteger)});
  writer.BeginRow();
  try {
    // Text that is not a number has no form in an integer field, and the error names the field so
    // that the caller can tell which column was wrong.
    writer.Value(Variant::String("abc"));
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Invalid value for field 'P0'");
  }
}

TEST(DataPacketWriterLimit, APacketStopsWhereItWouldPassItsLimit) {
  const std::vector<FieldDef> fields = {Field("P0", FieldKind::kInteger), Field("S", FieldKind::kString, 100)};
  // Writes the given number of rows, counting from 0 on each call. The fields are filled through
  // the typed calls Integer and Text in place of Value.
  const auto fill = [&](DataPacketWriter& writer, int rows) {
    for (int i = 0; i < rows; ++i) {
      writer.BeginRow();
      writer.Integer(i);
      writer.Text(std::string(100, 'x'));
      writer.EndRow();
    }
  };
  DataPacketWriter unlimited(fields);
  fill(unlimited, 1000);
  const ByteArray whole = unlimited.Finish();

  // Within its limit a packet is what it is without one.
  DataPacketWriter roomy(fields, 0, 2 * whole.size());
  fill(roomy, 1000);
  EXPECT_EQ(roomy.Finish(), whole);

  // A third of the full size makes the writer run out well before 1000 rows. A row takes about 120
  // bytes, so the whole is about 120,000 bytes and the limit about 40,000, reached after some 340
  // rows.
  const std::size_t limit = whole.size() / 3;
  DataPacketWriter limited(fields, 4096, limit);
  std::size_t last_size = 0;
  // Stays in place if nothing is thrown, so the comparison of the message below fails in that case
  // too.
  std::string error = "(no error)";
  try {
    for (int i = 0; i < 1000; ++i) {
      // Taken before each row, so after the error it holds the size reached without the refused
      // row.
      last_size = limited.size();
      fill(limited, 1);
    }
  } catch (const Error& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "Data packet exceeds the message size limit of " + std::to_string(limit) +
                       " bytes; fetch fewer records at a time");
  EXPECT_LE(last_size, limit);
  EXPECT_GT(last_size, limit - 1000);  // it stopped at the row that would pass, not before
}

TEST(DataPacketWriterFastForms, ConvertForFieldsOfOtherKinds) {
  std::vector<FieldDef> fields = {Field("T", FieldKind::kString, 10), Field("N", FieldKind::kSmallInt),
                                  Field("F", FieldKind::kFloat), Field("B", FieldKind::kBlob),
                                  Field("M", FieldKind::kMemo)};
  // Integer, Text and Bytes convert to the kind of the field whose turn it is. Integer(12) in the
  // string field reads back as the text 12, Text in the float field as the number 2.5, and Bytes
  // in the memo field as a String, while the blob field keeps them as Bytes.
  DataPacketWriter writer(fields);
  writer.BeginRow();
  writer.Integer(12);
  writer.Integer(-3);
  writer.Text("2.5");
  writer.Bytes(AsBytes("xyz"));
  writer.Bytes(AsBytes("memo"));
  writer.EndRow();
  DataPacket back = ReadDataPacket(writer.Finish());
  EXPECT_EQ(back.rows.at(0), (std::vector<Variant>{Variant::String("12"), Variant::SmallInt(-3),
                                                   Variant::Double(2.5), Variant::Bytes({'x', 'y', 'z'}),
                                                   Variant::String("memo")}));
}

TEST(DataPacketReader, RefusesMalformedPackets) {
  const std::string head = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
                           "</FIELDS></METADATA><ROWDATA>";
  // In turn: a tag cut off, a wrong root element, no METADATA, and no ROWDATA.
  const char* cases[] = {"<DATAPACKET", "<OTHER/>", "<DATAPACKET><ROWDATA/></DATAPACKET>",
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS/></METADATA></DATAPACKET>"};
  for (const char* text : cases) EXPECT_THROW(ReadDataPacket(AsBytes(text)), DatabaseError) << text;
  EXPECT_THROW(ReadDataPacket(AsBytes(head + "<ROW B=\"1\"/></ROWDATA></DATAPACKET>")), DatabaseError);
  EXPECT_THROW(ReadDataPacket(AsBytes(head + "<ROW A=\"x\"/></ROWDATA></DATAPACKET>")), DatabaseError);
  // The same head with a good row is accepted, which shows that the two refusals above come from
  // the row and not from the head.
  EXPECT_EQ(ReadDataPacket(AsBytes(head + "<ROW A=\"1\"/></ROWDATA></DATAPACKET>")).rows.at(0).at(0),
            Variant::Integer(1));
}

// Row by row, as the client's CSV output reads packets: each attribute as it
// stands in the row (in any order, escapes resolved, not decoded), and the
// failures only when the reading reaches them.
TEST(DataPacketReader, HandsOutEachRowsAttributesAsWritten) {
  // The second row gives its attributes in reverse order and has a leading zero, a line break
  // stands between two rows, and the last row has no attributes.
  const std::string packet =
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
      "<FIELD attrname=\"B\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS></METADATA><ROWDATA>"
      "<ROW A=\"1\" B=\"x&amp;y\"/>\n<ROW B=\"z\" A=\"02\"/><ROW/></ROWDATA></DATAPACKET>";
  DataPacketReader reader(AsBytes(packet));
  ASSERT_EQ(reader.fields().size(), 2u);
  EXPECT_EQ(reader.fields()[1].name, "B");
  std::vector<std::vector<std::pair<std::size_t, std::string>>> rows;
  DataPacketReader::Value value;
  // NextRow has to succeed before NextValue is asked for that row's values. The same value object
  // is refilled on each call, so its text is copied into a string to keep it.
  while (reader.NextRow()) {
    auto& row = rows.emplace_back();
    while (reader.NextValue(value)) row.emplace_back(value.field, std::string(value.text));
  }
  using Row = std::vector<std::pair<std::size_t, std::string>>;
  // Each pair holds the field's index in fields() and its text, in the order of the row: B comes
  // first in the second row as index 1. The row without attributes still counts, as an empty list.
  EXPECT_EQ(rows, (std::vector<Row>{{{0, "1"}, {1, "x&y"}}, {{1, "z"}, {0, "02"}}, {}}));
  EXPECT_FALSE(reader.NextRow()) << "stays at the end";
  // Decoding is a separate step that applies the field's kind: the text 02 kept above becomes the
  // integer 2.
  EXPECT_EQ(reader.Decode(0, "02"), Variant::Integer(2));
}

TEST(DataPacketReader, FailsWithThePacketsTextsWhereTheReadingGets) {
  const std::string head = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
                           "</FIELDS></METADATA><ROWDATA><ROW A=\"1\"/>";
  struct Case {
    std::string rest;  // after a first good row
    std::string message;
  };
  const Case cases[] = {
      {"<ROWS/>", "Invalid data packet: unexpected element 'ROWS'"},
      {"<ROW B=\"1\"/>", "Invalid data packet: unknown field 'B'"},
      {"<ROW A=\"x\"/>", "Invalid data packet: invalid value for field 'A'"},
  };
  for (const Case& c : cases) {
    DataPacketReader reader(AsBytes(head + c.rest + "</ROWDATA></DATAPACKET>"));
    DataPacketReader::Value value;
    // The good first row must come through in full although the packet is bad further on, so a
    // caller may already have used rows when the error arrives.
    ASSERT_TRUE(reader.NextRow());
    ASSERT_TRUE(reader.NextValue(value));
    EXPECT_EQ(reader.Decode(value.field, value.text), Variant::Integer(1));
    try {
      // Reads on as a client would, decoding each value. The decoding matters for the third case,
      // because NextValue hands out the text x unjudged.
      while (reader.NextRow()) {
        while (reader.NextValue(value)) reader.Decode(value.field, value.text);
      }
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.rest << " read";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.rest;
    }
    // ReadDataPacket refuses the whole packet with the same text.
    try {
      ReadDataPacket(AsBytes(head + c.rest + "</ROWDATA></DATAPACKET>"));
      ADD_FAILURE() << c.rest << " read";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.rest;
    }
  }
}

}  // namespace
}  // namespace dravel
