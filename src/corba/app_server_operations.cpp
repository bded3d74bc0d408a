/*
 * Maps operation names to table entries that join a parameter signature with a handler.
 * FindAppServerOperation looks an entry up; its handler takes the in parameters from the
 * OperationCall by position, calls the matching AppServer method and stores the out parameters and
 * any result back in the call. The handlers keep no state between calls, and the table is built
 * once and then only read.
 */
#include "corba/app_server_operations.h"

#include <cstring>
#include <utility>

#include "corba/operation_call.h"

namespace dravel::corba {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters (never the locale's idea of case).
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  // The loop stops at the first NUL in either text, so a mere prefix fails here: "AS_Exec" against
  // "AS_Execute" compares NUL with 'u'.
  return *a == *b;
}

// Each operation's parameter positions follow its IDL signature. Parameters
// and owner data only ever travel to the client: every call starts them
// empty, whatever the client holds.

void ApplyUpdates(OperationCall& call, AppServer& app) {
  // These count from 0 in the order of the operation's parameter list in Operations(), so the two
  // must change together: kErrorCount is 3, the kOutLong entry there.
  enum { kProvider, kDelta, kMaxErrors, kErrorCount, kOwnerData };
  std::int32_t errors = 0;
  Variant owner;
  Variant result = app.AS_ApplyUpdates(call.Text(kProvider), call.Value(kDelta), call.Long(kMaxErrors), errors,
                                       owner);
  // Out values are stored only after the server call has returned, so an exception from it leaves
  // them all unset.
  call.SetLong(kErrorCount, errors);
  call.SetValue(kOwnerData, owner);
  call.SetResult(std::move(result));
}

void GetRecords(OperationCall& call, AppServer& app) {
  // The out count stands between in parameters, which makes kOptions 3 rather than 2.
  enum { kProvider, kCount, kRecsOut, kOptions, kCommandText, kParams, kOwnerData };
  std::int32_t records = 0;
  Variant params, owner;
  Variant result = app.AS_GetRecords(call.Text(kProvider), call.Long(kCount), records, call.Long(kOptions),
                                     call.Text(kCommandText), params, owner);
  call.SetLong(kRecsOut, records);
  call.SetValue(kParams, params);
  call.SetValue(kOwnerData, owner);
  call.SetResult(std::move(result));
}

void DataRequest(OperationCall& call, AppServer& app) {
  enum { kProvider, kData };
  call.SetResult(app.AS_DataRequest(call.Text(kProvider), call.Value(kData)));
}

void GetProviderNames(OperationCall& call, AppServer& app) { call.SetResult(app.AS_GetProviderNames()); }

void GetParams(OperationCall& call, AppServer& app) {
  enum { kProvider, kOwnerData };
  Variant owner;
  Variant result = app.AS_GetParams(call.Text(kProvider), owner);
  call.SetValue(kOwnerData, owner);
  call.SetResult(std::move(result));
}

void RowRequest(OperationCall& call, AppServer& app) {
  enum { kProvider, kRow, kRequestType, kOwnerData };
  Variant owner;
  Variant result = app.AS_RowRequest(call.Text(kProvider), call.Value(kRow), call.Long(kRequestType), owner);
  call.SetValue(kOwnerData, owner);
  call.SetResult(std::move(result));
}

void Execute(OperationCall& call, AppServer& app) {
  enum { kProvider, kCommandText, kParams, kOwnerData };
  Variant params, owner;
  // No result is set here, in step with the false in this operation's table entry.
  app.AS_Execute(call.Text(kProvider), call.Text(kCommandText), params, owner);
  call.SetValue(kParams, params);
  call.SetValue(kOwnerData, owner);
}

using P = Param;

const std::vector<AppServerOperation>& Operations() {
  // Built on the first call, which C++ makes thread-safe for a local static; the vector never
  // changes afterwards, so pointers to its elements stay valid.
  static const std::vector<AppServerOperation> operations = {
      {"AS_ApplyUpdates", {P::kInWString, P::kInAny, P::kInLong, P::kOutLong, P::kOutAny}, true, ApplyUpdates},
      {"AS_GetRecords",
       {P::kInWString, P::kInLong, P::kOutLong, P::kInLong, P::kInWString, P::kOutAny, P::kOutAny},
       true,
       GetRecords},
      {"AS_DataRequest", {P::kInWString, P::kInAny}, true, DataRequest},
      {"AS_GetProviderNames", {}, true, GetProviderNames},
      {"AS_GetParams", {P::kInWString, P::kOutAny}, true, GetParams},
      {"AS_RowRequest", {P::kInWString, P::kInAny, P::kInLong, P::kOutAny}, true, RowRequest},
      {"AS_Execute", {P::kInWString, P::kInWString, P::kOutAny, P::kOutAny}, false, Execute},
  };
  return operations;
}

}  // namespace

// Gives null for a null or unknown name; otherwise the pointer leads into the static table and
// must not be deleted.
const AppServerOperation* FindAppServerOperation(const char* name) {
  if (name == nullptr) return nullptr;
  // Clients spell the names as the IDL does; other letter cases come second.
  for (const AppServerOperation& operation : Operations()) {
    if (std::strcmp(operation.name, name) == 0) return &operation;
  }
  for (const AppServerOperation& operation : Operations()) {
    if (EqualIgnoringAsciiCase(operation.name, name)) return &operation;
  }
  return nullptr;
}

}  // namespace dravel::corba
