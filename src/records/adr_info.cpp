/*
 * Fills a product's transport record from the local table or through an installed fetcher, and
 * turns it into label names, a summary line and JSON. LoadADRInfoOfRow reads the product row and
 * hands its values to LoadADRInfo, which picks the source. Fetched objects go through
 * ADRInfoFromJSON, while local rows are copied column by column. The environmental mark is worked
 * out last because it depends on the class and UN number just loaded. The fetcher is shared state
 * behind a mutex and has to be installed before service data is requested, otherwise loading
 * throws.
 */
#include "records/adr_info.h"

#include <algorithm>
#include <mutex>
#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/log.h"
#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"
#include "records/hazard_texts.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;
namespace tj = tolerant_json;

namespace {
// Guards adrFetcher, and is held only while the function is replaced or copied, not while it runs.
std::mutex adrFetcherLock;
TADRDataFetcher adrFetcher;

// Returns the text between the first open marker and the next close marker after it: "a <b>5
// L</b>" with "<b>" and "</b>" gives "5 L". Empty when either marker is missing.
QString Between(const QString& text, const QString& open, const QString& close) {
  const int from = text.indexOf(open);
  if (from < 0) return {};
  const int start = from + static_cast<int>(open.size());
  const int to = text.indexOf(close, start);
  return to < 0 ? QString() : text.mid(start, to - start);
}

// Every "podlimit" member of the object, in order; a strict parser would keep only one.
std::vector<std::string> PodlimitValues(std::string_view text) {
  std::vector<std::string> values;
  tj::JsonCursor cursor(text);
  if (!cursor.Consume('{')) return values;
  if (cursor.Consume('}')) return values;
  for (;;) {
    std::string_view name, raw;
    bool escaped = false;
    tj::ValueKind kind;
    // A malformed member ends the scan, and the values collected up to there are still returned.
    if (!cursor.ReadName(name, escaped) || !cursor.Consume(':') || !cursor.ReadValue(kind, raw)) break;
    if (name == "podlimit") values.push_back(tj::ValueText(kind, raw));
    if (!cursor.Consume(',')) break;
  }
  return values;
}
}  // namespace

void SetADRDataFetcher(TADRDataFetcher fetcher) {
  std::lock_guard lock(adrFetcherLock);
  adrFetcher = std::move(fetcher);
}

// The record is reset before parsing, so text that is not a JSON object leaves it empty instead of
// keeping old values.
void ADRInfoFromJSON(TADRInfo& info, std::string_view text) {
  info = TADRInfo{};
  // Repeated members are allowed in these objects: the document keeps one, the cursor all.
  const json::value v = ParseLooseOrNull(text);
  if (!v.is_object()) return;
  const auto& o = v.as_object();
  // A missing member and a null both become an empty text. Values that are not strings are
  // serialized, so the number 1203 reads as "1203".
  auto get = [&](const char* key) {
    const json::value* x = o.if_contains(key);
    if (!x || x->is_null()) return QString();
    return UTF8ToStr(x->is_string() ? std::string(x->as_string()) : json::serialize(*x));
  };
  info.id = StrToUTF8(get("id"));
  info.UN = get("un");
  info.ic_n = get("ic_n");
  if (o.contains("ic_nebezpeci")) info.ic_nebezpeci = get("ic_nebezpeci");
  info.ADRClass = get("a_c");
  info.DngCode = get("dangercode");
  info.KlasKod = get("kl_kod");
  info.ObSkupina = get("ob_sk");
  info.lq1 = get("lq1");
  info.lq2 = get("lq2");
  info.lq2val = Between(info.lq2, "<b>", "</b>");
  info.ADRName = get("t");
  info.cbz = get("cbz");
  info.Tunel = get("tunel");
  int best = 10;  // categories run below 10; a later value must beat the best so far
  // The lowest category wins, together with its own amount. From "3;1000", "2;333", "4;0" the
  // first sets best to 3, the second lowers it to 2 and the third is skipped, leaving "2" and
  // "333". On a repeated category the first amount stays.
  for (const auto& value : PodlimitValues(text)) {
    const auto parts = SplitToTexts(value, ";");
    std::int64_t category = 0;
    // A value without a readable category stops the search; what was found before it is kept.
    if (parts.empty() || !TryTextToInt64(TrimUTF8(parts[0]), category)) break;
    if (category >= best) continue;
    best = static_cast<int>(category);
    info.PLimitKat = UTF8ToStr(TrimUTF8(parts[0]));
    info.PLimitAmmount = parts.size() > 1 ? UTF8ToStr(TrimUTF8(parts[1])) : QString();
  }
}

