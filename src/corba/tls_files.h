// Certificates and keys read from PEM files, with the checks an operator needs
// named in the message: a key that others may read is refused (as PostgreSQL
// refuses its server key), a passphrase comes from a file, never from the
// command line.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace dravel::corba {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Every certificate of a PEM file, in order. Throws Error when the file
// cannot be read or holds none.
std::vector<X509Ptr> ReadCertificates(const std::string& file);

// The private key of a PEM file. Throws Error when group or others have any
// access to the file, when it cannot be read, or when the passphrase (the
// first line of `password_file`; "" for none) does not open it.
PkeyPtr ReadPrivateKey(const std::string& file, const std::string& password_file);

}  // namespace dravel::corba
