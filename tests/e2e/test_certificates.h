// Real certificates for the TLS tests, made with openssl when a test starts:
// scripts/make-test-certs.sh's CA, server and client certificates, and the
// faulty ones the refusals need.
#pragma once

#include <string>

#include "temp_dir.h"

namespace dravel::e2e {

class TestCertificates {
 public:
  // Makes every file below. Throws std::runtime_error with openssl's output
  // when a step fails (openssl or faketime missing among the causes).
  TestCertificates();

  // ca.pem, server.pem + server.key, client.pem + client.key (the script's);
  // other/ca.pem, other/client.pem + other/client.key: another CA and a
  // client certificate it signed;
  // expired.pem + expired.key: a server certificate of ca.pem whose time has
  // passed; locked.key: server.key under the passphrase in locked.pass.
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  test_support::TempDir dir_{"dravel-certs"};
};

}  // namespace dravel::e2e
