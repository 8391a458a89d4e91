/*
 * Hands the shared crypto tests a fresh CngCrypto as the Crypto they exercise.
 */
#include "roomkey/win32/CngCrypto.h"
#include "tests/roomkey/CryptoUnderTest.h"

namespace zorvi {

std::unique_ptr<Crypto> cryptoUnderTest() { return std::make_unique<CngCrypto>(); }

}  // namespace zorvi
