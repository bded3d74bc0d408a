/*
 * Supplies the rows from which each new TDravel is built. LoadDesign walks them front to back,
 * making a query from the name, alias, text and live flag, then a provider over that query, and
 * request_kind picks the handler the provider gets. LoadDesign also compares the query names
 * "AdHocQuery" and "QueryFIN" literally to attach their declared fields, so renaming either row
 * here drops its field list without an error.
 */
#include "remote/catalogue.h"

namespace dravel {

// The table is built once, on the first call, and concurrent first calls wait for it. It lasts
// until the program ends, so callers may keep the span and the string views inside it.
std::span<const CatalogueEntry> Catalogue() {
  using K = RequestKind;
  // Columns are matched by position, and exchanging provider and query still compiles. A
  // provider's name need not resemble its table: ProvUplanZ reads U900 and ProvUdis reads U91. In
  // a join the order after FROM matters for edits: for ProvUswed, FirstTableAfterFrom yields
  // UplanZ, so a field whose origin is "Uplan.NN" gets no column to write.
  static const std::vector<CatalogueEntry> entries = {
      {"AdHocProvider", "AdHocQuery", "DB", {"SELECT * FROM B0"}, true, K::kQueryText},
      {"Provider1", "QueryS1", "DB", {"SELECT * FROM S1", "ORDER BY P0"}, true, K::kQueryText},
      {"Provider2", "QueryS2", "DB", {"SELECT * FROM S2", "ORDER BY P0"}, true, K::kQueryText},
      {"Provider3", "QueryS3", "DB", {"SELECT * FROM S3"}, true, K::kQueryText},
      {"Provider4", "QueryS4", "DB", {"SELECT * FROM S4"}, true, K::kQueryText},
      {"Provider5", "QueryS5", "DB", {"SELECT * FROM S5"}, true, K::kQueryText},
      {"Provider6", "QueryS6", "DB", {"SELECT * FROM S6"}, true, K::kQueryText},
      {"Provider7", "QueryS7", "DB", {"SELECT * FROM S7"}, true, K::kQueryText},
      {"Provider8", "QueryS8", "DB", {"SELECT * FROM S8", "ORDER BY P0"}, true, K::kQueryText},
      {"Provider9", "QueryS9", "DB", {"SELECT * FROM S9"}, true, K::kQueryText},
      {"Provider10", "Query10", "DB", {"SELECT * FROM S10"}, true, K::kQueryText},
      {"Provider11", "Query11", "DB", {"SELECT *", "FROM S11;"}, true, K::kQueryText},
      {"ProviderS0", "QueryS0", "DB", {"SELECT * FROM S0"}, false, K::kS0Commands},
      {"Provider90", "Query90", "DBU", {"SELECT *", "FROM U90"}, true, K::kQueryText},
      {"ProvUspec", "QueryUspec", "DBU", {"SELECT * FROM Uspec"}, true, K::kQueryText},
      {"ProvUdis", "QueryUdis", "DBU", {"SELECT * FROM U91"}, true, K::kQueryText},
      {"ProvZikl", "QueryZikl", "DBU", {"SELECT * FROM Rasp1"}, true, K::kQueryText},
      {"ProvUswed", "QueryUswed", "DBU",
       {"SELECT *  FROM UplanZ U1,Uplan U", "WHERE U.SSS=U1.SSS and U.GOD=U1.GOD and U.ZIKL=U1.ZIKL and ",
        "U.NN=U1.NN"},
       true, K::kQueryText},
      {"ProvUplan", "QueryUplan", "DBU", {"SELECT * FROM Uplan"}, true, K::kQueryText},
      {"ProvUplanZ", "QueryUplanZ", "DBU", {"SELECT * FROM U900"}, true, K::kQueryText},
      {"ProviderDab", "QueryDab", "DBU", {"SELECT * FROM Dab"}, true, K::kQueryText},
      {"ProviderDSngr", "QueryDSngr", "DBU", {"SELECT * FROM DSngr"}, true, K::kQueryText},
      {"ProviderDSwp", "QueryDSwp", "DBU", {"SELECT * FROM DSwp"}, true, K::kQueryText},
      {"ProviderSTUDENT", "QuerySTUDENT", "DBU", {"SELECT *", "FROM STUDENT"}, true, K::kQueryText},
      {"DataSetProvider1", "Query1", "DB", {"SELECT MAX(P0) FROM B0"}, false, K::kQueryText},
      {"DataSetProvider2", "Query2", "DBU", {"SELECT MAX(P0) FROM STUDENT"}, false, K::kQueryText},
      {"ProvSTUDUSP", "QuerySTUDUSP", "DBU", {"SELECT * FROM RASP2"}, true, K::kStudUspCommands},
      {"ProvWEDOM", "QueryWEDOM", "DBU", {"SELECT * FROM WEDOM"}, true, K::kQueryText},
      {"ProvAUD", "QueryAUD", "DBU", {"SELECT *", "FROM AUD"}, true, K::kQueryText},
      {"ProviderFIN", "QueryFIN", "DB", {"SELECT * FROM FIN"}, true, K::kQueryText},
      {"DataSetProvider3", "Query3", "DBU", {"SELECT * FROM Rasp3"}, false, K::kQueryText},
      {"ProvTip", "QueryTip", "DBU", {"SELECT * FROM Tip"}, false, K::kQueryText},
  };
  return entries;
}

}  // namespace dravel
