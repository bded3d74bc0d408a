// The client's TLS files: from --tls-ca, --tls-cert and --tls-key, else from
// DRAVEL_TLS_CA, DRAVEL_TLS_CERT and DRAVEL_TLS_KEY; no CA, no TLS.
#include "client/client_tls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "client/client_errors.h"
#include "client/client_options.h"

namespace dravel::client {
namespace {

// Sets the variables for its lifetime and unsets them after.
class TlsEnvironment {
 public:
  // A null leaves the variable as it is and does not unset it, so the cases that pass null rely on
  // it being absent from the test's own environment.
  TlsEnvironment(const char* ca, const char* cert, const char* key) {
    Set("DRAVEL_TLS_CA", ca);
    Set("DRAVEL_TLS_CERT", cert);
    Set("DRAVEL_TLS_KEY", key);
  }
  ~TlsEnvironment() {
    for (const char* name : {"DRAVEL_TLS_CA", "DRAVEL_TLS_CERT", "DRAVEL_TLS_KEY"}) unsetenv(name);
  }
  TlsEnvironment(const TlsEnvironment&) = delete;
  TlsEnvironment& operator=(const TlsEnvironment&) = delete;

 private:
  static void Set(const char* name, const char* value) {
    if (value != nullptr) setenv(name, value, 1);
  }
};

TEST(ClientTls, OptionsComeBeforeTheFirstCommand) {
  // Covers both spellings, a value as the next argument and a value after "=". The word
  // "providers" is the command that ends the options.
  const ClientOptions options = ParseClientArgs(
      {"dravel-client", "--tls-ca", "ca.pem", "--tls-cert=me.pem", "--tls-key", "me.key", "providers"});
  EXPECT_EQ(options.tls.ca_file, "ca.pem");
  EXPECT_EQ(options.tls.cert_file, "me.pem");
  EXPECT_EQ(options.tls.key_file, "me.key");
}

TEST(ClientTls, OptionsWinOverTheEnvironment) {
  struct Case {
    const char* what;
    TlsOptions options;
    const char *env_ca, *env_cert, *env_key;
    bool tls;
    std::string ca, cert, key;
  };
  // Each file is looked up separately: in the last row the CA comes from the option, the
  // certificate from its variable, and the key stays empty, which is accepted.
  const Case cases[] = {
      {"nothing given: plain IIOP", {}, nullptr, nullptr, nullptr, false, "", "", ""},
      {"the options", {"a.pem", "c.pem", "c.key"}, nullptr, nullptr, nullptr, true, "a.pem", "c.pem", "c.key"},
      {"the environment", {}, "ea.pem", "ec.pem", "ec.key", true, "ea.pem", "ec.pem", "ec.key"},
      {"an option over its variable", {"a.pem", "", ""}, "ea.pem", "ec.pem", nullptr, true, "a.pem", "ec.pem", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Destroyed at the end of every pass, the continue included, so no row sees the variables of
    // the one before.
    TlsEnvironment env(c.env_ca, c.env_cert, c.env_key);
    const std::optional<corba::TlsFiles> files = ClientTlsFiles(c.options);
    // Must be an ASSERT: it leaves the test before a missing value could be dereferenced below.
    ASSERT_EQ(files.has_value(), c.tls);
    if (!files) continue;
    EXPECT_EQ(files->ca_file, c.ca);
    EXPECT_EQ(files->cert_file, c.cert);
    EXPECT_EQ(files->key_file, c.key);
    EXPECT_TRUE(files->verify_peer);
  }
}

TEST(ClientTls, ACertificateWithoutACaIsAUsageError) {
  EXPECT_THROW(ClientTlsFiles({"", "c.pem", "c.key"}), UsageError);
  // Here the CA is present and the certificate is what is missing: a key alone is refused too.
  EXPECT_THROW(ClientTlsFiles({"a.pem", "", "c.key"}), UsageError);
  // Set only now, so the two checks above run without it. A certificate that comes from the
  // environment needs a CA just as one from the options does.
  TlsEnvironment env(nullptr, "ec.pem", nullptr);
  EXPECT_THROW(ClientTlsFiles({}), UsageError);
}

}  // namespace
}  // namespace dravel::client
