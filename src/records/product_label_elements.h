// The pictograms, hazard and precautionary statements a document prints for
// one product: the product's classification rows and its chosen statements
// put through the one precedence function (clp_precedence.h). Every document
// builder (labels, safety cards) asks here. Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "records/clp_precedence.h"
#include "records/hghs_info.h"

// records: the product's classification rows (H code, pictogram, the
// precautions its class calls for). hCodes and pCodes: the statements stored
// with the product. A stored H or EUH code without a classification row is
// kept as given; a row's precautions are those of the product it calls for;
// a stored P code no row calls for competes with the first hazard's.
TLabelElements ProductLabelElements(const THGHSInfo& records, const std::vector<std::string>& hCodes,
                                    const std::vector<std::string>& pCodes);

// The codes of `codes` that `kept` holds, in the order of `codes`: a stored
// list cut down to what the precedence rules keep.
std::vector<std::string> CodesKept(const std::vector<std::string>& codes, const std::vector<std::string>& kept);
