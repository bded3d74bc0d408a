// TDravel: the server object of one client. A remote data module with its own
// database session, 32 queries and 32 providers (the catalogue), and the
// request handlers bound to them.
#pragma once

#include <memory>
#include <string>

#include "provider/remote_data_module.h"

namespace dravel {

class TDravel : public RemoteDataModule {
 public:
  // Loads the object's design (one object at a time in the process), then runs
  // CorbaDataModuleCreate. If the design cannot be loaded the constructor
  // throws, no handler runs and ClientCount does not change.
  TDravel();
  // Runs CorbaDataModuleDestroy, then frees the components.
  ~TDravel() override;

 private:
  void CorbaDataModuleCreate();
  void CorbaDataModuleDestroy();
};

}  // namespace dravel
