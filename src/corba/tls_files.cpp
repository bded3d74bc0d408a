/*
 * Loads PEM certificates and private keys through OpenSSL into owning pointers, and reports files
 * that cannot be opened or parsed as an Error naming the file. OpenSSL's error queue belongs to
 * the thread and outlives a call, so both readers empty it after a failed read; leftovers could be
 * mistaken for the failure of a later TLS operation.
 */
#include "corba/tls_files.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "platform/errors.h"

namespace dravel::corba {

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

FilePtr OpenForReading(const std::string& file, const std::string& what) {
  FilePtr in(std::fopen(file.c_str(), "r"));
  if (!in) throw Error("Cannot read the " + what + " " + file);
  return in;
}

// OpenSSL's reason for the last failure, and its error queue emptied.
std::string OpenSslReason() {
  // Peeked before the clear, which would discard it. An empty queue gives code 0, which has no
  // reason string, hence the fallback text.
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : "no PEM data";
}

std::string PasswordOf(const std::string& password_file) {
  std::ifstream in(password_file);
  if (!in) throw Error("Cannot read the key password file " + password_file);
  std::string password;
  std::getline(in, password);
  // getline strips only the newline, so a file with CRLF line ends would leave a carriage return
  // in the passphrase.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

}  // namespace

std::vector<X509Ptr> ReadCertificates(const std::string& file) {
  FilePtr in = OpenForReading(file, "certificate file");
  std::vector<X509Ptr> certs;
  while (X509* cert = PEM_read_X509(in.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  ERR_clear_error();  // the end of the file reads as an error
  if (certs.empty()) throw Error("The certificate file " + file + " holds no PEM certificate");
  return certs;
}

PkeyPtr ReadPrivateKey(const std::string& file, const std::string& password_file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) throw Error("Cannot read the private key file " + file);
  // Any group or other bit refuses the file: 0640 leaves 0040 under the mask, while 0600 and 0400
  // leave nothing.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw Error("The private key file " + file +
                " has group or world access; its permissions must be u=rw (0600) or less (chmod 600 " + file + ")");
  }
  FilePtr in = OpenForReading(file, "private key file");
  std::string password = password_file.empty() ? std::string() : PasswordOf(password_file);
  // With no password file, a key that asks for one fails instead of prompting.
  PkeyPtr key(PEM_read_PrivateKey(in.get(), nullptr, nullptr, password.data()));
  // Wiped ahead of the check below, so that the throwing path clears the passphrase too.
  OPENSSL_cleanse(password.data(), password.size());
  if (!key) {
    const std::string reason = OpenSslReason();
    throw Error("Cannot read the private key in " + file + ": " + reason +
                (password_file.empty() ? " (a key with a passphrase needs --tls-key-password-file)" : ""));
  }
  return key;
}

}  // namespace dravel::corba
