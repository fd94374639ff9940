// Compiled by the NameRegistry tests: with DDC_MISSPELT a reference names an item that is not
// registered, which must not compile; without it the same reference, spelt right, must.

#include "ddc/item_names.h"

#ifdef DDC_MISSPELT
constexpr const char* kReference = ddc::names::parOperationCod;
#else
constexpr const char* kReference = ddc::names::parOperationCode;
#endif

int main() { return kReference[0] == 'p' ? 0 : 1; }
