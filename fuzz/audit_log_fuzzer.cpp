// Any bytes as the body of an audit log response: decoded or refused with a CodecError, never read
// past; a body that decodes encodes back to the bytes it holds, and a server's log answers any
// request body without reading past it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/transport/hartip_audit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ddc::transport::hartip;
  const ddc::hart::ByteView body(data, size);
  AuditLog log([] { return std::uint16_t{3}; }, {}, 4);
  for (int n = 0; n < 6; ++n) log.Open({});
  try {
    DecodeAuditLog(log.Answer(body));
  } catch (const ddc::hart::CodecError&) {
    if (size >= kAuditRequestBytes) std::abort();  // every request body it takes it answers readably
  }
  AuditLogPage page;
  try {
    page = DecodeAuditLog(body);
  } catch (const ddc::hart::CodecError&) {
    return 0;
  }
  const auto again = EncodeAuditLog(page);
  if (again.size() > size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
