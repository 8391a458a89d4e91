/*
 * Supplies the OpenSSL-backed Crypto that the shared crypto tests run against.
 */
#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/CryptoUnderTest.h"

namespace zorvi {

std::unique_ptr<Crypto> cryptoUnderTest() { return std::make_unique<OpenSslCrypto>(); }

}  // namespace zorvi
