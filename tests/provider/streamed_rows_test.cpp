// A data packet read row by row from its text must give what the same packet
// read as an XML document gives: the same fields, values and failure texts,
// on what the server writes and on every other form or fault a packet may
// hold, cut anywhere.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "provider/data_packet_reader.h"
#include "provider/data_packet_writer.h"

namespace dravel {
namespace {

using Parsing = DataPacketReader::Parsing;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Reading {
  std::string seen;     // everything the reader handed out, in order
  std::string failure;  // the failure's text; empty: none
  bool failed_at_once = false;  // the reader could not be made
};

Reading Read(std::string_view packet, Parsing parsing) {
  Reading reading;
  try {
    std::optional<DataPacketReader> made;
    try {
      made.emplace(AsBytes(packet), parsing);
    } catch (const DatabaseError&) {
      reading.failed_at_once = true;
      throw;
    }
    DataPacketReader& reader = *made;
    for (const FieldDef& f : reader.fields()) reading.seen += "field " + f.name + "\n";
    DataPacketReader::Value value;
    while (reader.NextRow()) {
      reading.seen += "row";
      while (reader.NextValue(value)) {
        reading.seen += " " + std::to_string(value.field) + "=[" + std::string(value.text) + "]";
        reader.Decode(value.field, value.text);
      }
      reading.seen += "\n";
    }
    if (reader.NextRow()) reading.seen += "a row after the end\n";
  } catch (const DatabaseError& failure) {
    reading.failure = failure.what();
  }
  return reading;
}

// The same failure text; and where the document could be read at all, the
// same fields and rows up to the failure (the document refuses a packet that
// is no XML at once, the rows reading when it gets there).
void ExpectSameReading(std::string_view packet) {
  const Reading streamed = Read(packet, Parsing::kStreamed);
  const Reading document = Read(packet, Parsing::kDocument);
  EXPECT_EQ(streamed.failure, document.failure) << packet;
  if (!document.failed_at_once) {
    EXPECT_EQ(streamed.seen, document.seen) << packet;
  }
}

std::string ServerPacket() {
  const std::vector<FieldDef> fields = {
      {W1251("Имя"), FieldKind::kString, 20, false, "T.N"}, {"I", FieldKind::kInteger, 0, false, ""},
      {"F", FieldKind::kFloat, 0, false, ""},                {"D", FieldKind::kDateTime, 0, false, ""},
      {"M", FieldKind::kMemo, 0, false, ""},                 {"G", FieldKind::kGraphic, 0, false, ""},
      {"B", FieldKind::kBoolean, 0, false, ""},              {"MAX(F)", FieldKind::kFloat, 0, true, ""}};
  const std::string controls("\x01\x00\x1f\x7f\x98\t\"q\",\r\n<&>'", 16);
  const std::vector<std::vector<Variant>> rows = {
      {Variant::String(W1251("Иванов, \"Ёж\"")), Variant::Integer(-7), Variant::Double(0.1), Variant::Date(45000.5),
       Variant::String("line 1\r\nline 2"), Variant::Bytes({0x89, 'P', 0, 0xFF}), Variant::Boolean(true),
       Variant::Double(-0.0)},
      {Variant::String(""), Variant::Null(), Variant::Null(), Variant::Null(), Variant::String(controls),
       Variant::Bytes({}), Variant::Null(), Variant::Null()},
      {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null()},
      {Variant::String(std::string(70000, 'x') + "&"), Variant::Integer(1), Variant::Null(), Variant::Null(),
       Variant::String(W1251("€ №") + std::string(3000, '"')), Variant::Null(), Variant::Boolean(false),
       Variant::Double(1e300)},
  };
  DataPacketWriter writer(fields);
  for (const auto& row : rows) {
    writer.BeginRow();
    for (const Variant& v : row) writer.Value(v);
    writer.EndRow();
  }
  const ByteArray bytes = writer.Finish();
  return std::string(bytes.begin(), bytes.end());
}

const std::string kHead =
    "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"a b\" fieldtype=\"i4\"/><FIELD attrname=\"x:y\" fieldtype=\"i4\"/>"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>";
const std::string kTail = "</ROWDATA></DATAPACKET>";

TEST(StreamedRows, ServerPacketsReadAsTheirDocuments) {
  const std::string packet = ServerPacket();
  const std::string read = Read(packet, Parsing::kStreamed).seen;
  EXPECT_EQ(Read(packet, Parsing::kStreamed).failure, "");
  EXPECT_NE(read.find("4=[line 1\r\nline 2]"), std::string::npos) << read;
  EXPECT_NE(read.find("row\n"), std::string::npos) << "a row of nulls";
  ExpectSameReading(packet);
  ExpectSameReading(kHead + kTail);
}

// Forms the server never writes: the rows reading takes them, or gives way
// to the document at the row that holds them.
TEST(StreamedRows, OtherFormsAndFaultsReadAsTheirDocuments) {
  const std::string good = "<ROW A=\"1\" T=\"x&amp;&lt;&gt;&quot;&apos;&#9;&#10;&#13;y\"/>";
  const char* const rows[] = {
      "<ROW T=\"a\" A=\"2\"/>",                // attributes in another order
      "<ROW T='single'/>",                     // single quotes
      "<ROW  A=\"1\"/>", "<ROW A=\"1\" />", "<ROW\nA=\"1\"/>", "<ROW A = \"1\"/>",
      "<ROW T=\"raw\ttab\r\nline\"/>",         // blanks a reader turns into spaces
      "<ROW T=\"&#x41;&#1025;&#xE022;\"/>",    // character references
      "<ROW T=\"a>b\"/>", "<ROW T=\"a<b\"/>", "<ROW T=\"&bogus;\"/>", "<ROW T=\"&amp\"/>",
      "<ROW A=\"1\"></ROW>", "<ROW A=\"1\"><X/></ROW>", "<ROW A=\"1\">text</ROW>",
      "<ROW a b=\"1\"/>", "<ROW x:y=\"1\"/>", "<ROW F2=\"1\"/>",  // names that are no plain names
      "<ROW A=\"1\"B=\"2\"/>", "<ROW A=\"1\" A=\"2\"/>", "<ROW X=\"1\"/>", "<ROW A=\"x\"/>",
      "<ROWS/>", "<ROW/><!-- c --><ROW/>", "\n<ROW/>\n", "<ROW/><?pi x?>", "<ROW T=\"\xD0\"/>",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    ExpectSameReading(kHead + good + row + good + kTail);
    ExpectSameReading(kHead + row + kTail);
  }
  const std::string tails[] = {kTail + " \r\n", kTail + "<!-- c -->", kTail + "<X/>", "</ROWDATA>",
                               "</ROWDATA><ROWDATA/></DATAPACKET>", "</ROWDATA> </DATAPACKET>"};
  for (const std::string& tail : tails) ExpectSameReading(kHead + good + tail);
  // Heads whose <ROWDATA> is not the one the document reader takes.
  ExpectSameReading("<DATAPACKET><!-- <ROWDATA> --><METADATA><FIELDS/></METADATA><ROWDATA><ROW/></ROWDATA>"
                    "</DATAPACKET>");
  ExpectSameReading("<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA/><ROWDATA><ROW/></ROWDATA></DATAPACKET>");
  ExpectSameReading("<DATAPACKET><METADATA><FIELDS/></METADATA><X><ROWDATA></ROWDATA></X></DATAPACKET>");
}

TEST(StreamedRows, APacketCutAnywhereFailsAsItsDocument) {
  const std::string packet = ServerPacket().substr(0, 2000) + "\"/>" + kTail;
  for (std::size_t size = 0; size <= packet.size(); ++size) {
    SCOPED_TRACE(size);
    ExpectSameReading(std::string_view(packet).substr(0, size));
  }
}

TEST(StreamedRows, TextsOutliveTheirRows) {
  const std::string packet = kHead + "<ROW T=\"a&amp;b\"/><ROW T=\"plain\"/><ROW T=\"c&lt;\"/>" + kTail;
  DataPacketReader reader(AsBytes(packet));
  std::vector<std::string_view> texts;
  DataPacketReader::Value value;
  while (reader.NextRow()) {
    while (reader.NextValue(value)) texts.push_back(value.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string_view>{"a&b", "plain", "c<"}));
}

}  // namespace
}  // namespace dravel
