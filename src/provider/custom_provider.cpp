/*
 * Ties a provider to its owner's registry for its whole life, so a non-null owner must outlive it,
 * and answers data requests through an optional handler.
 */
#include "provider/custom_provider.h"

#include "provider/remote_data_module.h"

namespace dravel {

CustomProvider::CustomProvider(RemoteDataModule* owner, std::string name) : owner_(owner), name_(std::move(name)) {
  if (owner_) owner_->RegisterProvider(this);
}

CustomProvider::~CustomProvider() {
  if (owner_) owner_->UnregisterProvider(this);
}

Variant CustomProvider::DataRequest(const Variant& input) {
  if (!on_data_request_) return Variant::Null();
  Variant result;
  on_data_request_(*this, input, result);
  return result;
}

}  // namespace dravel
