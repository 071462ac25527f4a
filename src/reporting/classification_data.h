// The documents of the classification wizard built from its classification
// and answers: the classification protocol and the product data sheet, and
// the helpers that read the wizard's answers for them. The previews fill the
// templates from these objects. Main thread.
#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/classification_request.h"
#include "records/hp_sentence.h"

class TAllData;

// The value of the answer of that page and name (only the member when one is named); def when none.
std::string FindAnswerValue(const TWizardResults& answers, int page, std::string_view name, const std::string& def,
                            std::string_view member = {});
// The member of a JSON text as text; the whole text without a member; empty when it does not parse.
std::string JSONMemberText(std::string_view json, std::string_view member);
// Which combo box of a chained answer counts (level) and the item chosen in it (-1: none).
std::pair<int, int> AnswerLevel(std::string_view name, std::string_view value);
// "name":[question, choice] of a wizard row and its answer; empty when the row does not parse.
std::string WizardAnswerPair(std::string_view row, std::string_view value);

// The protocol's document; a mixture without an accepted class has one class row saying it is not classified.
// wizardRows: the wizard's rows in the document language (JSON texts),
// read for the answers of pages 2 to 4 when withCounts.
boost::json::object BuildClassProtocolData(TAllData& registry, const TClassificationRecord& job,
                                           const TWizardResults& answers, const boost::json::object& product,
                                           bool withCounts, const std::string& language,
                                           const std::vector<std::string>& wizardRows);
// The safety data sheet's document: the protocol's (without counts) and the sheet's own fields.
// The study lists stay empty for now.
boost::json::object BuildMsdsData(TAllData& registry, const TClassificationRecord& job, const TWizardResults& answers,
                                  const boost::json::object& product, const std::string& language,
                                  const std::vector<std::string>& wizardRows);
// The safety data sheet with exposure scenarios ("msdses" templates): the same document as BuildMsdsData.
boost::json::object BuildMsdsScenarioData(TAllData& registry, const TClassificationRecord& job,
                                          const TWizardResults& answers, const boost::json::object& product,
                                          const std::string& language, const std::vector<std::string>& wizardRows);
// "lzv" of the sheet: 1 for a non-empty list whose first "2", if any, is one of its first two elements.
int MsdsLzvFlag(const boost::json::value& lzv);
// "def41" of the sheet from the protocol's safety-card category.
int MsdsDef41(int msdstyp);

// The product data sheet's document: the components by concentration (> 10, (1,10], (0.1,1], <= 0.1).
boost::json::object BuildDataSheetData(TAllData& registry, const TClassificationRecord& job,
                                       const TWizardResults& answers, const std::string& language);
