#pragma once
// One symbol per collection member name, made from member_names.def, beside the item names of
// item_names.h: a misspelt member in a collection, a command's dynamic member, a menu's member
// entry or the host's table editor does not compile.

namespace ddc::members {

#define DDC_MEMBER(name) inline constexpr char name[] = #name;
#include "ddc/member_names.def"

}  // namespace ddc::members
