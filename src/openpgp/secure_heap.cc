// OpenSSL's secure heap for secret key material. The key builders allocate
// secret BIGNUMs with BN_secure_new, and OpenSSL's providers keep imported
// private keys in secure memory when their parameters came from there, so
// once this heap exists the secret parts of every loaded key live in
// locked pages that are cleared when freed.
#include <openssl/crypto.h>

#include "base/format.h"
#include "openpgp/openpgp.h"

namespace tessaly::openpgp {

Error initSecureHeap(std::size_t bytes) {
  if (CRYPTO_secure_malloc_initialized()) return Error();
  int rc = CRYPTO_secure_malloc_init(bytes, 32);
  if (rc == 0) return Error(format("secure heap of %d bytes: cannot be set up", bytes));
  if (rc == 2) return Error(format("secure heap of %d bytes: memory could not be locked", bytes));
  return Error();
}

std::size_t secureHeapUsed() {
  return CRYPTO_secure_malloc_initialized() ? CRYPTO_secure_used() : 0;
}

}  // namespace tessaly::openpgp
