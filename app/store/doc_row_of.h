// A draft's row from the thirteen columns every statement that yields drafts selects
// (store/sql.h), for the store and for readers on connections of their own.
#pragma once

#include "store/rows.h"
#include "store/statement.h"

namespace tvn {

DocRow docRowOf(const Row& row);

}  // namespace tvn
