// The orders a new row of a customer's "files" table carries: a data file of
// its own (tables named by "filename", given "t" + the row's ID when it has
// none), started empty, as a copy of another file ("cf", "cs", "cr": the
// file, its customer, 1 to leave the workplace amounts out) or merged from
// several ("m": their "filename"s, "mr" 1 to delete them afterwards). The
// orders leave the stored row. Runs inside the caller's write transaction.
#pragma once

#include "service_call.h"

// Carries out the orders of the just written files row; throws TRefusal
// (nothing is kept: the caller's transaction rolls back) for a source that
// is not a file of the caller's customer, or a merge of fewer than two files.
TServiceRow ApplyDataFileOrders(const TServiceCall& call, const std::string& schema, TServiceRow row);
