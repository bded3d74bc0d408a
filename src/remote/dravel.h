// TDravel: the server object of one client. A remote data module with its own
// database session, the 32 queries and 32 providers of the catalogue, and the
// request handlers bound to them. Nothing of it is shared with other objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "provider/remote_data_module.h"

namespace dravel {

class Session;
class Query;
class TDataSetProvider;
struct CatalogueEntry;

class TDravel : public RemoteDataModule {
 public:
  // Loads the object's design (one object at a time in the process): the
  // session, then the queries with their default texts and the providers,
  // each registering itself; then runs CorbaDataModuleCreate. If the design
  // cannot be loaded the constructor throws, no handler runs and ClientCount
  // does not change.
  TDravel();
  // Runs CorbaDataModuleDestroy, then frees the providers, the queries and
  // the session, in that order.
  ~TDravel() override;

  const std::string& session_name() const;
  std::string_view OpenQueryProvider() override;
  void EndOfCall() noexcept override;

 private:
  void LoadDesign();
  void BindRequestHandler(TDataSetProvider& provider, Query& query, const CatalogueEntry& entry);
  void CorbaDataModuleCreate();
  void CorbaDataModuleDestroy();

  // Declared in the order they are made; destroyed in reverse.
  std::unique_ptr<Session> session_;
  std::vector<std::unique_ptr<Query>> queries_;
  std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};

}  // namespace dravel
