// The seven IAppServer operations as the server object serves them: one
// table, looked up by name without regard to ASCII letter case. Each entry
// lists the operation's parameters in IDL order and the AppServer call.
#pragma once

#include <vector>

#include "provider/app_server.h"

namespace dravel::corba {

// The kinds of parameter the operations use. Do not reorder: operation_call.cpp
// reads and writes by kind.
enum class Param { kInWString, kInLong, kInAny, kOutLong, kOutAny };

class OperationCall;

struct AppServerOperation {
  const char* name;  // as the IDL spells it
  std::vector<Param> params;
  bool returns_value;  // an `any` result
  // Calls `app` with the parameters read into `call` and sets the out
  // parameters and result in it. Throws whatever the AppServer throws.
  void (*run)(OperationCall& call, AppServer& app);
};

// The operation named `name` (ASCII letter case ignored), or null.
const AppServerOperation* FindAppServerOperation(const char* name);

}  // namespace dravel::corba
