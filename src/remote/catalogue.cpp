#include "remote/catalogue.h"

namespace dravel {

std::span<const CatalogueEntry> Catalogue() {
  using K = RequestKind;
  static const std::vector<CatalogueEntry> entries = {
      {"AdHocProvider", "AdHocQuery", "DB", {"SELECT * FROM B0"}, true, "AdHocProviderDataRequest", K::kQueryText},
      {"Provider1", "QueryS1", "DB", {"SELECT * FROM S1", "ORDER BY P0"}, true, "Provider1DataRequest", K::kQueryText},
      {"Provider2", "QueryS2", "DB", {"SELECT * FROM S2", "ORDER BY P0"}, true, "Provider2DataRequest", K::kQueryText},
      {"Provider3", "QueryS3", "DB", {"SELECT * FROM S3"}, true, "Provider3DataRequest", K::kQueryText},
      {"Provider4", "QueryS4", "DB", {"SELECT * FROM S4"}, true, "Provider4DataRequest", K::kQueryText},
      {"Provider5", "QueryS5", "DB", {"SELECT * FROM S5"}, true, "Provider5DataRequest", K::kQueryText},
      {"Provider6", "QueryS6", "DB", {"SELECT * FROM S6"}, true, "Provider6DataRequest", K::kQueryText},
      {"Provider7", "QueryS7", "DB", {"SELECT * FROM S7"}, true, "Provider7DataRequest", K::kQueryText},
      {"Provider8", "QueryS8", "DB", {"SELECT * FROM S8", "ORDER BY P0"}, true, "Provider8DataRequest", K::kQueryText},
      {"Provider9", "QueryS9", "DB", {"SELECT * FROM S9"}, true, "Provider9DataRequest", K::kQueryText},
      {"Provider10", "Query10", "DB", {"SELECT * FROM S10"}, true, "Provider10DataRequest", K::kQueryText},
      {"Provider11", "Query11", "DB", {"SELECT *", "FROM S11;"}, true, "Provider11DataRequest", K::kQueryText},
      {"ProviderS0", "QueryS0", "DB", {"SELECT * FROM S0"}, false, "ProviderS0DataRequest", K::kS0Commands},
      {"Provider90", "Query90", "DBU", {"SELECT *", "FROM U90"}, true, "Provider90DataRequest", K::kQueryText},
      {"ProvUspec", "QueryUspec", "DBU", {"SELECT * FROM Uspec"}, true, "ProvUspecDataRequest", K::kQueryText},
      {"ProvUdis", "QueryUdis", "DBU", {"SELECT * FROM U91"}, true, "ProvUdisDataRequest", K::kQueryText},
      {"ProvZikl", "QueryZikl", "DBU", {"SELECT * FROM Rasp1"}, true, "ProvZiklDataRequest", K::kQueryText},
      {"ProvUswed", "QueryUswed", "DBU",
       {"SELECT *  FROM UplanZ U1,Uplan U", "WHERE U.SSS=U1.SSS and U.GOD=U1.GOD and U.ZIKL=U1.ZIKL and ",
        "U.NN=U1.NN"},
       true, "ProvUswedDataRequest", K::kQueryText},
      {"ProvUplan", "QueryUplan", "DBU", {"SELECT * FROM Uplan"}, true, "ProvUplanDataRequest", K::kQueryText},
      {"ProvUplanZ", "QueryUplanZ", "DBU", {"SELECT * FROM U900"}, true, "ProvUPlanZDataRequest", K::kQueryText},
      {"ProviderDab", "QueryDab", "DBU", {"SELECT * FROM Dab"}, true, "ProviderDabDataRequest", K::kQueryText},
      {"ProviderDSngr", "QueryDSngr", "DBU", {"SELECT * FROM DSngr"}, true, "ProviderDSngrDataRequest",
       K::kQueryText},
      {"ProviderDSwp", "QueryDSwp", "DBU", {"SELECT * FROM DSwp"}, true, "ProviderDSwpDataRequest", K::kQueryText},
      {"ProviderSTUDENT", "QuerySTUDENT", "DBU", {"SELECT *", "FROM STUDENT"}, true, "ProviderSTUDENTDataRequest",
       K::kQueryText},
      {"DataSetProvider1", "Query1", "DB", {"SELECT MAX(P0) FROM B0"}, false, "DataSetProvider1DataRequest",
       K::kQueryText},
      {"DataSetProvider2", "Query2", "DBU", {"SELECT MAX(P0) FROM STUDENT"}, false, "DataSetProvider2DataRequest",
       K::kQueryText},
      {"ProvSTUDUSP", "QuerySTUDUSP", "DBU", {"SELECT * FROM RASP2"}, true, "ProvSTUDUSPDataRequest",
       K::kStudUspCommands},
      {"ProvWEDOM", "QueryWEDOM", "DBU", {"SELECT * FROM WEDOM"}, true, "ProvWEDOMDataRequest", K::kQueryText},
      {"ProvAUD", "QueryAUD", "DBU", {"SELECT *", "FROM AUD"}, true, "ProvAUDDataRequest", K::kQueryText},
      {"ProviderFIN", "QueryFIN", "DB", {"SELECT * FROM FIN"}, true, "ProviderFINDataRequest", K::kQueryText},
      {"DataSetProvider3", "Query3", "DBU", {"SELECT * FROM Rasp3"}, false, "DataSetProvider3DataRequest",
       K::kQueryText},
      {"ProvTip", "QueryTip", "DBU", {"SELECT * FROM Tip"}, false, "ProvTipDataRequest", K::kQueryText},
  };
  return entries;
}

}  // namespace dravel
