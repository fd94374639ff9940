#pragma once
// Objects the component asks the host for. A host that answers nothing where an object is
// needed fails the call like any other failing host call: with a HostError that names what was
// asked for, never with a null dereference.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "ddc/host/item.h"

namespace ddc {

[[noreturn]] inline void AnsweredNothing(std::initializer_list<std::string_view> what) {
  std::string message = "the host answered nothing for ";
  for (const auto part : what) message += part;
  throw host::HostError(message);
}

// The answer itself, held by the caller for as long as it uses it. The parts naming what was
// asked for are joined only when the answer is nothing, so that asking costs no text.
template <class T, class... Parts>
std::shared_ptr<T> Required(std::shared_ptr<T> answer, const Parts&... what) {
  if (!answer) AnsweredNothing({std::string_view(what)...});
  return answer;
}

}  // namespace ddc
