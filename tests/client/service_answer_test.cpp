// Positional reading of service answers.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "client/service_answer.h"
#include "foundation/tolva_exception.h"

namespace {
// Feeds answer texts to the parsers and checks the state, payload, server time and error text they
// give. Members count by place: status first, payload second, then the time, or the error text
// when the state is Error. The context passed along steers the parse and supplies parts of the
// error texts. With payloadReadLater set, the payload is passed on without a full JSON check, and
// ParseOwnedServiceAnswer can also note where its tables lie.
TAnswerContext Context() { return {"THTTPStaticThread", 200, "request", false}; }
}  // namespace

TEST(ServiceAnswer, ReadsByPositionNotByName) {
  struct Case {
    const char* answer;
    TServiceResult state;
    const char* result;
    // Empty when the answer has no third member or the state is Error; a time text that is no
    // number gives -1, while "123" is read as 123.
    std::optional<std::int64_t> time;
  } cases[] = {
      {R"({"status":"Ok","result":"hello","time":42})", TServiceResult::Ok, "hello", 42},
      {R"({"a":"Pending","b":{"oid":"7"}})", TServiceResult::Pending, R"({"oid":"7"})", {}},
      {R"({"status":"Bogus","result":1,"time":1})", TServiceResult::Error, "1: 1", {}},
      {R"({"status":"Ok","result":[1,2],"time":"x"})", TServiceResult::Ok, "[1,2]", -1},
      {R"({"status":"Ok","result":"a","time":"123"})", TServiceResult::Ok, "a", 123},
      {R"({"status":" 'Ok' ","result":"  'x'!","time":5})", TServiceResult::Ok, "x", 5},
      // The payload keeps its own text: numbers, spacing and member order.
      {R"({"status":"Ok","result":0.1,"time":1})", TServiceResult::Ok, "0.1", 1},
      {R"({"status":"Ok","result":12345678901234567890123,"time":1})", TServiceResult::Ok,
       "12345678901234567890123", 1},
      {R"({"status":"Ok","result":[1.50, {"b" : 1e2,"a":-0.0}],"time":1})", TServiceResult::Ok,
       R"([1.50, {"b" : 1e2,"a":-0.0}])", 1},
      {R"({"status":"Ok","result":"a\"b\u00e9","time":1})", TServiceResult::Ok, "a\"b\xc3\xa9", 1},
  };
  // The pull's variant cuts the payload out of the answer's own buffer: same results.
  for (const bool owned : {false, true}) {
    for (const auto& c : cases) {
      TAnswerContext context = Context();
      context.payloadReadLater = owned;
      // The owned parser takes the text over, so it gets a fresh copy of the case's answer.
      const auto p = owned ? ParseOwnedServiceAnswer(std::string(c.answer), context)
                           : ParseServiceAnswer(c.answer, context);
      EXPECT_EQ(p.state, c.state) << c.answer << (owned ? " (owned)" : "");
      EXPECT_EQ(p.result, c.result) << c.answer << (owned ? " (owned)" : "");
      EXPECT_EQ(p.serverTime, c.time) << c.answer << (owned ? " (owned)" : "");
    }
  }
}

TEST(ServiceAnswer, ErrorTextIsNotReadAsServerTime) {
  const auto p = ParseServiceAnswer(R"({"status":"Error","result":[{"a":"b"}],"error":"bad"})",
                                    {"T", 500, "r", false});
  EXPECT_EQ(p.state, TServiceResult::Error);
  EXPECT_FALSE(p.serverTime.has_value());
  // The error text comes first, then the payload flattened to words: "bad" and [{"a":"b"}] give
  // "bad: a b". Only lastError adds the HTTP status from the context.
  EXPECT_EQ(p.result, "bad: a b");
  EXPECT_EQ(p.lastError, "bad: a b HTTP:[500]");
  // "1234" would pass as a time in an Ok answer, so this shows that the state decides how the
  // third member is read.
  const auto numeric = ParseServiceAnswer(R"({"status":"Error","result":"","error":"1234"})",
                                          Context());
  EXPECT_FALSE(numeric.serverTime.has_value());
}

TEST(ServiceAnswer, ShortAnswersFailExceptTheDownloadsER204) {
  // "[1,2,3]" has three values but is an array, not an object with members, so it fails as well.
  for (const char* answer : {"", "{}", R"({"status":"Ok"})", "[1,2,3]", "garbage"}) {
    try {
      ParseServiceAnswer(answer, Context());
      ADD_FAILURE() << answer;
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_data_parse));
      // The detail starts with the name given in the context.
      EXPECT_EQ(e.Detail(), "THTTPStaticThread ParseResult");
      EXPECT_EQ(e.Level(), TLogLevel::SQL);
    }
  }
  // A lone status is enough here, and the missing payload reads as empty text.
  const auto p = ParseServiceAnswer(R"({"status":"ER204"})", {"TDownloadThread", 200, "", true});
  EXPECT_EQ(p.state, TServiceResult::Ok);
  EXPECT_EQ(p.result, "");
}

