// The substance dossier document: a substance with its harmonised
// classification, the service's and the customer's dossier data (classes,
// pictograms, DNEL/PNEC, acute toxicity, state, pH, colour) and the
// representative study of each endpoint, as one editable JSON record for the
// substance report; plus the study choice, the merge of the customer's
// values and the substance marks. Main thread.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/annex_info.h"
#include "records/dossier_info.h"

class QObject;
class TAllData;
class TJSONData;
class TSQLTolvaTableDB;

// Rows (from 1) of at most limit studies of the acute-toxicity rows
// (columns 5 level, 6 year, 9 route, 10 kind), narrowed to the best ones;
// with a route filter only rows whose route contains it. currentYear: the
// year the age of a study is measured from.
std::vector<int> SelectStudies(int limit, const TSQLTolvaTableDB& rows, std::string_view routeFilter,
                               int currentYear);
// The best study of an endpoint (a study kind's number) as a JSON array of
// texts whose last element is the endpoint number; empty when none.
std::string BestStudyRow(TAllData& registry, const TDossierInfo& dossier, int endpoint, std::string_view routeFilter,
                         const std::string& language);
// Puts value into document[name] when the member still holds the default (an
// array: when empty, or when the value has an element other than the default).
void MergeDossierValue(const boost::json::value& value, std::string_view name, const boost::json::value& fallback,
                       boost::json::object& document);

struct TSubstanceMarks {
  std::string Marks = "{}";  // JSON array of the marks, "{}" when none
  std::string Url;           // the dossier address
};
// Adds the "d" marks of the substances matching any given identifier; the
// first row's "url" when the address is still empty.
void CollectSubstanceMarks(TAllData& registry, const std::string& ec, const std::string& cas,
                           const std::string& index, const std::string& regNo, TSubstanceMarks& marks);

// The document of substance id. annex, service and customer may be null.
std::unique_ptr<TJSONData> BuildDossierJSON(QObject* owner, TAllData& registry, const std::string& language,
                                            const TAnnexInfo* annex, const TDossierInfo* service,
                                            const TDossierInfo* customer, std::int64_t id);
