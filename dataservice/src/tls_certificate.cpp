// Certificate generation with OpenSSL 3.
#include "tls_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "foundation/tolva_exception.h"

namespace fs = std::filesystem;

namespace {
// Returns the paths of a PEM certificate and its key, making both anew when either is missing. A
// fresh P-256 key is placed in a certificate for localhost that names itself as issuer and is
// signed with that same key, then the key file is written before the certificate. Checked steps
// that fail throw through one helper, while smart pointers free the OpenSSL objects and close the
// files.
[[noreturn]] void Fail(const char* what) {
  throw ETolvaException(TError::Err_init, {"TLS certificate", what});
}

struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Subject and issuer are the same certificate, because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, void (*)(X509_EXTENSION*)> ext(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, value), X509_EXTENSION_free);
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) Fail("extension");
}
}  // namespace

TTlsFiles EnsureTlsCertificate(const fs::path& folder) {
  TTlsFiles files{folder / "cert.pem", folder / "key.pem"};
  if (fs::exists(files.certificate) && fs::exists(files.privateKey)) return files;
  fs::create_directories(folder);

  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) Fail("key");
  std::unique_ptr<X509, void (*)(X509*)> cert(X509_new(), X509_free);
  if (!cert) Fail("certificate");
  // X.509 versions count from zero: 2 means version 3, the first that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr)));
  // Starting an hour back keeps clients with a slightly slow clock from refusing a new
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // Clients compare the host with these entries, and an address needs its own IP entry.
  AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  // The signature covers every field set above, so further changes to the certificate belong
  // before it.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) Fail("signature");

  {
    std::unique_ptr<FILE, FileClose> out(std::fopen(files.privateKey.c_str(), "wb"));
    if (!out) Fail("key file");
    fs::permissions(files.privateKey, fs::perms::owner_read | fs::perms::owner_write);
    if (PEM_write_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
      Fail("key file");
  }
  std::unique_ptr<FILE, FileClose> out(std::fopen(files.certificate.c_str(), "wb"));
  if (!out || PEM_write_X509(out.get(), cert.get()) != 1) Fail("certificate file");
  return files;
}
