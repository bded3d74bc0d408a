#include "corba/tls_context.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/sslContext.h>

#include <memory>

#include "corba/tls_material.h"

namespace dravel::corba {

namespace {

// omniORB builds its OpenSSL context through these overrides.
class FileTlsContext : public sslContext {
 public:
  explicit FileTlsContext(const TlsFiles& files) : material_(files) {}

 protected:
  void set_supported_versions() override { material_.ApplyVersions(get_SSL_CTX()); }
  void set_CA() override { material_.ApplyAuthorities(get_SSL_CTX()); }
  void set_certificate() override { material_.ApplyCertificate(get_SSL_CTX()); }
  void set_privatekey() override { material_.ApplyKey(get_SSL_CTX()); }
  int set_verify_mode() override { return material_.VerifyMode(); }

 private:
  const TlsMaterial material_;
};

}  // namespace

void InstallTlsContext(const TlsFiles& files) {
  auto context = std::make_unique<FileTlsContext>(files);
  sslContext::verify_callback = RecordingVerifyCallback;
  sslContext::info_callback = RecordingInfoCallback;
  // omniORB's SSL transport owns the context from here: it deletes it (and
  // clears the pointer) when the ORB is destroyed. One not taken up by an
  // ORB yet is replaced.
  delete sslContext::singleton;
  sslContext::singleton = context.release();
}

}  // namespace dravel::corba
