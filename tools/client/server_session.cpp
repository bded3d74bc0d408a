#include "client/server_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "corba/iiop_address.h"
#include "client/client_tls.h"

namespace dravel::client {

namespace {

constexpr const char* kDefaultServer = "corbaloc::1.2@127.0.0.1:5905/DravelFactory";

// The client's ORB options: what every client of this server needs, and a
// bound on connecting, so that a host that drops packets is reported as
// unreachable within seconds instead of the system's minutes.
std::vector<std::string> ClientOrbArgs(const std::vector<std::string>& given, bool tls) {
  std::vector<corba::OrbDefault> defaults = corba::ClientOrbDefaults();
  defaults.push_back({{"clientConnectTimeOutPeriod"}, "clientConnectTimeOutPeriod", "10000"});
  // A client that asked for TLS never falls back to plain TCP, where an
  // attacker could read and change everything; one that did not never tries
  // TLS, which it could not verify.
  defaults.push_back({{"clientTransportRule"}, "clientTransportRule", tls ? "* ssl" : "* unix,tcp"});
  return corba::WithOrbDefaults(given, defaults);
}

bool IsReferenceText(const std::string& text) {
  for (const char* scheme : {"IOR:", "corbaloc:", "corbaname:", "file:"}) {
    if (text.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// "HOST:PORT" of the reference's first IIOP profile ("[HOST]:PORT" for
// IPv6); empty when it has none.
std::string HostPort(CORBA::Object_ptr reference) {
  const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(reference);
  if (!address) return "";
  const bool ipv6 = address->host.find(':') != std::string::npos;
  return (ipv6 ? "[" + address->host + "]" : address->host) + ":" + std::to_string(address->port);
}

// A damaged IOR text makes omniORB throw MARSHAL, as a damaged reply would:
// reported as the bad reference it is.
CORBA::Object_ptr ReadReference(CORBA::ORB_ptr orb, const std::string& address) {
  try {
    return orb->string_to_object(address.c_str());
  } catch (const CORBA::MARSHAL& failure) {
    throw CORBA::BAD_PARAM(failure.minor(), CORBA::COMPLETED_NO);
  }
}

}  // namespace

ServerAddress ResolveServer(const std::optional<std::string>& server) {
  std::string given;
  if (server) {
    given = *server;
  } else if (const char* env = std::getenv("DRAVEL_SERVER"); env != nullptr && *env != '\0') {
    given = env;
  } else {
    return {kDefaultServer, ""};
  }
  if (IsReferenceText(given)) return {given, ""};
  std::error_code error;
  if (std::filesystem::is_directory(given, error)) {
    throw std::runtime_error("cannot read the IOR file " + given + ": it is a directory (name the Dravel5.ior in it)");
  }
  std::ifstream in(given, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the IOR file " + given + ": " + std::strerror(errno));
  std::string text = Trimmed(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  if (in.bad()) throw std::runtime_error("cannot read the IOR file " + given);
  if (!IsReferenceText(text)) {
    throw std::runtime_error("the file " + given + " holds no IOR (nor a corbaloc: or corbaname: address)");
  }
  return {std::move(text), given};
}

bool IsUnreachable(const CORBA::Exception& failure) {
  return CORBA::TRANSIENT::_downcast(&failure) != nullptr || CORBA::COMM_FAILURE::_downcast(&failure) != nullptr ||
         CORBA::OBJECT_NOT_EXIST::_downcast(&failure) != nullptr || CORBA::INV_OBJREF::_downcast(&failure) != nullptr ||
         CORBA::TIMEOUT::_downcast(&failure) != nullptr || CORBA::NO_RESPONSE::_downcast(&failure) != nullptr;
}

std::string Describe(const CORBA::Exception& failure) {
  std::string text = failure._name();
  if (const auto* system = CORBA::SystemException::_downcast(&failure)) {
    char minor[32];
    std::snprintf(minor, sizeof(minor), "0x%lx", static_cast<unsigned long>(system->minor()));
    const char* completed = system->completed() == CORBA::COMPLETED_YES  ? "yes"
                            : system->completed() == CORBA::COMPLETED_NO ? "no"
                                                                          : "maybe";
    text += std::string(" (minor ") + minor + ", completed " + completed + ")";
  }
  return text;
}

ServerSession::ServerSession(const std::vector<std::string>& orb_args, const std::string& address,
                             const std::string& instance, const std::optional<corba::TlsFiles>& tls,
                             std::string* endpoint)
    : args_(ClientOrbArgs(orb_args, tls.has_value())) {
  corba::InstallTlsContext(tls.value_or(corba::TlsFiles{}));
  orb_ = CORBA::ORB_init(args_.argc(), args_.argv());
  try {
    if (!tls && address.starts_with("corbaloc:ssliop:")) {
      throw TlsRefused("a corbaloc:ssliop: address is reached over TLS: give the CA that signed the server's "
                       "certificate with --tls-ca FILE (or DRAVEL_TLS_CA)");
    }
    CORBA::Object_var reference = ReadReference(orb_, address);
    if (endpoint != nullptr) *endpoint = HostPort(reference);
    // Unchecked: the first call on it shows soon enough whether it is a factory.
    Dravel5::DravelFactory_var factory = Dravel5::DravelFactory::_unchecked_narrow(reference);
    if (CORBA::is_nil(factory)) throw CORBA::INV_OBJREF(0, CORBA::COMPLETED_NO);
    try {
      object_ = factory->CreateInstance(instance.c_str());
    } catch (const CORBA::Exception& failure) {
      if (!IsUnreachable(failure)) throw;
      if (std::optional<std::string> cause = TlsCause(reference, tls)) throw TlsRefused(*cause);
      throw;
    }
  } catch (...) {
    orb_->destroy();
    throw;
  }
}

ServerSession::~ServerSession() {
  object_ = Dravel5::IDravel::_nil();
  try {
    orb_->destroy();
  } catch (const CORBA::Exception&) {
    // Leaving anyway.
  }
}

}  // namespace dravel::client
