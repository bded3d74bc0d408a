/*
 * Turns IPv4 ranges from the command line into rule strings for omniORB. ParseAddressRange checks
 * one text and returns it in a normal form, network/dotted mask; ServerTransportRules joins such
 * texts with the transports each range may use. In between, addresses are numbers in host byte
 * order, so masks can be computed with plain arithmetic.
 */
#include "corba/transport_rules.h"

#include <arpa/inet.h>

#include <cstdint>

#include "platform/errors.h"

namespace dravel::corba {

namespace {

std::optional<std::uint32_t> Ipv4(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string Dotted(std::uint32_t value) {
  in_addr address{};
  address.s_addr = htonl(value);
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::optional<std::uint32_t> Mask(const std::string& text) {
  if (text.find('.') != std::string::npos) {
    const std::optional<std::uint32_t> mask = Ipv4(text);
    // A mask is ones followed by zeros.
    if (!mask || ((~*mask + 1) & ~*mask) != 0) return std::nullopt;
    return mask;
  }
  // At most two digits reach stoi, so it cannot throw.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int bits = std::stoi(text);
  if (bits > 32) return std::nullopt;
  // 24 gives 0xFFFFFF00. 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  return bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
}

}  // namespace

AddressRange ParseAddressRange(const std::string& text, const std::string& option) {
  const std::size_t slash = text.find('/');
  const std::optional<std::uint32_t> address = Ipv4(text.substr(0, slash));
  const std::optional<std::uint32_t> mask =
      slash == std::string::npos ? std::optional<std::uint32_t>(~std::uint32_t{0}) : Mask(text.substr(slash + 1));
  if (!address || !mask) {
    throw Error(option + " takes an IPv4 address with an optional mask (192.168.10.0/24 or " +
                "192.168.10.0/255.255.255.0), not '" + text + "'");
  }
  return AddressRange{Dotted(*address & *mask) + "/" + Dotted(*mask)};
}

std::vector<std::string> ServerTransportRules(const ServerSecurity& security) {
  if (security.allow.empty() && security.allow_plain.empty()) {
    // Only --no-plain: TLS for everyone (the plain endpoint is gone anyway).
    if (security.no_plain) return {"* ssl"};
    return {};
  }
  const bool plain_for_some = !security.allow_plain.empty();
  std::vector<std::string> rules;
  // These come first because the first match decides: an address that is also inside an `allow`
  // range keeps plain TCP, unless no_plain is set.
  for (const AddressRange& range : security.allow_plain) {
    rules.push_back(range.network + (security.no_plain ? " ssl" : " tcp,ssl"));
  }
  const char* allowed = plain_for_some || security.no_plain ? " ssl" : " tcp,ssl";
  for (const AddressRange& range : security.allow) rules.push_back(range.network + allowed);
  rules.push_back(security.allow.empty() ? "* ssl" : "* none");
  return rules;
}

}  // namespace dravel::corba
