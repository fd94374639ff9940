/*
 * Builds the access tests as Cond values comparing parOperationCode, and for visibility also
 * PrintActivate, with the codes from access_codes.h. It wraps each test into a class step and a
 * handling step, both built from the same test so the class flag and the write flag change
 * together.
 */
#include "variables/access.h"

#include "ddc/access_codes.h"

namespace ddc::variables {

using namespace ddc::access;

Cond unlock_test() { return eq(names::parOperationCode, kUnlockCodes); }
Cond service_write_test() { return eq(names::parOperationCode, {kUnlockCode2, kUnlockCode3}); }
Cond debug_write_test() { return eq(names::parOperationCode, {kUnlockCode3}); }
// The terms in the order the service parameters look them up.
Cond service_visibility_test() {
  return any_of({eq(names::parOperationCode, {kServiceCode3}), gt0(names::PrintActivate),
                 eq(names::parOperationCode, {kServiceCode2, kServiceCode1, kUnlockCode2, kUnlockCode3})});
}
Cond overspill_lock() { return eq(names::parOperationMode, {1}); }

// Puts the unlock test after every given term, so the host sees its lookup last; with no terms it
// is an all_of holding only the unlock test.
Cond unlocked_and(std::initializer_list<Cond> terms) {
  Cond all = all_of(terms);
  all.terms.push_back(unlock_test());
  return all;
}

Step writable_class(Cond writable, std::vector<std::int32_t> locked) {
  return classes_if(std::move(writable), {kWritableClass}, std::move(locked));
}

Step unlock_class() { return writable_class(unlock_test(), {kReadOnlyClass}); }
Step unlock_handling() { return writable_if(unlock_test()); }
Step service_write_class() { return writable_class(service_write_test(), {kReadOnlyClass, kDiagnosticClass}); }
Step service_write_handling() { return writable_if(service_write_test()); }
Step serial_number_class() { return writable_class(service_write_test(), {kReadOnlyClass}); }
Step debug_value_class() { return writable_class(debug_write_test(), {kReadOnlyClass, kDiagnosticClass}); }
Step debug_handling() { return writable_if(debug_write_test()); }
// Inverse of the unlock rules: parOperationMode at 1 gives class 1 and read only, any other value
// gives class 2 and read-write.
Step operation_code_class() { return classes_if(overspill_lock(), {kReadOnlyClass}, {kWritableClass}); }
Step operation_code_handling() { return read_only_if(overspill_lock()); }
Step service_visible() { return valid_if(service_visibility_test()); }

}  // namespace ddc::variables
