/*
 * Collects omniORB's log text in one process-wide string, because the log function is a plain
 * function that receives only the text and no object. The constructor empties the buffer and
 * installs Append; Messages and Forward then read the buffer under the same lock.
 */
#include "corba/orb_log_capture.h"

#include <omniORB4/CORBA.h>

#include <cstdio>
#include <mutex>

#include "platform/text_lines.h"

namespace dravel::corba {

namespace {

std::mutex OrbStartLogLock;
std::string OrbStartLog;  // guarded by OrbStartLogLock

void Append(const char* text) {
  std::lock_guard lock(OrbStartLogLock);
  OrbStartLog += text;
}

// "omniORB: (0) 2024-01-02 10:11:12.131415: Failed to bind ..." -> "Failed to bind ..."
std::string WithoutHead(const std::string& line) {
  constexpr std::string_view kName = "omniORB: ";
  if (line.compare(0, kName.size(), kName) != 0) return line;
  std::string rest = line.substr(kName.size());
  if (!rest.empty() && rest[0] == '(') {
    const std::size_t close = rest.find(')');
    // The search starts at the closing parenthesis and wants a blank after the colon, so the
    // colons inside "10:11:12.131415: " are passed over and only the last one ends the head.
    const std::size_t colon = close == std::string::npos ? close : rest.find(": ", close);
    if (colon != std::string::npos) rest = rest.substr(colon + 2);
  }
  return rest;
}

}  // namespace

OrbLogCapture::OrbLogCapture() {
  {
    std::lock_guard lock(OrbStartLogLock);
    // Emptied before Append is installed, so text from an earlier capture does not show up in this
    // one.
    OrbStartLog.clear();
  }
  omniORB::setLogFunction(Append);
}

OrbLogCapture::~OrbLogCapture() { omniORB::setLogFunction(nullptr); }

std::string OrbLogCapture::Messages() const {
  std::lock_guard lock(OrbStartLogLock);
  std::string joined;
  for (const std::string& line : SplitLines(OrbStartLog)) {
    const std::string message = WithoutHead(line);
    if (message.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += message;
  }
  return joined;
}

void OrbLogCapture::Forward() const {
  std::lock_guard lock(OrbStartLogLock);
  std::fputs(OrbStartLog.c_str(), stderr);
}

}  // namespace dravel::corba
