// Command lines for CORBA::ORB_init: the caller's arguments, plus defaults for
// the ORB options they leave out.
#pragma once

#include <string>
#include <vector>

namespace dravel::corba {

// An ORB option added when the command line names none of `given_by`. Names
// are written without the "-ORB" prefix ("endPoint"); they compare without
// regard to letter case.
struct OrbDefault {
  std::vector<std::string> given_by;
  std::string name;
  std::string value;
};

// `args` with "-ORB<name> <value>" appended for each default not given.
// A "-ORB..." argument is a name only where a name is expected: the value
// after it is never taken for one.
std::vector<std::string> WithOrbDefaults(std::vector<std::string> args, const std::vector<OrbDefault>& defaults);

// What a client of this server needs beyond omniORB's defaults: idle
// connections kept open (closing the last one ends the client's server
// object), messages up to 256 MB, texts in Windows-1251.
std::vector<OrbDefault> ClientOrbDefaults();

// argc/argv over a list of texts, for ORB_init (which may reorder and shorten
// them). The texts live as long as the object.
class OrbArgv {
 public:
  explicit OrbArgv(std::vector<std::string> args);
  OrbArgv(const OrbArgv&) = delete;
  OrbArgv& operator=(const OrbArgv&) = delete;

  int& argc() { return argc_; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
  int argc_;
};

}  // namespace dravel::corba
