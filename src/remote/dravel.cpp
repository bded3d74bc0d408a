#include "remote/dravel.h"

#include <mutex>

#include "remote/client_count.h"

namespace dravel {
namespace {
std::mutex design_load_lock;  // designs are loaded one at a time in the process
}  // namespace

TDravel::TDravel() {
  {
    std::lock_guard g(design_load_lock);
    // The catalogue's session, queries and providers are made here.
  }
  CorbaDataModuleCreate();
}

TDravel::~TDravel() { CorbaDataModuleDestroy(); }

void TDravel::CorbaDataModuleCreate() {
  // An error here must not stop the object's creation.
  try {
    ShowClientCount(IncClientCount(), ClientCountChange::kCreated);
  } catch (...) {
  }
}

void TDravel::CorbaDataModuleDestroy() {
  try {
    ShowClientCount(DecClientCount(), ClientCountChange::kDestroyed);
  } catch (...) {
  }
}

}  // namespace dravel
