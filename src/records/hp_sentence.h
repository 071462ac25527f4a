// Statement records (an H or P code with its text), the answers of the
// classification wizard and the study rows of a substance dossier, with their
// list operations. Any thread that may read the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

class TAllData;

struct THPSentence {
  std::int64_t id = 0;
  std::string n;  // code, such as H225 or P210
  std::string t;  // text
  bool v = false;  // visible
  bool e = false;
};
using THPSentences = std::vector<THPSentence>;

// What IndexOfHPSentence compares: the sentence text or its code.
enum class THPKey { Text, Code };
int IndexOfHPSentence(const THPSentences& list, std::string_view value, THPKey key);
// Copies n, t and v (not id and e).
void CopyHPSentences(THPSentences& dest, const THPSentences& source);
enum class THPListKind { Codes = 0, Texts = 1, CodeAndText = 2 };
// filter: empty all, "v" the visible ones, else a JSON array of codes.
std::vector<std::string> HPSentenceList(const THPSentences& list, THPListKind kind, std::string_view filter,
                                        std::string_view separator);
std::string HPSentenceCodesJSON(const THPSentences& list);
// The statements of codes (JSON array or ";" list) in the language; empty codes run no query.
void LoadHPSentencesText(TAllData& registry, THPSentences& list, std::string_view codes,
                         const std::string& language);
void LoadHPSentencesArr(TAllData& registry, THPSentences& list, const std::vector<std::string>& codes,
                        const std::string& language);

struct TWizardResult {
  std::int32_t Page = 0;
  std::string Name;
  std::string Answer;  // {"name":..,"page":..,"result":..}
};
using TWizardResults = std::vector<TWizardResult>;

// result goes bare when it is null, true, false, a number or a JSON array text, else as a string.
void InitWizardResult(TWizardResult& answer, const std::string& name, std::string_view result, std::int32_t page);
int IndexOfWizardResult(const TWizardResults& list, std::string_view name);
// Appends, or replaces only the Answer of the answer of that name; empty or "null" names are ignored.
void SetWizardResult(TWizardResults& list, const TWizardResult& answer);
TWizardResult GetWizardResult(const TWizardResults& list, std::string_view name);
void DeleteWizardPage(TWizardResults& list, std::int32_t page);
// The member "result" of the answer; null when missing.
boost::json::value WizardResultValue(const TWizardResult& answer);
// The result as text: a text as it is, a number as typed ("2.1"), anything else
// as JSON; empty when missing.
std::string WizardAnswerText(const TWizardResult& answer);

struct TStudyRecord {
  std::int32_t Row = 0;
  std::string Name;  // lower case
  std::int32_t Level = 0;
  std::int32_t Year = 0;
  std::string Text;
};
using TStudyRecords = std::vector<TStudyRecord>;
enum class TStudyMode { Year = 0, Level = 1, Name = 2 };

// Years and levels counted when equal to the value, or up to it.
enum class TStudyMatch { Equal, AtMost };
int CountStudyRecords(const TStudyRecords& list, TStudyMode mode, std::string_view value, TStudyMatch match);
// Keeps the records that match at least one value.
void FilterStudyRecords(TStudyRecords& list, TStudyMode mode, const std::vector<std::string>& values);
