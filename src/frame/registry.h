#pragma once
// The registration record that lets a host find the component's classes by identity or name.

#include "ddc/com.h"

namespace ddc::frame {

// S_OK, or SELFREG_E_CLASS with nothing changed.
com::HRESULT WriteRegistration();
// S_OK also when there was no record; SELFREG_E_CLASS when it could not be removed.
com::HRESULT RemoveRegistration();

}  // namespace ddc::frame
