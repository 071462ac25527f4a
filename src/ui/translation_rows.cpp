#include "ui/translation_rows.h"

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/translator_lookup.h"

namespace {

// "typ" is compared as a number: rows carry it as text or as a number.
bool TypeIs(std::string_view typ, int wanted) {
  int value = 0;
  for (char c : typ) {
    if (c == '"' || c == ' ') continue;
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return !typ.empty() && value == wanted;
}

}  // namespace

TControlTexts ReadControlTexts(TBasicData& translator) {
  TControlTexts texts;
  const auto rows = translator.Select({}, {}, {"n", "t", "h", "e", "typ"}, 0, {});
  if (!rows) return texts;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    if (!TypeIs(rows->GetU(r, 4), 2)) continue;
    const std::string key(rows->GetU(r, 0));
    if (key.empty()) continue;
    texts.emplace(key, TControlText{std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2)),
                                    std::string(rows->GetU(r, 3))});
  }
  return texts;
}

std::optional<TNumberedMessage> ReadNumberedMessage(const TAllData* tables, int number) {
  TBasicData* translator = tables ? tables->GetObject(ldTranslator) : nullptr;
  if (!translator) return std::nullopt;
  const auto rows = translator->Select({"n"}, {"m" + std::to_string(number)}, {"t", "c", "v", "typ"}, 0, {});
  if (!rows) return std::nullopt;
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (TypeIs(rows->GetU(r, 3), 4))
      return TNumberedMessage{std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)),
                              std::string(rows->GetU(r, 2))};
  return std::nullopt;
}

std::string TranslatedText(const TAllData* tables, const std::string& key) {
  if (!tables) return {};
  return TranslatorField(*tables, key, "t").value_or(std::string());
}

std::string TranslatedTextOr(const TAllData* tables, const std::string& key, const char* fallback) {
  std::string text = TranslatedText(tables, key);
  return text.empty() ? std::string(fallback) : text;
}

std::string TranslatorFieldText(const TAllData* tables, const std::string& key, const std::string& field) {
  if (!tables) return {};
  return TranslatorField(*tables, key, field).value_or(std::string());
}

bool HasTranslation(const TAllData* tables, const std::string& key) {
  return tables && TranslatorField(*tables, key, "t").has_value();
}
