/*
 * Checks the delta packet, the XML form in which inserted, modified and deleted rows travel. One
 * test writes a change of each kind with WriteDeltaPacket, looks at part of the text and reads it
 * back with ReadDeltaPacket. The others feed hand-written XML to the reader. A modification takes
 * two ROW elements, an original and the modified row right after it, and many of the refusals
 * guard that pairing. A bad packet yields a DatabaseError and no changes at all.
 */
#include "provider/delta_packet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "provider/packet_format.h"

namespace dravel {
namespace {

// The span does not own the text, so the string behind it must live until the reader has returned.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The order matters: the values of every DeltaChange are matched to these fields by position, so
// index 2 is SUM.
std::vector<FieldDef> TestFields() {
  return {FieldDef{"ID", FieldKind::kInteger, 0, false, ""},
          FieldDef{"NAME", FieldKind::kString, 20, false, "\"S1.DB\".NAME"},
          FieldDef{"SUM", FieldKind::kFloat, 0, false, ""},
          FieldDef{"DAY", FieldKind::kDate, 0, false, ""},
          FieldDef{"MEMO", FieldKind::kMemo, 10, false, ""}};
}

TEST(DeltaPacketRoundTrip, InsertModifyDeleteAndNulls) {
  DeltaPacket delta;
  delta.fields = TestFields();
  DeltaChange insert;
  insert.kind = ChangeKind::kInsert;
  // An insert has only new values; old_values stays empty and must come back empty.
  insert.new_values = {Variant::Integer(1), Variant::String(W1251("Новый")), Variant::Double(0.1),
                       Variant::Date(45322), Variant::Null()};
  DeltaChange modify;
  modify.kind = ChangeKind::kModify;
  // 1e-310 is below the smallest normal double, so it shows whether such tiny values survive being
  // written as text. The byte 01 in the memo is not allowed in XML 1.0 and needs a substitute.
  modify.old_values = {Variant::Integer(2), Variant::String("old"), Variant::Double(1e-310), Variant::Null(),
                       Variant::String("m\x01")};
  // NAME set to null, SUM changed, the others unchanged.
  modify.new_values = {Variant(), Variant::Null(), Variant::Double(-0.0), Variant(), Variant()};
  DeltaChange erase;
  erase.kind = ChangeKind::kDelete;
  // A delete carries only old values. The empty NAME and the Null SUM must remain different after
  // the round trip.
  erase.old_values = {Variant::Integer(3), Variant::String(""), Variant::Null(), Variant::Date(-1.25), Variant::Null()};
  erase.error_message = W1251("Запись изменена");
  erase.error_index = 2;
  delta.changes = {insert, modify, erase};

  ByteArray bytes = WriteDeltaPacket(delta);
  std::string text(bytes.begin(), bytes.end());
  // In the original row a missing attribute means Null, as for DAY. In the modified row it means
  // unchanged, so a field set to Null is listed in NULLS instead. The memo's byte 01 is written as
  // U+E001, in UTF-8 the bytes EE 80 81.
  EXPECT_NE(text.find("<ROW RowState=\"1\" ID=\"2\" NAME=\"old\" SUM=\"1e-310\" MEMO=\"m\xEE\x80\x81\"/>"
                      "<ROW RowState=\"8\" SUM=\"-0\" NULLS=\"NAME\"/>"),
            std::string::npos)
      << text;

  DeltaPacket back = ReadDeltaPacket(bytes);
  ASSERT_EQ(back.fields.size(), delta.fields.size());
  ASSERT_EQ(back.changes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.changes[i].kind, delta.changes[i].kind);
    EXPECT_EQ(back.changes[i].old_values, delta.changes[i].old_values) << i;
    EXPECT_EQ(back.changes[i].new_values, delta.changes[i].new_values) << i;
    EXPECT_EQ(back.changes[i].error_message, delta.changes[i].error_message) << i;
    EXPECT_EQ(back.changes[i].error_index, delta.changes[i].error_index) << i;
  }
  // Minus zero equals zero in a double comparison, so the checks above could pass with the sign
  // lost; only signbit tells the two apart.
  EXPECT_TRUE(std::signbit(back.changes[1].new_values[2].dbl()));
}

// Each hostile or malformed packet is refused as a whole with a clear text.
TEST(DeltaPacketReader, RefusesMalformedPackets) {
  const std::string fields = "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"N\" fieldtype=\"string\"/>";
  // Wraps the given rows in a valid packet with the fields ID and N, so that such a case can fail
  // only by its rows or by what is put around the packet.
  auto packet = [&](const std::string& rows) {
    return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           rows + "</ROWDATA></DATAPACKET>";
  };
  struct Case {
    std::string text;
    // A fragment that has to occur somewhere in the error text, not the whole text.
    std::string message;
  };
  // Rows are counted from 1 in the messages, and an original and its modified row count as two.
  // RowState 1 must be followed directly by RowState 8: an 8 on its own, a 1 at the end and a 1
  // before a 2 are all refused. A DOCTYPE is refused even when it declares nothing. 99999999999
  // does not fit 32 bits, either as a WIDTH or as an integer value.
  const Case cases[] = {
      {"", "Invalid delta packet: No document element found at offset 0"},
      {"<DATAPACKET><METADATA>", "Invalid delta packet: Start-end tags mismatch"},
      {"not xml at all", "Invalid delta packet: "},
      {"<OTHER/>", "the document is not one DATAPACKET element"},
      {"<!DOCTYPE DATAPACKET [<!ENTITY h \"expanded\">]>" + packet("<ROW RowState=\"4\" ID=\"1\" N=\"a&h;b\"/>"),
       "Invalid delta packet: a document type declaration (DOCTYPE) is not allowed"},
      {"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE DATAPACKET SYSTEM \"file:///etc/passwd\">" + packet(""),
       "Invalid delta packet: a document type declaration (DOCTYPE) is not allowed"},
      {"<!DOCTYPE DATAPACKET>" + packet(""),
       "Invalid delta packet: a document type declaration (DOCTYPE) is not allowed"},
      {"<!DOCTYPE DATAPACKET [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&c;&c;\">]>" + packet(""),
       "Invalid delta packet: a document type declaration (DOCTYPE) is not allowed"},
      {packet("") + "<DATAPACKET/>", "the document is not one DATAPACKET element"},
      {"<DATAPACKET><ROWDATA/></DATAPACKET>", "Invalid delta packet: missing METADATA"},
      {"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>", "Invalid delta packet: missing FIELDS"},
      {"<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>", "Invalid delta packet: missing ROWDATA"},
      {"<DATAPACKET><METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>",
       "a FIELD without attrname"},
      {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"r16\"/></FIELDS></METADATA><ROWDATA/>"
       "</DATAPACKET>",
       "unknown type 'r16' of field 'A'"},
      {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"99999999999\"/></FIELDS>"
       "</METADATA><ROWDATA/></DATAPACKET>",
       "invalid WIDTH of field 'A'"},
      {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
       "</FIELDS></METADATA><ROWDATA/></DATAPACKET>",
       "two fields named 'A'"},
      {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"RowState\" fieldtype=\"i4\"/></FIELDS></METADATA>"
       "<ROWDATA/></DATAPACKET>",
       "field name 'RowState' is reserved"},
      {packet("<ROW RowState=\"4\" ID=\"1\" X=\"2\"/>"), "row 1: unknown field 'X'"},
      {packet("<ROW RowState=\"4\" ID=\"abc\"/>"), "row 1: invalid value for field 'ID'"},
      {packet("<ROW RowState=\"4\" ID=\"99999999999\"/>"), "row 1: invalid value for field 'ID'"},
      {packet("<ROW RowState=\"4\" ID=\"1\" ID=\"2\"/>"), "row 1: field 'ID' given twice"},
      {packet("<ROW ID=\"1\"/>"), "row 1: missing RowState"},
      {packet("<ROW RowState=\"3\" ID=\"1\"/>"), "row 1: invalid RowState '3'"},
      {packet("<ROW RowState=\"8\" ID=\"1\"/>"), "row 1: a modified row without its original row"},
      {packet("<ROW RowState=\"4\"/><ROW RowState=\"8\" ID=\"1\"/>"),
       "row 2: a modified row without its original row"},
      {packet("<ROW RowState=\"1\" ID=\"1\"/>"), "row 1: an original row without its modified row"},
      {packet("<ROW RowState=\"1\" ID=\"1\"/><ROW RowState=\"2\" ID=\"1\"/>"),
       "row 1: an original row without its modified row"},
      {packet("<ROW RowState=\"1\" ID=\"1\"/><ROW RowState=\"8\" NULLS=\"Z\"/>"), "row 2: unknown field 'Z' in NULLS"},
      {packet("<ROW RowState=\"1\" ID=\"1\"/><ROW RowState=\"8\" N=\"a\" NULLS=\"N\"/>"),
       "row 2: field 'N' is both given and null"},
      {packet("<ROW RowState=\"4\" NULLS=\"N\"/>"), "row 1: NULLS on a row that is not a modified row"},
      {packet("<ROW RowState=\"4\"><ROW RowState=\"4\"/></ROW>"), "row 1: a ROW element has content"},
      {packet("<ROW RowState=\"4\"/><X/>"), "row 2: unexpected element 'X'"},
      {packet("text"), "row 1: text inside ROWDATA"},
      {packet("<ROW RowState=\"4\" ERRORINDEX=\"-1\"/>"), "row 1: invalid ERRORINDEX"},
  };
  for (const Case& c : cases) {
    try {
      ReadDeltaPacket(AsBytes(c.text));
      // Reports the accepted packet and goes on to the next case.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\nfor: " << c.text;
    }
  }
}

TEST(DeltaPacketReader, RefusesTooManyFieldsAndRows) {
  std::string fields;
  // The loop includes the limit itself, so it makes one field more than allowed.
  for (std::size_t i = 0; i <= packet::kMaxFields; ++i) {
    fields += "<FIELD attrname=\"F" + std::to_string(i) + "\" fieldtype=\"i4\"/>";
  }
  std::string wide = "<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA><ROWDATA/></DATAPACKET>";
  EXPECT_THROW(ReadDeltaPacket(AsBytes(wide)), DatabaseError);

  std::string rows = "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA>";
  // One row is 19 characters, so 20 for each row plus 32 for the closing tags holds the whole text
  // without growing it again.
  rows.reserve(rows.size() + (packet::kMaxRows + 1) * 20 + 32);
  for (std::size_t i = 0; i <= packet::kMaxRows; ++i) rows += "<ROW RowState=\"4\"/>";
  rows += "</ROWDATA></DATAPACKET>";
  try {
    ReadDeltaPacket(AsBytes(rows));
    ADD_FAILURE() << "accepted";
  } catch (const DatabaseError& e) {
    // The full text is compared, which shows that the row count was the reason and not some other
    // flaw of the packet.
    EXPECT_STREQ(e.what(), "Invalid delta packet: too many rows");
  }
}

TEST(DeltaPacketReader, DeepNestingIsRefusedWithoutHarm) {
  std::string deep;
  // With 200,000 levels, a reader that called itself once per level could run out of stack and end
  // the process instead of throwing.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  for (int i = 0; i < 200000; ++i) deep += "</a>";
  std::string text = "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA><ROW RowState=\"4\">" + deep +
                     "</ROW></ROWDATA></DATAPACKET>";
  EXPECT_THROW(ReadDeltaPacket(AsBytes(text)), DatabaseError);
  // Unknown elements in METADATA are skipped, however deep.
  text = "<DATAPACKET><METADATA><FIELDS/>" + deep + "</METADATA><ROWDATA/></DATAPACKET>";
  // The same nesting is no error here, so the reader must find the end of the skipped elements and
  // still go on to ROWDATA.
  EXPECT_TRUE(ReadDeltaPacket(AsBytes(text)).changes.empty());
}

TEST(DeltaPacketReader, AcceptsWhitespaceCommentsAndAnyAttributeOrder) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<!-- from a client -->\n<DATAPACKET Version=\"2.0\">\n <METADATA>\n  <FIELDS>\n"
      "   <FIELD attrname=\"ID\" fieldtype=\"i4\"/>\n  </FIELDS>\n </METADATA>\n <ROWDATA>\n"
      "  <ROW ID=\"5\" RowState=\"1\"/>\n  <ROW NULLS=\"ID\" RowState=\"8\"></ROW>\n </ROWDATA>\n</DATAPACKET>\n";
  // The two rows form one change. RowState may come after the values it governs, so a row can be
  // judged only once all its attributes are known. A separate closing tag with nothing inside
  // counts as an empty ROW.
  DeltaPacket delta = ReadDeltaPacket(AsBytes(text));
  ASSERT_EQ(delta.changes.size(), 1u);
  EXPECT_EQ(delta.changes[0].kind, ChangeKind::kModify);
  EXPECT_EQ(delta.changes[0].old_values, std::vector<Variant>{Variant::Integer(5)});
  EXPECT_EQ(delta.changes[0].new_values, std::vector<Variant>{Variant::Null()});
}

}  // namespace
}  // namespace dravel
