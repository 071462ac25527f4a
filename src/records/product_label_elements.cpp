// A product's printed label elements through the precedence rules.
#include "records/product_label_elements.h"

#include <algorithm>

namespace {

bool ElementIn(const std::vector<std::string>& list, const std::string& code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

TLabelElements ProductLabelElements(const THGHSInfo& records, const std::vector<std::string>& hCodes,
                                    const std::vector<std::string>& pCodes) {
  // Example: a row H225 calling for P210 and P233, with P210 and P501 stored, gets P210 alone;
  // P501 stays unclaimed and is added to the first row further down.
  std::vector<TLabelHazard> rows;
  std::vector<std::string> claimed;
  for (const THGHSInfoRecord& record : records) {
    if (record.h.empty()) continue;
    TLabelHazard row{record.h, record.ghstyp, {}};
    for (const std::string& p : record.pdur)
      if (ElementIn(pCodes, p)) {
        row.precautions.push_back(p);
        claimed.push_back(p);
      }
    rows.push_back(std::move(row));
  }
  // The test runs against the growing rows, so a code stored twice is added once.
  for (const std::string& h : hCodes)
    if (std::none_of(rows.begin(), rows.end(), [&](const TLabelHazard& r) { return r.code == h; }))
      rows.push_back({h, {}, {}});
  // Must come before rows.front(), which needs at least one row. With no hazards the stored
  // precautions pass through without the precedence rules.
  if (rows.empty()) return {{}, {}, pCodes, {}};
  for (const std::string& p : pCodes)
    if (!ElementIn(claimed, p)) rows.front().precautions.push_back(p);
  return ApplyLabelPrecedence(rows);
}

// Repeats in `codes` survive; repeats in `kept` have no effect.
std::vector<std::string> CodesKept(const std::vector<std::string>& codes, const std::vector<std::string>& kept) {
  std::vector<std::string> out;
  for (const std::string& code : codes)
    if (ElementIn(kept, code)) out.push_back(code);
  return out;
}