void LoadADRInfo(TAllData& registry, TADRInfo& info, std::string_view adrID, std::string_view unit, TADRSource source,
                 const std::string& lang, std::string_view hCodes, double amount) {
  info = TADRInfo{};
  const std::string id = TrimUTF8(adrID);
  if (IsEmptyJSON(id)) return;
  // An empty lang stands for the program's current language and so does not force the service.
  const bool otherLanguage = !lang.empty() && lang != registry.State().GetLanguage();
  std::int64_t number = 0;
  const bool isNumber = TryTextToInt64(id, number);
  if (source == TADRSource::Service || otherLanguage) {
    // An identifier that is not a positive number is never sent to the service. The record then
    // stays empty and nothing is thrown.
    if (isNumber && number > 0) {
      TADRDataFetcher fetch;
      {
        // The function is copied under the lock and called outside it, so a slow request does not
        // hold up SetADRDataFetcher.
        std::lock_guard lock(adrFetcherLock);
        fetch = adrFetcher;
      }
      // No fetcher and a fetcher that returns nothing are treated alike, as no connection. An
      // empty array "[]" is a valid answer and leaves the record empty without an exception.
      const std::optional<std::string> objects = fetch ? fetch(registry, number, lang) : std::nullopt;
      if (!objects) {
        TTolvaLog::Write(TLogLevel::Warning, "LoadADRInfo",
                         "transport data of " + id + " in " + lang + ": the service could not be asked");
        throw ETolvaException(TError::Err_no_connection);
      }
      const json::value v = ParseLooseOrNull(*objects);
      if (v.is_array() && !v.as_array().empty()) ADRInfoFromJSON(info, json::serialize(v.as_array()[0]));
    }
  } else if (TBasicData* t = registry.GetObject(ldAdr); t && isNumber) {
    auto rows =
        t->SelectByID({"un", "a_c", "kl_kod", "ob_sk", "lq1", "lq2", "cbz", "t", "tunel", "podlimit"}, 0, number);
    if (rows && rows->HasData()) {
      info.id = id;
      // The order must match the first nine names in the SelectByID list above, because the loop
      // pairs them by position. Column 9, podlimit, is split separately below. Rows count from 1,
      // columns from 0.
      QString* fields[] = {&info.UN, &info.ADRClass, &info.KlasKod, &info.ObSkupina, &info.lq1,
                           &info.lq2, &info.cbz,     &info.ADRName, &info.Tunel};
      for (int c = 0; c < 9; ++c) *fields[c] = rows->GetString(1, c);
      info.lq2val = Between(info.lq2, "<b>", "</b>");
      // The stored row carries its category as "2;333": without it a line's points would never count.
      const std::vector<std::string> parts = SplitToTexts(std::string(rows->GetU(1, 9)), ";");
      std::int64_t category = 0;
      if (!parts.empty() && TryTextToInt64(TrimUTF8(parts[0]), category)) {
        info.PLimitKat = UTF8ToStr(TrimUTF8(parts[0]));
        info.PLimitAmmount = parts.size() > 1 ? UTF8ToStr(TrimUTF8(parts[1])) : QString();
      }
    }
  }
  // Has to follow the loading, as ADRNeedsFishMark reads info.ADRClass and info.UN. An amount of 0
  // or less gives no mark.
  info.isFish = amount > 0 && ADRNeedsFishMark(registry, info, unit, hCodes, amount);
}

// When the table or the row is not found, info is left as the caller passed it; otherwise
// LoadADRInfo resets it.
void LoadADRInfoOfRow(TAllData& registry, TADRInfo& info, LoadData table, const std::string& lang, std::int64_t id) {
  TBasicData* t = registry.GetObject(table);
  if (!t) return;
  auto rows = t->SelectByID({"adr", "baleni", "jn", "h"}, 0, id);
  if (!rows || !rows->HasData()) return;
  double amount = 0;
  // An unreadable "baleni" counts as 0, which also means no environmental mark.
  if (!TryUTF8ToFloatAny(rows->GetU(1, 1), amount)) amount = 0;
  LoadADRInfo(registry, info, rows->GetU(1, 0), rows->GetU(1, 2), TADRSource::Local, lang, rows->GetU(1, 3), amount);
}

bool ADRNeedsFishMark(TAllData& registry, const TADRInfo& info, std::string_view unit, std::string_view hCodes,
                      double amount) {
  return ADRFishMark(registry, unit, StrToUTF8(info.ADRClass), hCodes, StrToUTF8(info.UN), amount);
}

// Either fish or info.isFish is enough to add the mark, so Without does not suppress one already
// set in the record. The search avoids a second "ADR_ZP" when cbz has already produced it.
std::vector<std::string> ADRLabelList(const TADRInfo& info, TFishMark fish) {
  std::vector<std::string> names = ADRLabelNames(StrToUTF8(info.cbz));
  if ((fish == TFishMark::With || info.isFish) && std::find(names.begin(), names.end(), "ADR_ZP") == names.end())
    names.emplace_back("ADR_ZP");
  return names;
}

QString ADRShortText(const TADRInfo& info) {
  if (info.UN.isEmpty()) return {};
  // The four texts go into a single arg() call, which fills the places in one pass, so a "%1"
  // inside a value is not replaced in turn.
  return QStringLiteral("UN %1, %2,LQ1 %3, LQ2 %4").arg(info.UN, info.ADRClass, info.lq1, info.lq2);
}

// The member names differ from those ADRInfoFromJSON reads ("UN" against "un", "ADRClass" against
// "a_c"), so this output is not input for it.
std::string ADRInfoToJSON(const TADRInfo& info) {
  json::object o;
  o["id"] = info.id;
  const std::pair<const char*, const QString*> texts[] = {
      {"UN", &info.UN},         {"DngCode", &info.DngCode}, {"ADRName", &info.ADRName},
      {"Tunel", &info.Tunel},   {"ADRClass", &info.ADRClass}, {"KlasKod", &info.KlasKod},
      {"ObSkupina", &info.ObSkupina}, {"lq1", &info.lq1}, {"lq2", &info.lq2},
      {"lq2val", &info.lq2val}, {"cbz", &info.cbz}};
  for (const auto& [k, v] : texts) o[k] = StrToUTF8(*v);
  o["isFish"] = info.isFish;
  o["ic_n"] = StrToUTF8(info.ic_n);
  o["ic_nebezpeci"] = StrToUTF8(info.ic_nebezpeci);
  o["PLimitKat"] = StrToUTF8(info.PLimitKat);
  o["PLimitAmmount"] = StrToUTF8(info.PLimitAmmount);
  return json::serialize(o);
}
