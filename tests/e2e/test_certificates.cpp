/*
 * Fills a temporary directory with keys and certificates by running external programs one after
 * another. The two script runs come first, because the expired certificate is signed with ca.key
 * and locked.key is made from server.key. A program that exits with a nonzero code ends the
 * construction with an exception.
 */
#include "test_certificates.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "child_process.h"

namespace dravel::e2e {

namespace {

void Step(const std::vector<std::string>& argv) {
  const test_support::RunResult result = test_support::Run(argv);
  if (result.exit_code != 0) {
    throw std::runtime_error(argv[0] + " failed (exit code " + std::to_string(result.exit_code) + "): " + result.out);
  }
}

// Replaces the whole mode with 0600 rather than adding bits, so group and world access goes.
void OwnerOnly(const std::string& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

TestCertificates::TestCertificates() {
  Step({MAKE_TEST_CERTS, dir_.path().string(), "localhost"});
  Step({MAKE_TEST_CERTS, File("other"), "localhost"});

  // Issued in 2020 for one day by the right CA: only its dates are wrong.
  Step({OPENSSL_PROGRAM, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", File("expired.key"), "-out",
        File("expired.csr"), "-subj", "/CN=localhost"});
  Step({FAKETIME_PROGRAM, "2020-01-01 00:00:00", OPENSSL_PROGRAM, "x509", "-req", "-in", File("expired.csr"), "-CA",
        File("ca.pem"), "-CAkey", File("ca.key"), "-CAcreateserial", "-days", "1", "-out", File("expired.pem")});
  OwnerOnly(File("expired.key"));

  // The temporary stream closes at the end of this statement, so the passphrase is in the file
  // before openssl reads it.
  std::ofstream(File("locked.pass")) << "correct horse battery staple\n";
  Step({OPENSSL_PROGRAM, "pkey", "-in", File("server.key"), "-aes256", "-passout",
        "file:" + File("locked.pass"), "-out", File("locked.key")});
  OwnerOnly(File("locked.key"));
  OwnerOnly(File("locked.pass"));
}

}  // namespace dravel::e2e
