#include "client_orb.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "corba/orb_args.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "platform/cp1251.h"

namespace dravel::test_support {

namespace {

// Owns the ORB; GoogleTest tears it down after the last test, while the
// objects it needs (omniORB's own) still exist.
class ClientOrbHolder : public ::testing::Environment {
 public:
  CORBA::ORB_ptr Get() {
    std::lock_guard<std::mutex> hold(lock_);
    if (CORBA::is_nil(orb_)) {
      args_ = std::make_unique<corba::OrbArgv>(corba::WithOrbDefaults({"dravel-test"}, corba::ClientOrbDefaults()));
      orb_ = CORBA::ORB_init(args_->argc(), args_->argv());
    }
    return orb_.in();
  }
  void TearDown() override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!CORBA::is_nil(orb_)) orb_->destroy();
    orb_ = CORBA::ORB::_nil();
  }

 private:
  std::mutex lock_;
  std::unique_ptr<corba::OrbArgv> args_;
  CORBA::ORB_var orb_;
};

// GoogleTest takes ownership of registered environments.
ClientOrbHolder* const g_client_orb =
    static_cast<ClientOrbHolder*>(::testing::AddGlobalTestEnvironment(new ClientOrbHolder));

}  // namespace

CORBA::ORB_ptr ClientOrb() { return g_client_orb->Get(); }

CORBA::WChar* Wide(const std::string& cp1251) { return corba::NewCorbaWide(Cp1251ToUtf16(cp1251)); }

CORBA::Any* AnyOf(const Variant& value) {
  CORBA::Any_var any = new CORBA::Any;
  corba::VariantToAny(value, any.inout());
  return any._retn();
}

Variant ValueOf(const CORBA::Any& any) { return corba::AnyToVariant(any); }

}  // namespace dravel::test_support
