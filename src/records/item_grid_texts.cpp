/*
 * Turns the plain text of certain grid cells into what the grid displays: image tags, translated
 * component names or labelled document lines. GHSADRImageTags picks the treatment by column name
 * and passes other columns through unchanged, while the helpers build the single pieces. The two
 * image columns also depend on application settings and fall back to the ordinary cell text when
 * their symbols are switched off.
 */
#include "records/item_grid_texts.h"

#include <vector>

#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "records/adr_info.h"
#include "records/hazard_texts.h"
#include "records/hghs_info.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {
constexpr int kLabelWidth = 10;

std::string ImageTag(const std::vector<std::string>& names) {
  // No names give an empty text, so a bare "#image" prefix is not returned.
  return names.empty() ? std::string() : "#image" + JoinTexts(names, ";");
}

std::string ComponentNames(TAllData& registry, const TItemInfoRecords& components, LoadData table,
                           std::int64_t rowID) {
  TItemInfoRecords row;
  // Level 0 loads just the IDs and name kinds; the names come from components, which the caller
  // has to supply already loaded. IDs not found there are left out.
  LoadItemsOfRow(registry, row, table, 0, TDuplicates::Keep, registry.State().GetLanguage(), rowID);
  std::vector<std::string> names;
  for (const auto& item : row) {
    const int at = IndexOfItemInfo(components, item.ID);
    if (at >= 0) names.push_back(StrToUTF8(ItemName(components[static_cast<std::size_t>(at)])));
  }
  return JoinTexts(names, ",");
}
}  // namespace

std::string DocInfoText(TAllData& registry, TDocInfoKind kind, std::string_view value, const std::string& language) {
  static constexpr const char* kLabels[] = {"date", "revision", "typ"};
  const char* key = kLabels[static_cast<int>(kind)];
  std::string label;
  if (TBasicData* tr = registry.GetObject(ldTranslator)) {
    auto rows = tr->SelectLang({"n"}, {key}, {"t"}, 0, "", language);
    if (rows && rows->HasData()) label = rows->GetU(1, 0);
  }
  // Ten blanks are appended before the cut, so a label "Date" gives "Date:" and five blanks, while
  // a label of ten characters or more loses its colon.
  const QString padded = (UTF8ToStr(label) + ":" + QString(kLabelWidth, ' ')).left(kLabelWidth);
  return StrToUTF8(padded) + std::string(value);
}

std::string GHSADRImageTags(TAllData& registry, std::string_view value, std::string_view column,
                            std::string_view cellText, const std::string& language,
                            const TItemInfoRecords& components, LoadData table, std::int64_t rowID) {
  const auto& setting = registry.State().AppSetting;
  if (column == "ghs") {
    if (!setting.GHSSymbol) return std::string(cellText);
    THGHSInfo list;
    LoadHGHSInfo(registry, list, value, language, THazardTexts::Skip);
    return ImageTag(HGHSPictograms(registry, list));
  }
  if (column == "adr") {
    if (!setting.ADRSymbol) return std::string(cellText);
    TADRInfo info;
    LoadADRInfoOfRow(registry, info, table, language, rowID);
    return ImageTag(ADRLabelList(info, info.isFish ? TFishMark::With : TFishMark::Without));
  }
  if (column == "sl") {
    if (IsCurrentLanguage(registry, language)) return std::string(cellText);
    return ComponentNames(registry, components, table, rowID);
  }
  if (column == "bl") {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // At most three lines are taken, matched to the three kinds in order; further lines are
    // dropped. An empty cellText still gives one line, the date label without a value.
    for (int n = 0; n < 3 && from <= cellText.size(); ++n) {
      const std::size_t end = cellText.find('\n', from);
      const std::string_view line = cellText.substr(from, end == std::string_view::npos ? end : end - from);
      lines.push_back(DocInfoText(registry, static_cast<TDocInfoKind>(n), line, language));
      if (end == std::string_view::npos) break;
      from = end + 1;
    }
    return JoinTexts(lines, "<br>");
  }
  return std::string(cellText);
}
