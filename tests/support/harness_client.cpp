// The client program of ClientProcess: one server object of a process of its
// own, driven over standard input and output (see client_line.h).
//
//   dravel_harness_client ADDRESS
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Dravel5.hh"
#include "client_line.h"
#include "corba/orb_args.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "platform/cp1251.h"

namespace {

using dravel::test_support::DecodeWord;

// The caller owns the returned string; Run hands it to a WString_var, which frees it.
CORBA::WChar* Wide(const std::string& word) {
  return dravel::corba::NewCorbaWide(dravel::Cp1251ToUtf16(DecodeWord(word)));
}

// Runs one command on the object; the answer line without "ok"/"fail".
std::string Run(Dravel5::IDravel_ptr object, const std::string& line) {
  // Words missing from the line stay empty, so "names" and "execute" can pass through the same
  // extraction as the longer commands.
  std::istringstream in(line);
  std::string command, provider, argument;
  in >> command >> provider >> argument;
  if (command == "names") {
    CORBA::Any_var names = object->AS_GetProviderNames();
    const dravel::Variant value = dravel::corba::AnyToVariant(names.in());
    // A null answer holds no array, so it counts as 0 providers.
    return std::to_string(value.is_null() ? 0 : value.array().size());
  }
  CORBA::WString_var name = Wide(provider);
  CORBA::Any_var params, owner_data;
  if (command == "request") {
    CORBA::Any data;
    dravel::corba::VariantToAny(dravel::Variant::String(DecodeWord(argument)), data);
    CORBA::Any_var result = object->AS_DataRequest(name.in(), data);
    return std::to_string(static_cast<int>(dravel::corba::AnyToVariant(result.in()).kind()));
  }
  CORBA::WString_var no_command = dravel::corba::NewCorbaWide(u"");
  if (command == "fetch") {
    CORBA::Long recs_out = 0;
    // The packet itself is dropped and just the record count goes back. A count that is no number
    // makes stoi throw, which ends the program with exit code 3.
    CORBA::Any_var packet = object->AS_GetRecords(name.in(), std::stoi(argument), recs_out, 0, no_command.in(),
                                                  params.out(), owner_data.out());
    return std::to_string(recs_out);
  }
  if (command == "execute") {
    object->AS_Execute(name.in(), no_command.in(), params.out(), owner_data.out());
    return "";
  }
  // Not a CORBA exception, so main's loop does not answer it: the program ends with 3 and the
  // reason goes to standard error.
  throw std::runtime_error("unknown command " + command);
}

std::string FailureLine(const CORBA::SystemException& failure) {
  // The form that Payload in client_process.cpp takes apart: status, kind, minor, completed.
  // COMPLETED_MAYBE is reported as "no" too.
  return std::string("fail ") + failure._name() + " " + std::to_string(failure.minor()) + " " +
         (failure.completed() == CORBA::COMPLETED_YES ? "yes" : "no");
}

void Answer(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Standard output to a pipe is buffered in blocks; without the flush the parent would wait for
  // an answer still held here.
  std::fflush(stdout);
}

}  // namespace

// Exit codes: 0 after "quit" or the end of input, 1 for wrong arguments, 2 when the server object
// could not be made, 3 for another standard exception.
int main(int argc, char** argv) {
  if (argc != 2) return 1;
  dravel::corba::OrbArgv args(dravel::corba::WithOrbDefaults({argv[0]}, dravel::corba::ClientOrbDefaults()));
  CORBA::ORB_var orb = CORBA::ORB_init(args.argc(), args.argv());
  int exit_code = 0;
  try {
    // Declared inside the outer try so that the reference is released before orb->destroy() at the
    // end.
    Dravel5::IDravel_var object;
    try {
      CORBA::Object_var reference = orb->string_to_object(argv[1]);
      Dravel5::DravelFactory_var factory = Dravel5::DravelFactory::_narrow(reference);
      object = factory->CreateInstance("harness");
    } catch (const CORBA::SystemException& failure) {
      // Takes the place of "ready", so the constructor of ClientProcess throws this failure as
      // CallFailed.
      Answer(FailureLine(failure));
      orb->destroy();
      return 2;
    }
    Answer("ready");
    for (std::string line; std::getline(std::cin, line) && line != "quit";) {
      try {
        const std::string result = Run(object.in(), line);
        Answer(result.empty() ? "ok" : "ok " + result);
      } catch (const CORBA::SystemException& failure) {
        // A failed call is an answer like any other; the loop goes on with the next command.
        Answer(FailureLine(failure));
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "harness client: %s\n", failure.what());
    exit_code = 3;
  }
  // The object reference is gone; the ORB's shutdown closes the connection.
  orb->destroy();
  return exit_code;
}
