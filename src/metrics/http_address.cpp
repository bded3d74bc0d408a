#include "metrics/http_address.h"

#include <charconv>

#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::metrics {

std::string HttpAddress::Text() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

HttpAddress ParseHttpAddress(std::string_view text) {
  const auto refuse = [&] {
    // The command line is UTF-8; the system's texts are Windows-1251.
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + string.
    std::string message = "'";
    message += Utf8ToCp1251(text);
    message += "' is not an address of the form HOST:PORT";
    return Error(message);
  };
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) throw refuse();
  HttpAddress address;
  address.host = std::string(text.substr(0, colon));
  if (address.host.front() == '[') {
    if (address.host.size() < 3 || address.host.back() != ']') throw refuse();
    address.host = address.host.substr(1, address.host.size() - 2);
  } else if (address.host.find(':') != std::string::npos) {
    throw refuse();  // an IPv6 address needs its brackets
  }
  const std::string_view port = text.substr(colon + 1);
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (ec != std::errc() || end != port.data() + port.size() || address.port < 0 || address.port > 65535) {
    throw refuse();
  }
  return address;
}

}  // namespace dravel::metrics
