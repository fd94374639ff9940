#pragma once
// Which exchange failures abort a method run. A body sets the handling for the rest of its run;
// until it does, a run aborts on every communication error, on no answer and on every non-zero
// response code, and never for the device status. The transmitter forms judge the replies of
// command 48, the transmitter's additional status, in place of the plain ones.

#include <cstdint>

#include "ddc/hart_codes.h"
#include "host/device/link.h"

namespace ddc::refhost {

class ExchangeHandling {
 public:
  // Actions: 0 go on, 1 abort; any other is a HostError.
  void CommErrors(std::uint8_t mask, std::int16_t action) { comm_ = {mask, Aborting(action)}; }
  void DeviceStatus(std::uint8_t mask, std::int16_t action) { status_ = {mask, Aborting(action)}; }
  void ResponseCodes(std::int16_t action) { response_codes_ = Aborting(action); }
  void NoDevice(std::int16_t action) { no_device_ = Aborting(action); }
  void XmtrDeviceStatus(std::uint8_t mask, std::int16_t action) { xmtr_status_ = {mask, Aborting(action)}; }
  void XmtrResponseCodes(std::int16_t action) { xmtr_response_codes_ = Aborting(action); }

  // A request that could not be built or a reply that could not be read always aborts: nothing
  // was exchanged, and going on would pass the old values off as the device's.
  bool Aborts(const Exchanged& exchanged) const;

 private:
  struct Masked {
    std::uint8_t mask;
    bool abort;
    bool Hits(std::uint8_t bits) const { return abort && (bits & mask) != 0; }
  };
  static bool Aborting(std::int16_t action);

  Masked comm_{hart::kAllCommErrors, true};
  Masked status_{hart::kAllStatusBits, false};
  bool response_codes_ = true;
  bool no_device_ = true;
  Masked xmtr_status_{hart::kAllStatusBits, false};
  bool xmtr_response_codes_ = true;
};

}  // namespace ddc::refhost
