// `mirel-server report`: the stored counters by date as a table, then the catalogue taps,
// feedback and players. Relies on the Store only.
#pragma once

#include <ostream>

#include "server/store.h"

namespace mirel::server {

void printReport(Store& store, std::ostream& out);

}  // namespace mirel::server
