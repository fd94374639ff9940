/*
 * Calls the component's own register or unregister entry point, turns any result other than S_OK
 * into an exception carrying the code, and reports success on out.
 */
#include "register.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "ddc/com.h"

namespace ddc::tool {

void RunRegistration(bool add, std::ostream& out) {
  const com::HRESULT result = add ? DllRegisterServer() : DllUnregisterServer();
  if (result != com::S_OK) {
    char code[16];
    // The code is printed as eight hex digits, e.g. -1 prints as 0xFFFFFFFF. The 16 bytes hold
    // those 10 characters and the terminator.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    throw std::runtime_error(std::string(add ? "registration" : "unregistration") + " failed (" + code +
                             "): the registry folder could not be written");
  }
  out << (add ? "registered" : "unregistered") << " the component's classes DDDataModel and KernelInformation\n";
}

}  // namespace ddc::tool
