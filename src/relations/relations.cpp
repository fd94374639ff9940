#include "relations/relations.h"

namespace ddc::relations {

const std::vector<RelationEntry>& RelationCatalogue() {
  static const std::vector<RelationEntry> entries = {
      {"parCustomerUnit_relation", host::kUnitRelationKind},
      {"parDistanceUnit_relation", host::kUnitRelationKind},
      {"parOperationMode_refresh", host::kRefreshRelationKind},
      {"parLevelUllageMode_refresh", host::kRefreshRelationKind},
      {"parLinearisation_refresh", host::kRefreshRelationKind},
      {"parClearLastError_refresh", host::kRefreshRelationKind},
      {"parReset_refresh", host::kRefreshRelationKind},
      {"parTableNumber_refresh", host::kRefreshRelationKind},
      {"parDaaRdWrValue_refresh", host::kRefreshRelationKind},
      {"parCheckDistance_refresh", host::kRefreshRelationKind},
      {"parSimulation_refresh", host::kRefreshRelationKind},
      {"parFreeDipTablePoints_refresh", host::kRefreshRelationKind},
      {"parStartMappingRecord_refresh", host::kRefreshRelationKind},
      {"parCustTankMap_refresh", host::kRefreshRelationKind},
      {"parCustomerUnit_refresh", host::kRefreshRelationKind},
      {"parDistanceUnit_refresh", host::kRefreshRelationKind},
  };
  return entries;
}

}  // namespace ddc::relations
