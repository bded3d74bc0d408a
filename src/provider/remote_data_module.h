// The remote data module: the object's lock, its registered providers, and
// the seven operations carried out by the provider they name.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "provider/app_server.h"
#include "provider/custom_provider.h"

namespace dravel {

class RemoteDataModule : public AppServer {
 public:
  RemoteDataModule() = default;
  ~RemoteDataModule() override = default;
  RemoteDataModule(const RemoteDataModule&) = delete;
  RemoteDataModule& operator=(const RemoteDataModule&) = delete;

  Variant AS_ApplyUpdates(const std::string& provider_name, const Variant& delta, std::int32_t max_errors,
                          std::int32_t& error_count, Variant& owner_data) override;
  Variant AS_GetRecords(const std::string& provider_name, std::int32_t count, std::int32_t& recs_out,
                        std::int32_t options, const std::string& command_text, Variant& params,
                        Variant& owner_data) override;
  Variant AS_DataRequest(const std::string& provider_name, const Variant& data) override;
  Variant AS_GetProviderNames() override;
  Variant AS_GetParams(const std::string& provider_name, Variant& owner_data) override;
  Variant AS_RowRequest(const std::string& provider_name, const Variant& row, std::int32_t request_type,
                        Variant& owner_data) override;
  void AS_Execute(const std::string& provider_name, const std::string& command_text, Variant& params,
                  Variant& owner_data) override;

  void Lock() override { lock_.lock(); }
  void Unlock() override { lock_.unlock(); }

  // The first registered provider whose name equals `name`, case included.
  // Throws "Provider not exported: %s" when there is none or it is not exported.
  CustomProvider& GetProvider(const std::string& name);

  void RegisterProvider(CustomProvider* provider);
  void UnregisterProvider(CustomProvider* provider);

 private:
  std::recursive_mutex lock_;
  std::vector<CustomProvider*> providers_;  // in order of registration; owned by the derived object
};

}  // namespace dravel
