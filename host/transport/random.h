#pragma once
// Random bytes for secrets (a cookie secret, salts, session tokens, a certificate's serial), all
// from OpenSSL's cryptographic generator.

#include <span>
#include <stdexcept>
#include <string>

namespace ddc::transport {

// Fills `bytes`; false when the generator has none to give (it could not be seeded), with
// OpenSSL's reason in its error queue.
[[nodiscard]] bool RandomFilled(std::span<unsigned char> bytes);

// Fills `bytes`, or throws Error(what).
template <class Error = std::runtime_error>
void FillRandom(std::span<unsigned char> bytes, const std::string& what) {
  if (!RandomFilled(bytes)) throw Error(what);
}

}  // namespace ddc::transport
