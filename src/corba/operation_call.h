// One upcall of an IAppServer operation, as omniORB runs a generated
// skeleton's: omniORB reads the in parameters from the request into it, runs
// it, then writes the result and the out parameters from it into the reply.
// The server object picks the operation by name, case ignored, which the
// generated skeleton cannot do.
//
// Every out parameter and the result hold a value of their type from the
// start (0, or an empty value), so a reply is always complete; an any left
// unset is made empty only when the reply is written.
#pragma once

#include <omniORB4/CORBA.h>
#include <omniORB4/callDescriptor.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corba/app_server_operations.h"
#include "platform/variant.h"

namespace dravel::corba {

class OperationCall : public omniCallDescriptor {
 public:
  // `wire_name` is the name as the request spelled it; it must outlive the call.
  OperationCall(const AppServerOperation& operation, const char* wire_name, AppServer& app);

  void unmarshalArguments(cdrStream& stream) override;
  void marshalReturnedValues(cdrStream& stream) override;

  // The parameters, by position. A wide text comes in Windows-1251 (what the
  // code page lacks becomes "?"). A value of a type with no variant form
  // never gets this far: reading the request fails as a failed operation
  // does (CORBA::UNKNOWN, E_UNEXPECTED), and the operation does not run.
  std::string Text(int index) const;
  std::int32_t Long(int index) const;
  const Variant& Value(int index) const;
  void SetLong(int index, std::int32_t value);
  void SetValue(int index, const Variant& value);
  // A byte array (a data packet) is kept, not copied: the reply is written
  // straight from its buffer.
  void SetResult(Variant value);

  // For the log: the provider name the request gave (none for an operation
  // without one, or when reading the request stopped before it), and the
  // text of the error that failed the operation (none while it has not failed).
  std::optional<std::string> Provider() const;
  const std::optional<std::string>& failure() const { return failure_; }

  // Runs `after` once the operation has run (done or failed: its argument)
  // and before the reply is written: a client that has its reply sees what
  // `after` did.
  void SetAfterRun(std::function<void(bool failed)> after) { after_run_ = std::move(after); }

 private:
  struct Slot {
    CORBA::WString_var text;
    CORBA::Long number = 0;
    Variant value;  // an in any, read by ReadAnyAsVariant
    CORBA::Any any;  // an out any
    bool any_set = false;
  };

  // omniORB's entry for the call. Any failure of the operation becomes
  // CORBA::UNKNOWN(E_UNEXPECTED, completed yes), and nothing else of it
  // reaches the client; its text is kept in failure_ for the log.
  static void Run(omniCallDescriptor* descriptor, omniServant* servant);
  [[noreturn]] void Fail(std::string text);

  const AppServerOperation& operation_;
  AppServer& app_;
  std::vector<Slot> slots_;
  Variant result_bytes_;  // a byte-array result; result_ refers to its buffer
  CORBA::Any result_;     // declared after result_bytes_, so destroyed before it
  bool result_set_ = false;
  std::optional<std::string> failure_;
  std::function<void(bool failed)> after_run_;
};

}  // namespace dravel::corba
