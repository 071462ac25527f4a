// Components a mixture's EUH208 names.
#include "records/sensitiser_names.h"

#include <algorithm>
#include <vector>

#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "records/dossier_info.h"

namespace {

// Compares by prefix, so a code with anything after the number still counts.
bool IsSensitiserCode(std::string_view code) { return code.starts_with("H317") || code.starts_with("H334"); }

// The lowest concentration from which the component's sensitiser rows call
// for EUH208; a negative value when it has no such row.
double SensitiserFrom(const TItemInfoRecord& item) {
  // Negative stands for "no sensitiser row yet"; take() replaces it with the first threshold and
  // then keeps the lowest.
  double from = -1;
  const auto take = [&from](TSpecificLimit limit, double low) {
    const double at = SensitiserStatementFrom(limit, low);
    from = from < 0 ? at : std::min(from, at);
  };
  if (item.ClassKind == 0 || item.ClassKind == 2) {
    const TDossierInfo& local = item.LocalDossier;
    // ClassKind 2 reads the service dossier outright; ClassKind 0 prefers the local one and falls
    // back when that has no H entries. Other kinds use the annex below.
    const TDossierInfo& d = item.ClassKind == 2 || local.H.empty() ? item.ServiceDossier : local;
    for (std::size_t i = 0; i < d.H.size(); ++i)
      for (const std::string& code : SplitDossierList(d.H[i]))
        if (IsSensitiserCode(code)) {
          // The columns run parallel to H but may be shorter, so both are bounds-checked. Codes
          // sharing one H entry share its limit.
          const bool specific = i < d.Scl.size() && d.Scl[i] && i < d.SclLow.size();
          take(specific ? TSpecificLimit::Given : TSpecificLimit::None, specific ? d.SclLow[i] : 0);
        }
    return from;
  }
  const TAnnexInfo& a = item.Annex;
  for (std::size_t i = 0; i < a.h.size(); ++i)
    if (IsSensitiserCode(a.h[i])) {
      const bool specific = i < a.scl.size() && a.scl[i] && i < a.l_limit.size();
      take(specific ? TSpecificLimit::Given : TSpecificLimit::None, specific ? a.l_limit[i] : 0);
    }
  return from;
}

void AddName(std::vector<std::string>& names, const TItemInfoRecord& item) {
  const std::string name = StrToUTF8(ItemName(item));
  // Compared after conversion, so components with the same name are listed once, at the first
  // one's place.
  if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

double SensitiserStatementFrom(TSpecificLimit limit, double lowerLimit) {
  // A given limit of 0.5 yields 0.05; a limit of 5 yields 0.5, capped at 0.1. No limit, or one not
  // above zero, counts as 1 and yields 0.1.
  return std::min(0.1, (limit == TSpecificLimit::Given && lowerLimit > 0 ? lowerLimit : 1) / 10);
}

std::string SensitiserNames(const TItemInfoRecords& components) {
  std::vector<std::string> reaching, any;
  for (const TItemInfoRecord& item : components) {
    const double from = SensitiserFrom(item);
    if (from < 0) continue;
    AddName(any, item);
    // The upper end of the component's range decides, so a range that only touches the threshold
    // counts.
    if (item.Upper >= from) AddName(reaching, item);
  }
  return JoinTexts(reaching.empty() ? any : reaching, ", ");
}
