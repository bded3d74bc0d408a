/*
 * Writes the fixed text around a packet's rows straight into the caller's buffer. The head leaves
 * ROWDATA open and the tail closes it, so the rows must be appended between the two calls. Two
 * helpers word the failures: a name taken from a packet goes through NameForMessage before it can
 * serve as the Windows-1251 detail of ThrowPacketError.
 */
#include "provider/packet_metadata.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "provider/packet_format.h"
#include "provider/packet_values.h"

namespace dravel::packet {
namespace {

void AppendAttribute(PacketBuffer& out, std::string_view name, std::string_view cp1251_value) {
  out.Append(' ');
  out.Append(name);
  out.Append("=\"");
  AppendText(out, cp1251_value);
  out.Append('"');
}

}  // namespace

// `tags` is indexed in step with `fields` without a check, so it must have at least as many
// entries.
void AppendPacketHead(PacketBuffer& out, const std::vector<FieldDef>& fields, const std::vector<std::string>& tags) {
  out.Append(kXmlDeclaration);
  out.Append("<DATAPACKET Version=\"");
  out.Append(kVersion);
  out.Append("\"><METADATA><FIELDS>");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    out.Append("<FIELD");
    AppendAttribute(out, "attrname", f.name);
    // The name is Windows-1251 and the tag UTF-8, so they compare only after conversion; equal
    // ones need no tagname.
    if (tags[i] != Cp1251ToUtf8(f.name)) {
      out.Append(" tagname=\"");
      out.Append(tags[i]);  // a plain XML name: nothing to escape
      out.Append('"');
    }
    WireType wire = WireTypeOf(f.kind);
    out.Append(" fieldtype=\"");
    out.Append(wire.fieldtype);
    out.Append('"');
    if (!wire.subtype.empty()) {
      out.Append(" SUBTYPE=\"");
      out.Append(wire.subtype);
      out.Append('"');
    }
    if (f.size > 0) {
      out.Append(" WIDTH=\"");
      AppendInteger(out, f.size);
      out.Append('"');
    }
    if (f.read_only) out.Append(" readonly=\"true\"");
    if (!f.origin.empty()) AppendAttribute(out, "ORIGIN", f.origin);
    out.Append("/>");
  }
  // The dataset and its fields declare no validity rules, so PARAMS stays
  // empty and no CONSTRAINTS element is written.
  out.Append("</FIELDS><PARAMS/></METADATA><ROWDATA>");
}

void AppendPacketTail(PacketBuffer& out) { out.Append("</ROWDATA></DATAPACKET>"); }

void ThrowPacketError(std::string_view what, std::string_view detail) {
  throw DatabaseError(std::string(what) + ": " + std::string(detail));
}

std::string NameForMessage(std::string_view utf8) {
  std::string name = DecodeText(utf8);
  // Cut after decoding, when one byte is one character, so no letter is split.
  if (name.size() > 64) name = name.substr(0, 64) + "...";
  return name;
}

}  // namespace dravel::packet
