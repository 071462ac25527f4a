// The substance amount document's captions and header.
#include "reporting/amount_layout.h"

#include "reporting/preview.h"
#include "reporting/report_rows.h"
#include "store/all_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"

namespace reporting {

namespace {

// Tries the tables in the given order and takes the first caption found; the field name is the
// last resort, so a heading isn't left blank.
std::string AmountCaptionIn(TAllData& registry, const std::vector<const char*>& tables, const std::string& field,
                            const std::string& language) {
  for (const char* table : tables) {
    const std::string caption = GetColumnCaption(registry.LoadColumns(table, language), field);
    if (!caption.empty()) return caption;
  }
  return field;
}

// Removes each occurrence, searching from the start again after every cut, then the blanks left at
// the end. The part must not be empty: an empty text is found at position 0 each time and the loop
// would not end.
std::string AmountWithoutText(std::string text, const std::string& part) {
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string AmountJoined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

// The captions, widths, alignments and number formats set below follow this order, so a column has
// to be moved in all of them together.
std::vector<std::string> AmountRowColumns(bool substanceMode) {
  if (substanceMode) return {"prod_id", "nazev_prod", "value", "hmp", "hm"};
  return {"index", "ein", "cas", "text", "value"};
}

std::vector<std::string> AmountColumnCaptions(TAllData& registry, bool substanceMode, const std::string& language) {
  // BuildAmountData turns every consumption into a mass, so the caption's unit is replaced: "Use
  // (kg/l)" becomes "Use (kg)".
  const std::string mass =
      AmountWithoutText(AmountCaptionIn(registry, {"table", "aoui"}, "rsp", language), "(kg/l)") + " (kg)";
  if (substanceMode) {
    const auto texts = registry.SelectTranslation({"edt_hm"}, 0, language);
    std::string share = texts ? texts->LookupUTF8("edt_hm", "n", "t") : std::string();
    // One text serves two columns: its percent sign is removed, then " (%)" and " (kg)" are added
    // for the concentration and the mass.
    share = AmountWithoutText(share.empty() ? std::string("edt_hm") : share, "%");
    return {AmountCaptionIn(registry, {"table"}, "prod_id", language),
            AmountCaptionIn(registry, {"table"}, "nazev_prod", language), mass, share + " (%)", share + " (kg)"};
  }
  return {AmountCaptionIn(registry, {"eccs"}, "i", language), AmountCaptionIn(registry, {"eccs"}, "e", language),
          AmountCaptionIn(registry, {"eccs"}, "c", language), AmountCaptionIn(registry, {"table"}, "items", language),
          mass};
}

void SetAmountHeader(TPreview& preview, TAllData& registry, const TAmountHeader& header) {
  const std::string& lang = header.Language;
  const auto texts = registry.SelectTranslation({"btn_repamount", "page_file"}, 0, lang);
  // A text without a translation shows its key.
  const auto text = [&](const char* key, const char* field) {
    const std::string value = texts ? texts->LookupUTF8(key, "n", field) : std::string();
    return value.empty() ? std::string(key) : value;
  };
  preview.Title = text("btn_repamount", "h");
  std::string subtitle = text("page_file", "t") + ": " + header.FileName;
  // Adds a filter to the subtitle only when names were chosen, as in "File: A, Workplace: B, C".
  const auto addFilter = [&](const std::vector<const char*>& tables, const char* field,
                             const std::vector<std::string>& names) {
    if (!names.empty()) subtitle += ", " + AmountCaptionIn(registry, tables, field, lang) + ": " + AmountJoined(names);
  };
  addFilter({"aoui", "table"}, "aou", header.Workplaces);
  addFilter({"table"}, "stav_pouzivani", header.States);
  addFilter({"table"}, "items", header.Substances);
  if (header.SubstanceMode) {
    // Five entries in each list, one per column of AmountRowColumns, with widths adding up to 100;
    // the same holds for the other mode. The "0.00" formats belong to the columns BuildAmountData
    // fills with two-decimal numbers.
    preview.WidthPercents = {10, 40, 20, 15, 15};
    preview.ColumnAlignments = {0, 0, 1, 1, 1};
    preview.ColumnNumberFormats = {"", "", "0.00", "0.00", "0.00"};
  } else {
    preview.WidthPercents = {12, 9, 9, 50, 20};
    preview.ColumnAlignments = {0, 0, 0, 1, 1};
    preview.ColumnNumberFormats = {"", "", "", "", "0.00"};
  }
  // Wrapped only now, when all filters have been appended.
  preview.Subtitle = WrapReportText(subtitle, 70);
}

}  // namespace reporting
