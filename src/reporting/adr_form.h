// ADR forms and consignment notes: the transport texts of a product's form
// (limited and excepted quantities, the below-limit rule of ADR 1.1.3.6) and
// the product rows the form is made for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TADRInfo;

namespace reporting {

// A product of the form: its identifier and name and what the form reads of
// its row in the data file.
struct TADRProductRow {
  std::int64_t id = 0;
  std::string name;
  std::string adr;    // identifier of its transport record; "0" or empty: none
  std::string jn;     // unit
  std::string h;      // H codes, JSON array text
  std::string state;  // physical state as text
};

// The form's translator rows in the report language.
struct TADRFormTexts {
  std::string title;                    // adrformtitle t
  std::string lq1, lq1b;                // adrlq1 t, t2
  std::string podlimit, podlimit2, podlimitAerosol;  // adrpodlimit t, t2, h
  std::string lq2, lq2b, lq2NA;         // adrlq2 t, t2, h
  std::string note, note2;              // adrlq2b t, t2
};

// The limited-quantity cell: empty for "0" (or nothing).
std::string ADRLimitedQuantityText(const std::string& lq1, const TADRFormTexts& texts);

struct TExceptedQuantity {
  std::string text;
  bool mark = false;  // the excepted-quantity mark goes beside it
};
// The excepted-quantity cell from the code in bold followed by its two
// amounts ("<b>E2</b>30 g<br>500 g"); footnotes when the product has labels.
TExceptedQuantity ADRExceptedQuantityText(const std::string& lq2, bool hasLabels, const TADRFormTexts& texts);

// The below-limit cell; empty when the record has no below-limit category.
std::string ADRBelowLimitText(const TADRInfo& info, const std::string& unit, const TADRFormTexts& texts);

// The objects of a JSON array text, each as its own text: repeated members
// ("podlimit") survive, which a parsed document would merge.
std::vector<std::string> SplitJSONObjects(std::string_view arrayText);

}  // namespace reporting
