#pragma once
// The builders that put a relation, array or collection definition into the host's object.
// None of them reads a current value: the lists are fixed.

#include "ddc/host/relation.h"
#include "relations/arrays.h"
#include "relations/collections.h"
#include "relations/relations.h"

namespace ddc::relations {

void Build(const RefreshRelation& def, host::DDRefreshRelation& obj);
void Build(const UnitRelation& def, host::DDUnitRelation& obj);
void Build(const ArrayDefinition& def, host::DDItemArray& obj);
void Build(const CollectionDefinition& def, host::DDCollection& obj);

}  // namespace ddc::relations
