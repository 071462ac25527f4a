// The sensitisers a mixture's EUH208 names ("Contains <name of sensitising
// substance>. …"), read from what the product holds: its components with
// their harmonised or dossier classification. Pure; any thread.
#pragma once

#include <string>

#include "records/item_info.h"

// The concentration (%) from which a sensitiser calls for EUH208: 0.1 % or a
// tenth of its specific limit, whichever is lower.
enum class TSpecificLimit { None, Given };
double SensitiserStatementFrom(TSpecificLimit limit, double lowerLimit);

// The ", "-joined names (as loaded, in the document's language) of the
// components classified Skin Sens. or Resp. Sens. (H317, H334) at or above
// SensitiserStatementFrom, in composition order; when none reaches it, of
// every sensitising component. Empty when no component is a sensitiser.
std::string SensitiserNames(const TItemInfoRecords& components);
