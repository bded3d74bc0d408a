/*
 * Filters the rows of fetched packets and writes them as a table or as CSV. The first packet binds
 * the selection, turning field names into column indexes, and supplies the header; later packets
 * reuse that binding, so their columns must stand in the same order. Packets enter through Packet
 * or RawPacket, and Finish follows the last one. The table form works on decoded rows, while CSV
 * without conditions takes its records from the raw packet.
 */
#include "client/row_output.h"

#include <optional>
#include <string>

#include "client/cell_text.h"
#include "client/client_errors.h"
#include "client/csv.h"
#include "client/csv_packet.h"
#include "client/fetcher.h"
#include "client/table_printer.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::client {

namespace {

// The selection bound to the fields of the first packet.
class BoundSelection {
 public:
  // Columns follow the order of the chosen names, not that of the packet: B and A chosen from the
  // fields A, B give the indexes 1, 0. A name given twice gives its column twice.
  BoundSelection(const RowSelection& selection, const std::vector<FieldDef>& fields) : fields_(fields) {
    for (const std::string& name : selection.fields) {
      const std::optional<std::size_t> index = FindField(fields, name);
      if (!index) throw UsageError("there is no field " + name);
      columns_.push_back(*index);
    }
    if (columns_.empty()) {
      for (std::size_t i = 0; i < fields.size(); ++i) columns_.push_back(i);
    }
    where_ = BindAssignments(fields, selection.where);
  }

  const std::vector<std::size_t>& columns() const { return columns_; }
  const FieldDef& field(std::size_t column) const { return fields_[column]; }
  // Tests the whole row, not just the chosen columns, so a condition may name a field that is not
  // written out.
  bool Wanted(const std::vector<Variant>& row) const { return RowMatches(row, where_); }

 private:
  // A copy, because the binding outlives the first packet and its field list.
  std::vector<FieldDef> fields_;
  std::vector<std::size_t> columns_;
  std::vector<FieldValue> where_;
};

class TableOutput : public RowOutput {
 public:
  TableOutput(std::ostream& out, RowSelection selection, std::size_t max_width)
      : out_(out), selection_(std::move(selection)), max_width_(max_width) {}

  void Packet(const DataPacket& packet) override {
    // Binding also creates the printer, which the AddRows call below needs even when no row of the
    // packet matches.
    if (!bound_) Bind(packet.fields);
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : packet.rows) {
      if (!bound_->Wanted(row)) continue;
      std::vector<std::string> line;
      for (std::size_t column : bound_->columns()) line.push_back(TableText(bound_->field(column), row[column]));
      cells.push_back(std::move(line));
    }
    printer_->AddRows(cells);
  }

  void Finish() override {
    // Without a packet there are no fields and no printer, so nothing is written.
    if (printer_) printer_->Finish();
  }

 private:
  void Bind(const std::vector<FieldDef>& fields) {
    // Throws for an unknown field before the printer exists, so a bad selection prints no header.
    bound_.emplace(selection_, fields);
    std::vector<std::string> headers;
    std::vector<bool> right;
    for (std::size_t column : bound_->columns()) {
      headers.push_back(Cp1251ToUtf8(fields[column].name));
      right.push_back(IsNumericKind(fields[column].kind));
    }
    printer_.emplace(out_, std::move(headers), std::move(right), max_width_);
  }

  std::ostream& out_;
  RowSelection selection_;
  std::size_t max_width_;
  std::optional<BoundSelection> bound_;
  std::optional<TablePrinter> printer_;
};

class CsvOutput : public RowOutput {
 public:
  CsvOutput(std::ostream& out, RowSelection selection) : out_(out), selection_(std::move(selection)) {}

  void Packet(const DataPacket& packet) override {
    if (!bound_) {
      // Must come before WriteHeader, which takes the columns from bound_.
      bound_.emplace(selection_, packet.fields);
      WriteHeader(packet.fields);
    }
    for (const auto& row : packet.rows) {
      if (!bound_->Wanted(row)) continue;
      CsvRecord record;
      for (std::size_t column : bound_->columns()) {
        const Variant& value = row[column];
        // The flag tells the CSV writer that the value is null or empty, which the text alone need
        // not show.
        record.push_back({ValueForm(bound_->field(column), value), value.is_null() || value.is_empty()});
      }
      WriteCsvRecord(out_, record);
    }
  }

  // Without --where, the records come straight from the packet's text (the
  // same records as Packet writes) and go out in pieces of a bounded size.
  void RawPacket(const Variant& packet) override {
    // Conditions are tested on decoded values, so this case takes the base class's way, which
    // decodes the packet and calls Packet above.
    if (!selection_.where.empty()) return RowOutput::RawPacket(packet);
    if (packet.kind() != Variant::Kind::kBytes) throw CommandError("the server sent no data packet");
    try {
      // The reader works on the packet's own bytes, which stay in place for the whole call.
      DataPacketReader reader(packet.bytes(), DataPacketReader::Parsing::kStreamed, DataPacketReader::Bytes::kBorrowed);
      if (!bound_) {
        // As with Packet, a first packet whose first rows do not read writes nothing, not even the header.
        BoundSelection bound = Bind(reader.fields(), packet.bytes());
        // The binding stays local until the first records have been read: if Rows throws, bound_
        // is still empty and nothing has gone to `out_`. After that the order is binding, header,
        // first records, since the header needs bound_ and the records must follow it.
        const std::string_view first = writer_.Rows(reader, bound.columns());
        bound_.emplace(std::move(bound));
        WriteHeader(reader.fields());
        Write(first);
      }
      // An empty piece marks the end of the packet. Pieces are written as they are read, so a
      // failure further on leaves the earlier ones in the output.
      for (std::string_view records; !(records = writer_.Rows(reader, bound_->columns())).empty();) Write(records);
    } catch (const Error& failure) {
      throw CommandError(Cp1251ToUtf8(failure.what()));
    }
  }

  void Finish() override {}

 private:
  // The selection bound to the first packet's fields. A packet that is no
  // XML fails as such, not for a field the selection names: its rows are
  // read as they come, after the binding, so it is checked here first.
  BoundSelection Bind(const std::vector<FieldDef>& fields, const ByteArray& packet) {
    try {
      return BoundSelection(selection_, fields);
    } catch (const UsageError&) {
      // Built only for its effect: reading the packet as a whole document throws if it is damaged,
      // and that error replaces the UsageError. If the packet reads well, the rethrow below
      // reports the unknown field.
      DataPacketReader whole(packet, DataPacketReader::Parsing::kDocument);
      throw;
    }
  }

  void Write(std::string_view records) { out_.write(records.data(), static_cast<std::streamsize>(records.size())); }

  void WriteHeader(const std::vector<FieldDef>& fields) {
    CsvRecord header;
    for (std::size_t column : bound_->columns()) header.push_back({Cp1251ToUtf8(fields[column].name)});
    WriteCsvRecord(out_, header);
  }

  std::ostream& out_;
  RowSelection selection_;
  std::optional<BoundSelection> bound_;
  PacketCsvWriter writer_;
};

}  // namespace

// Packet is virtual, so the decoded packet reaches the derived class's writer.
void RowOutput::RawPacket(const Variant& packet) { Packet(ReadPacket(packet)); }

std::unique_ptr<RowOutput> MakeRowOutput(RowFormat format, std::ostream& out, RowSelection selection,
                                         std::size_t max_width) {
  if (format == RowFormat::kTable) return std::make_unique<TableOutput>(out, std::move(selection), max_width);
  return std::make_unique<CsvOutput>(out, std::move(selection));
}

}  // namespace dravel::client
