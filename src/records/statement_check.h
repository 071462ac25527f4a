// The check that an item's hazard statements and its hazard classes agree:
// every statement (but EUH ones) belongs to one of the classes, and every
// class is carried by one of the statements. Each difference is either
// reported (silent) or put to the user, who may accept it. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/call_modes.h"
#include "store/load_data.h"

class TAllData;

// Asks the user about one difference (message 25 of the translation table
// with the text); false when the user answered No.
using TStatementQuestion = std::function<bool(int message, const std::string& text)>;

struct TStatementCheck {
  bool Agree = true;    // no difference, or every one accepted
  std::string Message;  // the text of the last difference
};

// statements: H codes (JSON array or ";" list); classes: class identifiers.
// productID empty: no product line in the message.
TStatementCheck CheckStatementsAgainstClasses(TAllData& registry, std::string_view statements,
                                              std::string_view classes, TReport report, const TStatementQuestion& ask,
                                              const std::string& productName, const std::string& productID);
// The same for the "h", "class", "prod_id" and "nazev_prod" of an item row.
TStatementCheck CheckItemStatements(TAllData& registry, LoadData items, TReport report, const TStatementQuestion& ask,
                                    std::int64_t id);
