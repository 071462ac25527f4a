// Translator fields read by the store.
#include "store/translator_lookup.h"

#include <boost/json.hpp>

#include "foundation/sql_text.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/doc_fields.h"
#include "store/sqlite_store.h"

namespace json = boost::json;

// Reads single fields from the translator's JSON rows and turns a rights set into its captions. A
// number is first wrapped into a set, the caption list is then fetched through TranslatorField,
// and UserRightsCaptionText picks and joins the entries.
std::optional<std::string> TranslatorField(const TAllData& tables, const std::string& key,
                                           const std::string& field) {
  TBasicData* translator = tables.GetObject(ldTranslator);
  // The field name is spliced into the SQL text, so it must pass IsSQLFieldName first; the key is
  // bound as a parameter.
  if (!translator || !IsSQLFieldName(field)) return std::nullopt;
  return translator->Store().QueryText("select JsonGet(data,'" + field + "') from " + translator->SqlName() +
                                           " where JsonGet(data,'n') = ?",
                                       {std::string_view(key)});
}

std::string UserRightsText(const TAllData& tables, TUserRights rights) {
  if (rights.Empty()) return {};
  std::vector<std::string> captions;
  if (const std::optional<std::string> list = TranslatorField(tables, "userrights", "v")) {
    boost::system::error_code ec;
    const json::value parsed = json::parse(*list, ec);
    // A list that does not parse or is no array leaves captions empty, which gives an empty text.
    if (const json::array* arr = ec ? nullptr : parsed.if_array())
      for (const json::value& v : *arr) captions.push_back(JsonValueToUTF8(v));
  }
  return UserRightsCaptionText(rights, captions);
}

std::string UserRightsNumberText(const TAllData& tables, int number) {
  return UserRightsText(tables, TUserRights::FromNumber(static_cast<std::uint16_t>(number)));
}
