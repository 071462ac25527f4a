// The register behind safety cards and ADR forms: card rows, company, hazard
// data and composition of a data file's products, transport data from the
// data service. Everything a call needs is passed in (company, data-file
// table, options), so web API request threads can use it like the windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reporting/adr_form.h"
#include "reporting/safety_card.h"
#include "store/load_data.h"

class QObject;
class TAllData;
class TServiceClient;

namespace reporting {

struct TSafetyCardSourceOptions {
  LoadData fileTable = ldNone;  // the data file's product table
  std::int64_t companyId = 0;   // whose address, telephones and logo the card shows
  bool itemsWeight = true;      // composition with concentrations
};

TSafetyCardSource MakeSafetyCardSource(TServiceClient& client, const QObject* owner,
                                       const TSafetyCardSourceOptions& options);

// The transport objects of the identifiers ("12,15") in a language, each as
// its own text; none when there are none or the call fails.
std::vector<std::string> ADRDataForIDs(TServiceClient& client, const QObject* owner, const std::string& language,
                                       const std::string& ids);
// The transport objects of one product of the data file.
std::vector<std::string> ItemADRData(TServiceClient& client, const QObject* owner, const std::string& language,
                                     LoadData fileTable, std::int64_t productId);
// What the ADR form reads of a product row; name: the row's caption. The
// physical state comes as its name in the language (empty: the data language).
TADRProductRow ReadADRProductRow(TAllData& registry, LoadData fileTable, std::int64_t productId,
                                 const std::string& name, const std::string& language = {});

}  // namespace reporting
