/*
 * Builds the HTML summary and the pictogram list for a product from its stored class identifiers
 * and H codes. The identifiers are first expanded into a hazard list, and the table rows, the
 * signal word and the pictograms all come from that list. The stored H codes decide which
 * statements are shown and supply the EUH line. Without classes both results stay empty.
 */
#include "records/classification_overview.h"

#include <algorithm>

#include "foundation/text_editing.h"
#include "records/hghs_info.h"
#include "records/product_label_elements.h"

namespace {
constexpr std::uint8_t kOverviewNoClassCell = 16;  // the class's statements stand without the class text
constexpr std::size_t kOverviewPictograms = 6;
}  // namespace

TClassificationOverview BuildClassificationOverview(TAllData& registry, const std::string& classValue,
                                                    const std::vector<std::string>& hCodes,
                                                    const std::string& language) {
  TClassificationOverview out;
  const std::string trimmed = TrimUTF8(classValue);
  if (trimmed.empty() || trimmed == "[]") return out;
  THGHSInfo list;
  LoadHGHSInfo(registry, list, trimmed, language, THazardTexts::Load);
  std::vector<std::string> rows;
  for (const std::int32_t classID : HGHSClassIDs(registry, list, hfPresent)) {
    std::string classText = HGHSClassText(registry, list, classID, TClassName::Short);
    std::string statements;
    for (const auto& r : list) {
      if (r.ClassID != classID) continue;
      // A statement is shown when the product stores its code. Combined entries pass without that
      // test.
      const bool listed = std::find(hCodes.begin(), hCodes.end(), r.h) != hCodes.end();
      if (!listed && !(r.Flags & hfCombined)) continue;
      // An hfExtra entry adds no code to the cell, but its flags still count on the next line,
      // where one flagged entry blanks the name of the whole class.
      if (!(r.Flags & hfExtra) && statements.find(r.h) == std::string::npos) AddSeparated(statements, r.h, ", ");
      if (r.Flags & kOverviewNoClassCell) classText = " ";
    }
    // A class whose statements were all passed over still gets its row, with an empty right cell.
    rows.push_back(R"(<tr style="font-size:14px;font-weight: bold;"><td class ="t70">)" + classText +
                   R"(</td><td class ="t30">)" + statements + "</td></tr>");
  }
  if (rows.empty()) return out;
  std::vector<std::string> parts = {
      R"(<!DOCTYPE html><html><head> <meta charset="UTF-8"><style>)"
      ".t70{width:63%;vertical-align:top}.t30{width:37%;vertical-align:top}.pclass{font-size:14px;font-weight: bold;}"
      R"(</style></head><body style="font-family:calibri;">)",
      R"(<table cellspacing="0" cellpadding="0" border="0" style="width:100%;">)"};
  if (const std::string signal = HGHSSignalWord(list); !signal.empty())
    parts.push_back(R"(<tr style="font-size:20px;font-weight: bold;"><td class ="t70">)" + signal +
                    R"(</td><td class ="t30"></td></tr>)");
  parts.insert(parts.end(), rows.begin(), rows.end());
  parts.push_back("</table>");
  std::string euh;
  // These codes come from the stored list and not from the class rows, so an EUH code that belongs
  // to no class still appears.
  for (const auto& h : hCodes)
    if (h.find("EUH") != std::string::npos) AddSeparated(euh, h, ",");
  if (!euh.empty()) parts.push_back(R"(<p class="pclass">)" + euh + "</p>");
  parts.push_back("</body></html>");
  for (const auto& p : parts) AddSeparated(out.html, p, "\r\n");
  // The pictograms the label shows: the skull takes the exclamation mark, as on every document.
  out.pictograms = CodesKept(HGHSPictograms(registry, list), ProductLabelElements(list, hCodes, {}).pictograms);
  // Cuts from the end, so of eight pictograms the first six in display order stay.
  if (out.pictograms.size() > kOverviewPictograms) out.pictograms.resize(kOverviewPictograms);
  return out;
}
