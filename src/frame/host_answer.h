#pragma once
// Objects the component asks the host for. A host that answers nothing where an object is
// needed fails the call like any other failing host call: with a HostError that names what was
// asked for, never with a null dereference.

#include <memory>
#include <string>

#include "ddc/host/item.h"

namespace ddc {

// The answer itself, held by the caller for as long as it uses it.
template <class T>
std::shared_ptr<T> Required(std::shared_ptr<T> answer, const std::string& what) {
  if (!answer) throw host::HostError("the host answered nothing for " + what);
  return answer;
}

}  // namespace ddc
