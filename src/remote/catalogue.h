// The fixed catalogue of every server object: 32 queries over DB and DBU and
// one provider for each, in the order the providers are declared.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace dravel {

enum class RequestKind {
  kQueryText,       // the request text becomes the query's SQL text
  kS0Commands,      // ProviderS0: workstation check, archive, else query text
  kStudUspCommands, // ProvSTUDUSP: "_" rebuilds RASP2, else query text
};

struct CatalogueEntry {
  std::string_view provider;
  std::string_view query;
  std::string_view database;                 // alias
  std::vector<std::string_view> sql_lines;   // the text is each line followed by CR LF
  bool live;                                 // an updatable result, or a read-only copy
  RequestKind request_kind;
};

std::span<const CatalogueEntry> Catalogue();

}  // namespace dravel
