#pragma once
// What method runs show their user while they go: texts such as a response code's, and the
// values they make current in the host. The tool prints them, a web page streams them; this base
// shows nothing.

#include <string>

#include "ddc/host/value.h"

namespace ddc::refhost {

class RunDisplay {
 public:
  virtual ~RunDisplay() = default;
  // A text for the user; the description's own texts come whole, in all their languages.
  virtual void Show(const std::string& /*text*/) {}
  // A value a run has just made current in the host.
  virtual void Saved(const std::string& /*variable*/, const host::DDValue& /*value*/) {}
};

}  // namespace ddc::refhost
