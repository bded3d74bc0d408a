/*
 * Starts and destroys a benchmark's ORB, turns a reference argument into a CORBA object, and holds
 * processes back until a shared wall-clock time.
 */
#include "bench_orb.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace dravel::bench {

BenchOrb::BenchOrb(std::vector<std::string> args)
    : args_(corba::WithOrbDefaults(std::move(args), corba::ClientOrbDefaults())) {
  orb_ = CORBA::ORB_init(args_.argc(), args_.argv());
}

BenchOrb::~BenchOrb() {
  try {
    orb_->destroy();
  } catch (const CORBA::Exception&) {
    // an ORB that cannot shut down cleanly still goes with the process
  }
}

CORBA::Object_ptr BenchOrb::Resolve(const std::string& reference) const {
  // The caller owns the returned reference and must release it, for instance through an _var.
  return orb_->string_to_object(ReadReference(reference).c_str());
}

std::string ReadReference(const std::string& reference) {
  // The match is a case-sensitive prefix test, so "ior:00" would be opened as a file path.
  for (const char* scheme : {"IOR:", "corbaloc:", "corbaname:"}) {
    if (reference.rfind(scheme, 0) == 0) return reference;
  }
  std::ifstream in(reference, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + reference);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  // A file holding " IOR:01\r\n" yields "IOR:01"; one of blanks alone yields an empty string.
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

void WaitUntilUnixMs(std::int64_t unix_ms) {
  if (unix_ms <= 0) return;
  // A moment already past does not block.
  std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::milliseconds(unix_ms)));
}

}  // namespace dravel::bench
