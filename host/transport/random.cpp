/*
 * Fills a buffer from OpenSSL's generator; sizes beyond int's range are refused rather than
 * truncated.
 */
#include "host/transport/random.h"

#include <openssl/rand.h>

#include <climits>

namespace ddc::transport {

bool RandomFilled(std::span<unsigned char> bytes) {
  return bytes.size() <= INT_MAX && RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

}  // namespace ddc::transport
