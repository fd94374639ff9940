#pragma once
// The whole host item model.

#include "ddc/host/command.h"
#include "ddc/host/item.h"
#include "ddc/host/menu.h"
#include "ddc/host/relation.h"
#include "ddc/host/services.h"
#include "ddc/host/value.h"
#include "ddc/host/variable.h"
