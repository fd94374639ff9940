#pragma once
// What a new simulated transmitter holds: a radar level transmitter on a tank 10 m deep,
// calibrated empty at 10 m with an 8 m span, measuring 4 m to the surface (level 6 m, 75 %).

#include <string>
#include <vector>

#include "ddc/host/value.h"
#include "host/reference_host.h"

namespace ddc::sim {

struct Default {
  std::string name;
  host::DDValue value;
};

// Every parameter the simulated transmitter starts with, including a linear 32-point table
// (level evenly up to the span, volume up to 100 %) for the points the description's table
// arrays name.
std::vector<Default> RadarTransmitterDefaults(refhost::ReferenceHost& description);

}  // namespace ddc::sim
