// A provider: a dataset offered to clients under a name. The remote data
// module finds it by name and hands it the work of each operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/variant.h"

namespace dravel {

class RemoteDataModule;

class CustomProvider {
 public:
  // Registers with `owner` (may be null); unregisters when destroyed.
  CustomProvider(RemoteDataModule* owner, std::string name);
  virtual ~CustomProvider();
  CustomProvider(const CustomProvider&) = delete;
  CustomProvider& operator=(const CustomProvider&) = delete;

  const std::string& name() const { return name_; }
  bool exported() const { return exported_; }
  void set_exported(bool exported) { exported_ = exported; }

  // The data-request event: called with the client's value; what it leaves in
  // `result` is the reply (the reply starts empty).
  using DataRequestHandler = std::function<void(CustomProvider& sender, const Variant& input, Variant& result)>;
  void set_on_data_request(DataRequestHandler handler) { on_data_request_ = std::move(handler); }

  virtual Variant ApplyUpdates(const Variant& delta, std::int32_t max_errors, std::int32_t& error_count,
                               Variant& owner_data) = 0;
  virtual Variant GetRecords(std::int32_t count, std::int32_t& recs_out, std::int32_t options,
                             const std::string& command_text, Variant& params, Variant& owner_data) = 0;
  virtual Variant GetParams(Variant& owner_data) = 0;
  virtual Variant RowRequest(const Variant& row, std::int32_t request_type, Variant& owner_data) = 0;
  virtual void Execute(const std::string& command_text, Variant& params, Variant& owner_data) = 0;

  // Runs the data-request handler; a provider without one answers null.
  Variant DataRequest(const Variant& input);

 private:
  RemoteDataModule* owner_;
  std::string name_;
  bool exported_ = true;
  DataRequestHandler on_data_request_;
};

}  // namespace dravel
