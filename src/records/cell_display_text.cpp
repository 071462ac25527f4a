/*
 * Chooses the readable form of a field by its name first and by its column type after that, and
 * writes raw values as JSON. CellDisplayText hands components, transport data and captions to the
 * helpers above it, and gives identifier lists to the shared resolver. Fields without a rule of
 * their own keep their plain text.
 */
#include "records/cell_display_text.h"

#include <boost/json.hpp>
#include <vector>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_arrays.h"
#include "foundation/variant_conversion.h"
#include "records/adr_info.h"
#include "records/item_info.h"
#include "records/lookup_texts.h"
#include "records/value_text.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/columns_info.h"
#include "store/translator_lookup.h"

namespace json = boost::json;

namespace {
std::string ComponentsText(TAllData& registry, const std::string& composition) {
  TItemInfoRecords items;
  LoadItemInfoRecords(registry, items, composition, 2, TDuplicates::Keep, registry.State().GetLanguage());
  std::vector<std::string> captions;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // A component without a caption is left out, so the joined text has no empty places.
    const std::string caption = StrToUTF8(ItemCaption(items, i, TConcentration::With, TItemName::Shown));
    if (!caption.empty()) captions.push_back(caption);
  }
  return JoinTexts(captions, ", ");
}

std::string TransportText(TAllData& registry, const std::string& adrID) {
  TADRInfo info;
  LoadADRInfo(registry, info, adrID, "", TADRSource::Local, registry.State().GetLanguage(), "[]", 0);
  return StrToUTF8(ADRShortText(info));
}

// Element n of the "v" array of the translator row "btn_substance".
std::string SubstanceCaption(const TAllData& registry, const TVariant& value) {
  const auto list = TranslatorField(registry, "btn_substance", "v");
  if (!list) return {};
  const std::vector<std::string> captions = JSONArrayToTexts(*list);
  const std::int64_t n = VarToInt64Safe(value);
  // The value is a zero-based index: with three captions 0 to 2 are valid, and 3 or -1 gives an
  // empty text.
  if (n < 0 || n >= static_cast<std::int64_t>(captions.size())) return {};
  return captions[static_cast<std::size_t>(n)];
}
}  // namespace

std::string CellDisplayText(TAllData& registry, const TVariant& value, const TColumnInfo& column) {
  // Both empty tests come before the field rules, so a missing "scenar" stays blank instead of
  // reading as no.
  if (value.isEmptyOrNull()) return {};
  const std::string text = ValueText(value);
  if (text.empty()) return {};
  const std::string& field = column.FieldName;
  if (field == "items") return ComponentsText(registry, text);
  if (field == "adr") return TransportText(registry, text);
  if (field == "scenar") return YesNoText(registry, VarToBoolSafe(value));
  if (field == "substance") return SubstanceCaption(registry, value);
  // "skupenstvi" holds identifiers whatever type its column declares, hence the test by name.
  if (field == "skupenstvi" || ColumnTypeOf(column) == TColumnType::Lookup)
    return ResolveIdListText(registry, text, field, ldNone, "");
  return text;
}

std::string VariantToJSONText(const TVariant& value) {
  switch (value.valueKind()) {
    case TVariant::Kind::Integer: return json::serialize(json::value(value.asInteger()));
    case TVariant::Kind::Float: return json::serialize(json::value(value.asFloat()));
    case TVariant::Kind::Boolean: return value.asBool() ? "true" : "false";
    // The serializer adds the quotes and escapes quotes, backslashes and control characters inside
    // the text.
    case TVariant::Kind::Text: return json::serialize(json::value(value.asText()));
    default: return "null";
  }
}
