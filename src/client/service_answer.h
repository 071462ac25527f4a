// The answer object of the data service, read by position:
//   1. result word, 2. payload, 3. server time (64-bit number) or, on "Error",
//   the error text. The service writes {"status":…,"result":…,"time":N} and
//   {"status":"Error","result":…,"error":"text"}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "client/service_result.h"
#include "client/table_answer.h"

// A value as the client takes it: every character up to and including the
// apostrophe (codes 0..39) removed at both ends.
std::string TrimAnswerValue(std::string_view text);

struct TParsedAnswer {
  TServiceResult state = TServiceResult::Error;
  std::string result;                     // payload (or the composed error text)
  std::optional<std::int64_t> serverTime;  // third member of a non-"Error" answer; -1 when no number
  std::string lastError;                  // set on "Error" with an error text
  // A table answer's parts (places in result) when they were found while the
  // payload was read; empty: the reader splits result itself.
  std::optional<std::vector<TTablePartPlace>> tableParts;
};

// What the parser needs to know about the exchange for its error texts.
struct TAnswerContext {
  std::string className;  // of the calling thread
  int httpStatus = 0;
  std::string request;
  bool acceptER204 = false;  // the download thread: "ER204" in a short answer means empty, Ok
  // The caller reads the payload strictly itself (the merge of a table
  // answer): an array or object payload is only checked for its brackets,
  // and a table answer's parts are noted on the way (tableParts).
  bool payloadReadLater = false;
};

// Parses an answer text. Throws ETolvaException (Err_data_parse) when the
// answer has fewer than two members (unless it is the download's "ER204").
TParsedAnswer ParseServiceAnswer(std::string_view answer, const TAnswerContext& context);
// The same; an array or object payload is cut out of the answer's own
// buffer, which is left empty.
TParsedAnswer ParseOwnedServiceAnswer(std::string&& answer, const TAnswerContext& context);

// The service's side: the answer texts.
std::string MakeAnswer(TServiceResult state, const boost::json::value& payload,
                       std::int64_t serverTime);
std::string MakeErrorAnswer(std::string_view errorText,
                            const boost::json::value& payload = boost::json::value());
