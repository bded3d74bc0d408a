/*
 * Passes remote calls on to the provider registered under the given name. Each AS_ method takes
 * lock_, looks the provider up and keeps the lock until the provider returns, so calls on one
 * module run one at a time and a provider cannot be unregistered by another thread in mid-call.
 * The mutex is recursive, so a provider may call back into the module on the same thread.
 */
#include "provider/remote_data_module.h"

#include <algorithm>
#include <strings.h>

#include "platform/errors.h"

namespace dravel {

using Guard = std::lock_guard<std::recursive_mutex>;

// Takes no lock itself: the caller must hold lock_, as the AS_ methods do, for the search and for
// as long as it uses the reference.
CustomProvider& RemoteDataModule::GetProvider(const std::string& name) {
  for (CustomProvider* p : providers_) {
    if (p->name() == name) {
      // The first provider of that name decides; if it is not exported, the error is the same as
      // for an unknown name.
      if (!p->exported()) break;
      return *p;
    }
  }
  throw Error(FormatMessage("Provider not exported: %s", name));
}

void RemoteDataModule::RegisterProvider(CustomProvider* provider) {
  Guard g(lock_);
  // Only the pointer is kept, so a provider must be unregistered before it is destroyed.
  providers_.push_back(provider);
}

void RemoteDataModule::UnregisterProvider(CustomProvider* provider) {
  Guard g(lock_);
  // Removes every entry for this pointer, and does nothing if there is none.
  std::erase(providers_, provider);
}

Variant RemoteDataModule::AS_ApplyUpdates(const std::string& provider_name, const Variant& delta,
                                          std::int32_t max_errors, std::int32_t& error_count, Variant& owner_data) {
  Guard g(lock_);
  return GetProvider(provider_name).ApplyUpdates(delta, max_errors, error_count, owner_data);
}

Variant RemoteDataModule::AS_GetRecords(const std::string& provider_name, std::int32_t count, std::int32_t& recs_out,
                                        std::int32_t options, const std::string& command_text, Variant& params,
                                        Variant& owner_data) {
  Guard g(lock_);
  return GetProvider(provider_name).GetRecords(count, recs_out, options, command_text, params, owner_data);
}

Variant RemoteDataModule::AS_DataRequest(const std::string& provider_name, const Variant& data) {
  Guard g(lock_);
  return GetProvider(provider_name).DataRequest(data);
}

Variant RemoteDataModule::AS_GetProviderNames() {
  Guard g(lock_);
  std::vector<std::string> names;
  for (CustomProvider* p : providers_) {
    if (p->exported()) names.push_back(p->name());
  }
  // With nothing exported the caller gets Null, not an empty array.
  if (names.empty()) return Variant::Null();
  // Case is ignored; names equal but for case keep no fixed order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  VariantArray array;
  array.reserve(names.size());
  for (auto& n : names) array.push_back(Variant::String(std::move(n)));
  return Variant::Array(std::move(array));
}

Variant RemoteDataModule::AS_GetParams(const std::string& provider_name, Variant& owner_data) {
  Guard g(lock_);
  return GetProvider(provider_name).GetParams(owner_data);
}

Variant RemoteDataModule::AS_RowRequest(const std::string& provider_name, const Variant& row,
                                        std::int32_t request_type, Variant& owner_data) {
  Guard g(lock_);
  return GetProvider(provider_name).RowRequest(row, request_type, owner_data);
}

void RemoteDataModule::AS_Execute(const std::string& provider_name, const std::string& command_text, Variant& params,
                                  Variant& owner_data) {
  Guard g(lock_);
  GetProvider(provider_name).Execute(command_text, params, owner_data);
}

}  // namespace dravel