TEST(ServiceAnswer, ServiceSideTextsReadBack) {
  const auto ok = ParseServiceAnswer(
      MakeAnswer(TServiceResult::Partial, boost::json::parse(R"({"Result":"x"})"), 99), Context());
  EXPECT_EQ(ok.state, TServiceResult::Partial);
  EXPECT_EQ(ok.serverTime, 99);
  const auto decimal =
      ParseServiceAnswer(MakeAnswer(TServiceResult::Ok, boost::json::parse("[0.1,2.5e-3]"), 1), Context());
  // boost::json::parse turns 2.5e-3 into a double, so its spelling is already lost when MakeAnswer
  // writes it; the parser then keeps the text it receives.
  EXPECT_EQ(decimal.result, "[0.1,0.0025]");
  const auto error = ParseServiceAnswer(MakeErrorAnswer("no rights"), Context());
  EXPECT_EQ(error.state, TServiceResult::Error);
  // The separator stays even though no payload text follows it.
  EXPECT_EQ(error.result, "no rights: ");
}

TEST(ServiceAnswer, APayloadReadLaterIsCheckedOnlyForItsBrackets) {
  // The double comma is invalid JSON, but the brackets balance, so the end of the payload and the
  // time behind it can still be found.
  const std::string sloppy = R"({"status":"Ok","result":[{"a":1,,}],"time":7})";
  TAnswerContext later = Context();
  later.payloadReadLater = true;
  EXPECT_THROW(ParseServiceAnswer(sloppy, Context()), ETolvaException);
  const auto p = ParseServiceAnswer(sloppy, later);
  EXPECT_EQ(p.state, TServiceResult::Ok);
  EXPECT_EQ(p.result, R"([{"a":1,,}])");  // the merge refuses it when it reads the rows
  EXPECT_EQ(p.serverTime, 7);
  // In the first text the ] stands inside a string and closes nothing, so the array stays open;
  // the second has one ] too many.
  for (const char* broken : {R"({"status":"Ok","result":[{"a":"]"})", R"({"status":"Ok","result":[1]]})"})
    EXPECT_THROW(ParseServiceAnswer(broken, later), ETolvaException) << broken;
}

// The pull's parse notes the tables of a regular table answer on the way; they
// are exactly what splitting the payload gives. Anything less regular is left
// to the split.
TEST(ServiceAnswer, TablePartsFoundWhileReadingMatchTheSplit) {
  struct Case {
    const char* payload;
    // Whether the parse notes the parts itself; an empty array counts as found, with zero tables.
    bool found;
  } cases[] = {
      {R"([{"table":"producer","schema":"_x","rows":[{"id":1,"data":{"a":"]}"}}]},{"t":"b","s":"y","r":[],"n":2}])", true},
      {"[]", true},
      {R"( [ {"t" : "a" , "s":"s", "r":[1]} ] )", true},
      {R"([{"t":"a","s":"s","r":[1]}{"t":"b","s":"s","r":[2]}])", false},  // no comma between tables
      {R"([{"t":"a","s":"s","r":{}}])", false},                               // rows no array
      {R"([{"t":"a","s":"s","r":[1],"x":1[]}])", false},                       // a bracket in a scalar
      {R"([{"t":"a","s":"s","r":[1]},5])", false},
  };
  for (const auto& c : cases) {
    TAnswerContext context = Context();
    context.payloadReadLater = true;
    const std::string answer = std::string(R"({"status":"Ok","result":)") + c.payload + R"(,"time":3})";
    const auto p = ParseOwnedServiceAnswer(std::string(answer), context);
    // Must stop the test on a mismatch, as tableParts is dereferenced below.
    ASSERT_EQ(p.tableParts.has_value(), c.found) << c.payload;
    // The time behind the payload is read even when the tables were not noted.
    EXPECT_EQ(p.serverTime, 3) << c.payload;
    if (!c.found) continue;
    const auto split = SplitTableAnswer(p.result);
    // The noted parts are turned into texts against p.result, the same payload the split reads.
    const auto found = PartsAt(p.result, *p.tableParts);
    ASSERT_EQ(found.size(), split.size()) << c.payload;
    for (std::size_t i = 0; i < split.size(); ++i) {
      EXPECT_EQ(found[i].table, split[i].table) << c.payload;
      EXPECT_EQ(found[i].schema, split[i].schema) << c.payload;
      EXPECT_EQ(found[i].rows, split[i].rows) << c.payload;
      // Equal addresses, not just equal text: both ways point at the same bytes, so rows are not
      // copied and depend on the payload staying in place.
      EXPECT_EQ(found[i].rows.data(), split[i].rows.data()) << c.payload;
    }
  }
}
