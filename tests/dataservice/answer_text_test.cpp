// Pull answers written straight from the stored texts must be the very text
// the document form gave: the client reads both, byte for byte.
#include "service_fixture.h"

#include "answer_text.h"
#include "service_call.h"
#include "foundation/json_writing.h"

namespace json = boost::json;

// The expected text is made by parsing and writing the same input, so the two ways are compared
// with each other and not with fixed strings. The prefix shows that the function appends and
// leaves what was there.
TEST(AnswerText, StoredTextsComeOutAsTheWrittenDocument) {
  const std::string texts[] = {
      R"({"a":1,"b":[1,2.0,-0.0,1e25,1.5e-9,123456789012345678901234],"c":{"d":null,"e":true}})",
      R"( { "x" : "a\u00e9\/\"\\\n\u0001" , "y" : [ ] , "z" : { } } )",
      R"("just a text")",
      R"(18446744073709551615)",
      R"([[[[]]],{"k":[{"k":[]}]}])",
      R"({"":"","\u0000":0})",
  };
  for (const auto& text : texts) {
    std::string out = "prefix";
    ASSERT_TRUE(AppendCanonicalJson(out, text)) << text;
    EXPECT_EQ(out, "prefix" + SerializeJson(json::parse(text))) << text;
  }
  // The row of 40 nested brackets goes past the depth of 32 that Boost.JSON's parser allows by
  // default; the last text holds a byte that is not valid UTF-8.
  const std::string refused[] = {
      R"({"a":1,"a":2})",  // parsing keeps one of them: left to the parser
      R"({"a":)", "nonsense", R"({"a":1} trailing)", std::string(40, '[') + std::string(40, ']'),
      "\"\xff\"",
  };
  for (const auto& text : refused) {
    std::string out = "prefix";
    EXPECT_FALSE(AppendCanonicalJson(out, text)) << text;
    // A refusal must leave the output untouched, even if it comes late in the text, so that the
    // caller can write the value another way in the same place.
    EXPECT_EQ(out, "prefix");
  }
}

using AnswerTextPull = ServiceFixture;

TEST_F(AnswerTextPull, RequestUpdateAnswersAsTheDocumentFormDid) {
  // Rows of every kind: odd texts, a deletion, rows in two languages.
  auto& db = service_->Database();
  // Two of these are texts AppendCanonicalJson does not take, so the answer has to switch between
  // both ways within one table.
  for (const std::string data : {R"({"n":"x","v":1.0})", "not json", R"({"a":1,"a":2})", R"("plain")"}) {
    TServiceRow row;
    row.data = data;
    row.indexChar = "é\"";
    db.WriteRow("demo", "t2000001", row, "admin", kFirstOwnID);
  }
  // Deletes the row just written last, which has the highest ID.
  db.DeleteRow("demo", "t2000001", db.MaxID("demo", "t2000001"), "admin");
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"tolva", "languages"}, {"tolva", "translator"}, {"tolva", "msds"}, {"demo", "t2000001"},
      {"demo", "users"}, {"tolva", "nosuchtable"}};
  for (const std::string lang : {"CZ", ""}) {
    json::array triples, expected;
    for (const auto& [schema, table] : tables) {
      triples.push_back(json::value(schema));
      triples.push_back(json::value(table));
      triples.push_back(0);
      auto rows = db.RowsSince(schema, table, 0, lang);
      // Tables without rows are left out of the expected answer, as with the unknown table in the
      // list.
      if (!rows.empty()) expected.push_back(TableAnswer(table, schema, std::move(rows)));
    }
    TEnvelopeFields f;
    f.function = "requestupdate";
    f.lang = lang;
    f.lic = "demo";
    f.user = "admin";
    TServiceRequest request;
    request.endpoint = static_cast<int>(TServiceEndpoint::Db);
    request.body = InsertPayload(BuildRequestEnvelope(f), json::serialize(triples));
    request.bearer = TestToken("requestupdate");
    const auto r = service_->Handle(request);
    ASSERT_EQ(r.status, 200) << r.body.substr(0, 300);
    // The time cannot be known beforehand, so it is read from the answer and put into the expected
    // text. The rest must then match byte for byte.
    const auto time = json::parse(r.body).as_object().at("time").as_int64();
    EXPECT_EQ(r.body, MakeAnswer(TServiceResult::Ok, expected, time)) << "language \"" << lang << "\"";
  }
}
