/*
 * Holds three independent sets of list functions. The sentence functions load statement texts by
 * code and filter or join them. The wizard functions keep each answer as a small JSON text:
 * InitWizardResult writes it, SetWizardResult stores it under its name, and WizardResultValue and
 * WizardAnswerText read the result back. The study functions count or filter records by year,
 * level or name. Apart from loading sentences, everything works on the caller's data alone.
 */
#include "records/hp_sentence.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

int IndexOfHPSentence(const THPSentences& list, std::string_view value, THPKey key) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if ((key == THPKey::Code ? list[i].n : list[i].t) == value) return static_cast<int>(i);
  return -1;
}

// dest and source must be different lists, because assign blanks dest before the copying starts.
// The id and e of the copies are reset to their defaults.
void CopyHPSentences(THPSentences& dest, const THPSentences& source) {
  dest.assign(source.size(), THPSentence{});
  for (std::size_t i = 0; i < source.size(); ++i) {
    dest[i].n = source[i].n;
    dest[i].t = source[i].t;
    dest[i].v = source[i].v;
  }
}

std::vector<std::string> HPSentenceList(const THPSentences& list, THPListKind kind, std::string_view filter,
                                        std::string_view separator) {
  // An array filter without codes differs from an empty filter: it lets no sentence through, while
  // the empty one passes all.
  const std::vector<std::string> codes =
      filter.empty() || filter == "v" ? std::vector<std::string>{} : JSONArrayToTexts(filter);
  std::vector<std::string> out;
  for (const auto& s : list) {
    if (filter == "v" && !s.v) continue;
    if (!filter.empty() && filter != "v" && std::find(codes.begin(), codes.end(), s.n) == codes.end()) continue;
    switch (kind) {
      case THPListKind::Codes: out.push_back(s.n); break;
      case THPListKind::Texts: out.push_back(s.t); break;
      case THPListKind::CodeAndText: out.push_back(s.n + std::string(separator) + s.t); break;
    }
  }
  return out;
}

std::string HPSentenceCodesJSON(const THPSentences& list) {
  json::array a;
  for (const auto& s : list) a.emplace_back(s.n);
  return json::serialize(a);
}

void LoadHPSentencesText(TAllData& registry, THPSentences& list, std::string_view codes,
                         const std::string& language) {
  // Cleared before any check, so a call that finds nothing leaves an empty list and not the
  // previous sentences.
  list.clear();
  const std::string text = TrimUTF8(codes);
  if (IsEmptyJSON(text)) return;
  const std::string sqlList = IsJSONArrayText(text) ? ArrayToSQLList(text) : SQLInList(text, TSQLNumbers::Quoted, ";");
  TBasicData* table = registry.GetObject(ldGHSHP);
  if (!table || sqlList.empty() || sqlList == "()") return;
  auto rows = table->SelectLang({"veta"}, {sqlList}, {"veta", "t"}, SelectOption::In, "", language);
  // Loaded sentences start visible, with id 0. A code the table does not return gets no entry, so
  // the list can be shorter than the codes.
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    list.push_back({0, std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)), true, false});
}

void LoadHPSentencesArr(TAllData& registry, THPSentences& list, const std::vector<std::string>& codes,
                        const std::string& language) {
  LoadHPSentencesText(registry, list, codes.empty() ? std::string() : TextsToJSON(codes), language);
}

void InitWizardResult(TWizardResult& answer, const std::string& name, std::string_view result, std::int32_t page) {
  answer.Name = name;
  answer.Page = page;
  json::object o;
  o["name"] = name;
  o["page"] = page;
  // The string form is the fallback. A text that looks like a number but is not valid JSON, such
  // as one with leading zeros, fails to parse below and stays a string; a JSON object text is not
  // tried at all.
  json::value value = json::string(result);
  const std::string text = TrimUTF8(result);
  if (text == "null" || text == "true" || text == "false" || IsSQLNumberText(text) || IsJSONArrayText(text)) {
    json::error_code ec;
    json::value parsed = json::parse(text, ec);
    if (!ec) value = std::move(parsed);
  }
  o["result"] = std::move(value);
  answer.Answer = json::serialize(o);
}

