#include "corba/orb_args.h"

#include <strings.h>

// Keeps omniORB's extra code sets (Windows-1251 among them) linked in: the
// native char code set option names one of them.
#include <omniORB4/CORBA.h>
#include <omniORB4/optionalFeatures.h>

namespace dravel::corba {

namespace {

constexpr std::string_view kOrbPrefix = "-ORB";

bool IsGiven(const std::vector<std::string>& args, const OrbDefault& option) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.compare(0, kOrbPrefix.size(), kOrbPrefix) != 0) continue;
    const char* name = arg.c_str() + kOrbPrefix.size();
    for (const std::string& given : option.given_by) {
      if (strcasecmp(name, given.c_str()) == 0) return true;
    }
    ++i;  // skip the option's value
  }
  return false;
}

}  // namespace

std::vector<std::string> WithOrbDefaults(std::vector<std::string> args, const std::vector<OrbDefault>& defaults) {
  if (args.empty()) args.emplace_back();  // ORB_init expects a program name first
  std::vector<std::string> added;
  for (const OrbDefault& option : defaults) {
    if (IsGiven(args, option)) continue;
    added.push_back(std::string(kOrbPrefix) + option.name);
    added.push_back(option.value);
  }
  args.insert(args.end(), added.begin(), added.end());
  return args;
}

std::vector<OrbDefault> ClientOrbDefaults() {
  return {
      {{"outConScanPeriod"}, "outConScanPeriod", "0"},
      {{"giopMaxMsgSize"}, "giopMaxMsgSize", "268435456"},
      {{"nativeCharCodeSet"}, "nativeCharCodeSet", "windows-1251"},
  };
}

OrbArgv::OrbArgv(std::vector<std::string> args) : args_(std::move(args)) {
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  argc_ = static_cast<int>(args_.size());
  pointers_.push_back(nullptr);
}

}  // namespace dravel::corba
