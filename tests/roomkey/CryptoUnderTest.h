#pragma once
// The crypto adapter the shared vector tests run against: OpenSSL in the native binary, Windows
// CNG in the Wine binary. Each test binary links exactly one definition.

#include <memory>

#include "roomkey/Crypto.h"

namespace zorvi {

std::unique_ptr<Crypto> cryptoUnderTest();

}  // namespace zorvi
