#pragma once
// The one engine that turns a variable definition into host calls.

#include <memory>
#include <string_view>

#include "ddc/host/relation.h"
#include "ddc/host/variable.h"
#include "frame/build_context.h"
#include "variables/definition.h"

namespace ddc::variables {

// The attribute builder: every step in declared order.
void BuildAttributes(const BuildContext& ctx, const Definition& def, host::DDVariable& obj);
// The validity builder: only the validity step, if the variable declares one.
void BuildValidity(const BuildContext& ctx, const Definition& def, host::DDVariable& obj);

// Evaluates a condition against the host's current values, one lookup per term.
bool Evaluate(const BuildContext& ctx, const Cond& cond);
// The host's current value of a variable, looked up by name like every read of the description.
host::DDValue CurrentValue(const BuildContext& ctx, std::string_view name);
// The array view of an item array, looked up by name.
std::shared_ptr<host::DDItemArray> ArrayView(const BuildContext& ctx, std::string_view name);

}  // namespace ddc::variables
