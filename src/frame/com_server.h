#pragma once
// The in-process server: the classes a host may create by identity, and the count of the
// component's objects alive, which tells whether the library may be unloaded.

#include <span>

#include "ddc/com.h"

namespace ddc::frame {

// Base of every object the component hands out; counts them from construction to destruction.
class ServedObject {
 public:
  static long AliveCount();

 protected:
  ServedObject() noexcept;
  ServedObject(const ServedObject&) noexcept;
  ServedObject& operator=(const ServedObject&) = default;
  ~ServedObject();
};

struct ServedClass {
  com::GUID clsid;
  const char* name;
  const char* prog_id;
  com::GUID iid;          // the host interface its objects are handed out as
  com::GUID default_iid;  // the class's own default interface, which hands out the same
  void* (*create)();  // a new object, as a pointer to that interface
};

std::span<const ServedClass> ServedClasses();

}  // namespace ddc::frame
