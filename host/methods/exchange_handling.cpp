/*
 * Decides from an exchange's outcome whether a run aborts, using the handling that run has set.
 */
#include "host/methods/exchange_handling.h"

#include "ddc/hart_codes.h"

namespace ddc::refhost {

// Action codes other than go-on and abort are refused with a HostError rather than read as either.
bool ExchangeHandling::Aborting(std::int16_t action) {
  if (action != host::kHandlingGoOn && action != host::kHandlingAbort)
    throw host::HostError("unknown exchange-failure action " + std::to_string(action));
  return action == host::kHandlingAbort;
}

bool ExchangeHandling::Aborts(const Exchanged& exchanged) const {
  using Result = Exchanged::Result;
  switch (exchanged.result) {
    case Result::kFailed: return true;
    case Result::kNoAnswer: return no_device_;
    case Result::kCommError: return comm_.Hits(exchanged.comm_status);
    case Result::kAnswered: break;
  }
  // Replies to the additional-status command are judged by the transmitter flags and mask; a
  // response code counts only when non-zero.
  const bool xmtr = exchanged.command->Number() == hart::kReadAdditionalStatus;
  const bool by_code = exchanged.response_code != 0 && (xmtr ? xmtr_response_codes_ : response_codes_);
  return by_code || (xmtr ? xmtr_status_ : status_).Hits(exchanged.device_status);
}

}  // namespace ddc::refhost
