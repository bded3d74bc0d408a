/*
 * Turns the command line into the server's security settings. SecurityOptions walks the arguments
 * once, looks each up in a fixed table through Find and lets the entry's function write into a
 * Parsed. Check then judges the combination as a whole, so options that need each other may come
 * in any order. TLS settings gather apart from the rest and reach the result only when a TLS
 * option was given.
 */
#include "host/security_options.h"

#include <functional>
#include <optional>
#include <string_view>

#include "corba/transport_rules.h"
#include "host/option_values.h"
#include "platform/errors.h"

namespace dravel {

namespace {

constexpr std::string_view kOrbPrefix = "-ORB";

struct Parsed {
  corba::ServerSecurity security;
  corba::TlsServerSettings tls;
  bool tls_asked = false;  // some --tls-... option was given
};

// One row of the table; takes_value decides whether the next argument is consumed when no "=" gave
// a value.
struct Option {
  std::string_view name;
  bool takes_value;
  std::function<void(Parsed&, const std::string&)> apply;
};

// Built on first use and kept until the process ends, so the pointers Find returns stay valid. A
// repeated --allow or --allow-plain adds a range, while a repeated single value such as --tls-port
// replaces the earlier one. An entry that fills p.tls must set tls_asked too, or its setting would
// be dropped at the end.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--tls-cert", true, [](Parsed& p, const std::string& v) { p.tls.cert_file = v, p.tls_asked = true; }},
      {"--tls-key", true, [](Parsed& p, const std::string& v) { p.tls.key_file = v, p.tls_asked = true; }},
      {"--tls-key-password-file", true,
       [](Parsed& p, const std::string& v) { p.tls.key_password_file = v, p.tls_asked = true; }},
      {"--tls-ca", true, [](Parsed& p, const std::string& v) { p.tls.ca_file = v, p.tls_asked = true; }},
      {"--tls-port", true,
       [](Parsed& p, const std::string& v) { p.tls.port = OptionNumber("--tls-port", v, 0, 65535), p.tls_asked = true; }},
      {"--require-client-cert", false,
       [](Parsed& p, const std::string&) { p.tls.require_client_cert = true, p.tls_asked = true; }},
      {"--no-plain", false, [](Parsed& p, const std::string&) { p.security.no_plain = true; }},
      {"--allow", true,
       [](Parsed& p, const std::string& v) { p.security.allow.push_back(corba::ParseAddressRange(v, "--allow")); }},
      {"--allow-plain", true,
       [](Parsed& p, const std::string& v) {
         p.security.allow_plain.push_back(corba::ParseAddressRange(v, "--allow-plain"));
       }},
      {"--max-objects", true,
       [](Parsed& p, const std::string& v) { p.security.max_objects = OptionNumber("--max-objects", v, 1, 1 << 30); }},
      {"--tls-key-password", true,
       [](Parsed&, const std::string&) {
         // Listed in the table only to be refused, since an unknown name would be passed over in
         // silence. The text does not echo the value.
         throw Error("A key's passphrase is never taken from the command line: put it in a file that only the "
                     "server's user may read and give --tls-key-password-file FILE");
       }},
  };
  return options;
}

// The option `arg` names, and its value when written "--name=value".
const Option* Find(const std::string& arg, std::optional<std::string>& inline_value) {
  // Without "=" the position is npos and the whole argument is the name. Names are compared whole,
  // so "--tls-key=a.pem" finds --tls-key with "a.pem", not --tls-key-password.
  const std::size_t equals = arg.find('=');
  const std::string_view name = std::string_view(arg).substr(0, equals);
  for (const Option& option : Options()) {
    if (option.name != name) continue;
    if (equals != std::string::npos) inline_value = arg.substr(equals + 1);
    return &option;
  }
  return nullptr;
}

void Check(const Parsed& parsed) {
  const corba::ServerSecurity& security = parsed.security;
  if (parsed.tls_asked && parsed.tls.cert_file.empty()) {
    throw Error("TLS needs the server's certificate: --tls-cert FILE (and --tls-key FILE unless the key is in it)");
  }
  if (parsed.tls.require_client_cert && parsed.tls.ca_file.empty()) {
    throw Error("--require-client-cert needs the CA that signs the client certificates: --tls-ca FILE");
  }
  // The first check has settled that tls_asked implies a certificate, so from here the flag alone
  // tells whether there is one.
  if (security.no_plain && !parsed.tls_asked) throw Error("--no-plain needs TLS: --tls-cert FILE");
  if (!security.allow_plain.empty() && !parsed.tls_asked) {
    throw Error("--allow-plain keeps plain TCP to some addresses and TLS for the rest: it needs --tls-cert FILE");
  }
}

}  // namespace

corba::ServerSecurity SecurityOptions(const std::vector<std::string>& args) {
  Parsed parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with(kOrbPrefix)) {
      ++i;  // its value
      continue;
    }
    std::optional<std::string> value;
    const Option* option = Find(arg, value);
    // Passed over rather than refused: the line also carries options this table does not hold,
    // such as --log-level.
    if (option == nullptr) continue;
    if (option->takes_value && !value) {
      if (++i == args.size()) throw Error(std::string(option->name) + " needs a value");
      value = args[i];
    }
    option->apply(parsed, value.value_or(""));
  }
  Check(parsed);
  if (parsed.tls_asked) parsed.security.tls = parsed.tls;
  return parsed.security;
}

}  // namespace dravel
