/*
 * Builds and tears down everything that serves one client. LoadDesign turns each catalogue row
 * into a query and a provider over it, and BindRequestHandler installs the handler that the row
 * asks for. A later data request reaches that handler as a text, which either runs as a command or
 * replaces the query's SQL. The object is counted only after its design has loaded, and uncounted
 * before its members are freed.
 */
#include "remote/dravel.h"

#include <mutex>

#include "commands/archive_request.h"
#include "commands/query_text.h"
#include "commands/rasp2_rebuild.h"
#include "commands/s0_request.h"
#include "commands/workstation_check.h"
#include "engine/query.h"
#include "engine/session.h"
#include "platform/server_counters.h"
#include "provider/dataset_provider.h"
#include "remote/catalogue.h"
#include "remote/client_count.h"
#include "remote/field_layouts.h"

namespace dravel {
namespace {
std::mutex design_load_lock;  // designs are loaded one at a time in the process
}  // namespace

TDravel::TDravel() {
  // If this throws, the destructor does not run, so the count is neither raised nor lowered; the
  // members built so far are still freed.
  LoadDesign();
  CorbaDataModuleCreate();
  session_->EndOfCall();  // the creation is a call of its own
}

TDravel::~TDravel() { CorbaDataModuleDestroy(); }

void TDravel::LoadDesign() {
  std::lock_guard guard(design_load_lock);
  session_ = std::make_unique<Session>("Session1");
  for (const CatalogueEntry& entry : Catalogue()) {
    auto query = std::make_unique<Query>(*session_, std::string(entry.query));
    query->set_database_name(std::string(entry.database));
    query->set_request_live(entry.live);
    query->SetSql(TextLines(entry.sql_lines.begin(), entry.sql_lines.end()));
    if (entry.query == "AdHocQuery") query->SetDeclaredFields(AdHocQueryFields());
    if (entry.query == "QueryFIN") query->SetDeclaredFields(QueryFinFields());
    auto provider = std::make_unique<TDataSetProvider>(this, std::string(entry.provider), *query);
    BindRequestHandler(*provider, *query, entry);
    // Moving the pointer does not move the Query, so the references held by the provider and its
    // handler stay valid while the vector grows.
    queries_.push_back(std::move(query));
    providers_.push_back(std::move(provider));
  }
}

void TDravel::BindRequestHandler(TDataSetProvider& provider, Query& query, const CatalogueEntry& entry) {
  switch (entry.request_kind) {
    case RequestKind::kQueryText:
      provider.set_on_data_request([&query](CustomProvider&, const Variant& input, Variant&) {
        QueryTextRequest(query, input);
      });
      break;
    case RequestKind::kS0Commands:  // ProviderS0DataRequest
      provider.set_on_data_request([&query](CustomProvider&, const Variant& input, Variant&) {
        const std::string text = RequestText(input);
        switch (ClassifyS0Request(text)) {
          case S0Job::kWorkstationCheck: RunWorkstationCheck(text); break;
          case S0Job::kArchive: RunArchiveRequest(text); break;
          case S0Job::kQueryText: ReplaceQueryText(query, text); break;
        }
      });
      break;
    case RequestKind::kStudUspCommands:  // ProvSTUDUSPDataRequest
      provider.set_on_data_request([&query](CustomProvider&, const Variant& input, Variant&) {
        const std::string text = RequestText(input);
        // The length is tested first, so an empty text goes on to ReplaceQueryText. The underscore
        // is left in the text given to RebuildRasp2.
        if (!text.empty() && text[0] == '_') {
          RebuildRasp2(query, text);
        } else {
          ReplaceQueryText(query, text);
        }
      });
      break;
  }
}

void TDravel::EndOfCall() noexcept { session_->EndOfCall(); }

const std::string& TDravel::session_name() const { return session_->name(); }

// Goes through the providers in catalogue order: with several queries open the first is named,
// with none the view is empty.
std::string_view TDravel::OpenQueryProvider() {
  for (const auto& provider : providers_) {
    if (provider->query().active()) return provider->name();
  }
  return {};
}

void TDravel::CorbaDataModuleCreate() {
  // An error here must not stop the object's creation.
  try {
    ServerCounters().objects_created.fetch_add(1);
    // The count is raised before the listener runs, so a throwing listener leaves it raised and
    // the destructor's decrement still balances it.
    ShowClientCount(IncClientCount(), ClientCountChange::kCreated);
  } catch (...) {
  }
}

void TDravel::CorbaDataModuleDestroy() {
  // This runs inside a destructor, where an escaping exception would end the process.
  try {
    ServerCounters().objects_destroyed.fetch_add(1);
    ShowClientCount(DecClientCount(), ClientCountChange::kDestroyed);
  } catch (...) {
  }
}

}  // namespace dravel
