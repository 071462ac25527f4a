// The classification of a mixture by the data service: the record the
// classification wizard fills, the JSON body of the "classification"
// operation built from it, and the service's answer read back into it.
// Main thread; works on the caller's record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/hp_sentence.h"
#include "records/item_info.h"
#include "records/pel_npk.h"

class TAllData;

struct TClassificationItem {
  std::int64_t id = 0;
  std::int32_t textindex = 0;
  std::string text, einec, cas, index, regno;
  std::array<double, 5> ld{-1000, -1000, -1000, -1000, -1000};  // oral, dermal, gas, vapour, dust
  std::int32_t unknown = 0;
  std::int32_t state = 0;
  double ph = -1000;
  double hmotnost = 0;
  std::int32_t cltyp = 0;
  std::vector<std::string> classification;  // JSON rows
  std::vector<std::string> note;            // JSON strings
  std::vector<std::string> h;
  std::vector<std::string> classforcalculation;  // JSON rows
  std::string hmotnostdisplay, classdisplay, hdisplay;
};
using TClassificationItems = std::vector<TClassificationItem>;

struct TClassification {
  std::int32_t code = 0;
  std::string ctext, cltyp;
  THPSentences h, pdur, post, pdop;
  std::int32_t typ = 0;
  std::string et, ed, ec;
};
using TClassifications = std::vector<TClassification>;

struct TClassificationLabel {
  std::vector<std::string> euh, other;
  std::vector<std::vector<std::string>> removed;
};

struct TClassificationRecord {
  bool NoWizard = false;
  std::string Item;  // the product's document
  TItemInfoRecords Components;
  TClassificationItems Items;
  TPelNPKInfo PelNPK;
  TClassifications Classifications;
  TClassificationLabel Label;
  THPSentences EUH;
  std::string Lang;  // empty: "CZ"
  std::int32_t State = 0;
  bool Aerosol = false;
  std::int32_t Adr = 0;
  std::string AdrResult;
  double bvzplanuti = -1000, bvaru = -1000, ph = -1000;
};

// The request body; sets Lang to "CZ" when empty, empties "n" of the limit rows and rebuilds Items.
std::string BuildClassificationRequest(TAllData& registry, TClassificationRecord& record,
                                       const TWizardResults& answers);
void ParseClassificationResponse(TClassificationRecord& record, std::string_view answer);
bool HasClassifications(const TClassificationRecord& record);

// [class, "h", m, low, high, scl, "limit text", "note"].
std::string BuildClassRow(const TAllData& registry, const std::string& classID, const std::string& h,
                          std::int32_t m, double low, double high, bool scl, const std::string& note);
// Every word of the texts as a JSON string; a list of one empty text gives none.
std::vector<std::string> QuoteWords(const std::vector<std::string>& texts);
// The state-of-matter code used for classification: 3 and 5 give 2, 4 and -1 give 0.
std::int32_t MapStateType(std::int32_t state);
// SubstanceIdText of the item's CAS, EC and index numbers.
std::string ClassificationItemIdentifier(const TClassificationItem& item);
