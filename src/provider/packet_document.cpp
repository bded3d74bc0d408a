#include "provider/packet_document.h"

#include <charconv>
#include <cstring>

#include "platform/errors.h"
#include "provider/packet_format.h"
#include "provider/packet_metadata.h"
#include "provider/packet_values.h"

namespace dravel::packet {
namespace {

std::string_view Attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

// The only element child of `parent` named `name`; throws when there is none.
pugi::xml_node RequiredChild(const pugi::xml_node& parent, const char* name, std::string_view what) {
  pugi::xml_node child = parent.child(name);
  if (!child) ThrowPacketError(what, FormatMessage("missing %s", name));
  return child;
}

void ReadField(const pugi::xml_node& node, std::string_view what, FieldDef& field, std::string& tag) {
  std::string_view attrname = Attr(node, "attrname");
  if (attrname.empty()) ThrowPacketError(what, "a FIELD without attrname");
  field.name = DecodeText(attrname);
  std::string_view fieldtype = Attr(node, "fieldtype");
  std::string_view subtype = Attr(node, "SUBTYPE");
  auto kind = KindOfWireType(fieldtype, subtype);
  if (!kind) {
    ThrowPacketError(what, FormatMessage("unknown type '%s' of field '%s'",
                                         {NameForMessage(fieldtype), NameForMessage(attrname)}));
  }
  field.kind = *kind;
  field.size = 0;
  if (pugi::xml_attribute width = node.attribute("WIDTH")) {
    std::string_view text = width.value();
    int value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxWidth) {
      ThrowPacketError(what, FormatMessage("invalid WIDTH of field '%s'", NameForMessage(attrname)));
    }
    field.size = value;
  }
  field.read_only = Attr(node, "readonly") == "true";
  field.origin = DecodeText(Attr(node, "ORIGIN"));
  std::string_view tagname = Attr(node, "tagname");
  tag = tagname.empty() ? std::string(attrname) : std::string(tagname);
}

}  // namespace

void ParsePacket(std::span<const std::uint8_t> bytes, std::string_view what, ParsedPacket& out) {
  // No whitespace normalisation beyond XML's own for attributes; escapes
  // are resolved; comments, PIs and the declaration are skipped. A document
  // type declaration is kept as a node, only to be refused: pugixml would
  // neither expand its entities nor refuse them, so "&h;" would arrive as
  // text. Packets declare none, and no entity or external reference of one
  // is ever taken.
  pugi::xml_parse_result parsed = out.document.load_buffer(
      bytes.data(), bytes.size(), pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_doctype,
      pugi::encoding_utf8);
  if (!parsed) {
    ThrowPacketError(what, FormatMessage("%s at offset %s",
                                         {parsed.description(), std::to_string(parsed.offset)}));
  }
  for (pugi::xml_node node : out.document.children()) {
    if (node.type() == pugi::node_doctype) {
      ThrowPacketError(what, "a document type declaration (DOCTYPE) is not allowed");
    }
  }
  pugi::xml_node root = out.document.document_element();
  int elements = 0;
  for (pugi::xml_node node : out.document.children()) elements += node.type() == pugi::node_element;
  if (std::strcmp(root.name(), "DATAPACKET") != 0 || elements != 1) {
    ThrowPacketError(what, "the document is not one DATAPACKET element");
  }
  pugi::xml_node metadata = RequiredChild(root, "METADATA", what);
  pugi::xml_node fields = RequiredChild(metadata, "FIELDS", what);
  out.rowdata = RequiredChild(root, "ROWDATA", what);

  for (pugi::xml_node node : fields.children("FIELD")) {
    if (out.fields.size() == kMaxFields) ThrowPacketError(what, "too many fields");
    ReadField(node, what, out.fields.emplace_back(), out.tags.emplace_back());
  }
  out.field_of_tag.reserve(out.tags.size());
  for (std::size_t i = 0; i < out.tags.size(); ++i) {
    if (IsRowAttribute(out.tags[i])) {
      ThrowPacketError(what, FormatMessage("field name '%s' is reserved", NameForMessage(out.tags[i])));
    }
    if (!out.field_of_tag.emplace(out.tags[i], i).second) {
      ThrowPacketError(what, FormatMessage("two fields named '%s'", NameForMessage(out.tags[i])));
    }
  }
}

}  // namespace dravel::packet