int IndexOfWizardResult(const TWizardResults& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Name == name) return static_cast<int>(i);
  return -1;
}

void SetWizardResult(TWizardResults& list, const TWizardResult& answer) {
  if (answer.Name.empty() || answer.Name == "null") return;
  const int at = IndexOfWizardResult(list, answer.Name);
  if (at < 0) list.push_back(answer);
  else list[static_cast<std::size_t>(at)].Answer = answer.Answer;
}

// Returns a copy. For an unknown name its Answer is empty, which WizardResultValue reads as null
// and WizardAnswerText as an empty text.
TWizardResult GetWizardResult(const TWizardResults& list, std::string_view name) {
  const int at = IndexOfWizardResult(list, name);
  return at < 0 ? TWizardResult{} : list[static_cast<std::size_t>(at)];
}

void DeleteWizardPage(TWizardResults& list, std::int32_t page) {
  std::erase_if(list, [page](const TWizardResult& a) { return a.Page == page; });
}

// Null stands for an unreadable answer, a missing member and a stored null alike; callers cannot
// tell them apart.
json::value WizardResultValue(const TWizardResult& answer) {
  json::error_code ec;
  json::value v = json::parse(answer.Answer, ec);
  if (ec || !v.is_object()) return nullptr;
  const json::value* r = v.as_object().if_contains("result");
  return r ? *r : json::value(nullptr);
}

std::string WizardAnswerText(const TWizardResult& answer) {
  const json::value v = WizardResultValue(answer);
  if (v.is_null()) return {};
  if (v.is_double()) {  // "2.1" as typed, not the serializer's "2.1E0"
    char buf[64];
    // Without a format to_chars writes the shortest digits that read back as the same double,
    // which fit easily into 64 characters.
    const auto [end, err] = std::to_chars(buf, buf + sizeof buf, v.as_double());
    if (err == std::errc()) return std::string(buf, end);
  }
  return v.is_string() ? std::string(v.as_string()) : json::serialize(v);
}

// The value is converted both ways up front and the mode picks the one it needs. A name counts
// when it contains the lower-cased value; match plays no part there.
int CountStudyRecords(const TStudyRecords& list, TStudyMode mode, std::string_view value, TStudyMatch match) {
  int count = 0;
  const std::int64_t number = UTF8ToInt64Def(value, 0);
  const std::string text = LowerUTF8(value);
  for (const auto& s : list) {
    switch (mode) {
      case TStudyMode::Year:
        // Year 0 means no year and is never counted: of 0, 1998 and 2005, AtMost 2000 counts one.
        if (s.Year != 0 && (match == TStudyMatch::AtMost ? s.Year <= number : s.Year == number)) ++count;
        break;
      case TStudyMode::Level:
        if (s.Level > 0 && (match == TStudyMatch::AtMost ? s.Level <= number : s.Level == number)) ++count;
        break;
      case TStudyMode::Name:
        if (s.Name.find(text) != std::string::npos) ++count;
        break;
    }
  }
  return count;
}

// A record stays as soon as one value matches, so an empty values list removes them all.
void FilterStudyRecords(TStudyRecords& list, TStudyMode mode, const std::vector<std::string>& values) {
  std::erase_if(list, [&](const TStudyRecord& s) {
    for (const auto& v : values) {
      const std::int64_t number = UTF8ToInt64Def(v, 0);
      if (mode == TStudyMode::Year && s.Year == number) return false;
      // Levels match up to the value, with no exception for 0: a value of 2 keeps levels 0, 1 and
      // 2 and drops 3, while CountStudyRecords leaves level 0 out.
      if (mode == TStudyMode::Level && s.Level <= number) return false;
      if (mode == TStudyMode::Name && s.Name.find(LowerUTF8(v)) != std::string::npos) return false;
    }
    return true;
  });
}
