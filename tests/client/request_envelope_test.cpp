// Envelope texts as the client writes them and the service reads them.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "client/request_envelope.h"
#include "foundation/tolva_exception.h"

// Builds envelope texts from TEnvelopeFields, fills them and parses them back. The order of calls
// matters: BuildRequestEnvelope leaves a [%] slot in data, InsertPayload puts the payload there,
// and AppendUpload then adds its member behind data. ParseRequestEnvelope reads the finished text
// or throws ETolvaException naming what is wrong.
TEST(RequestEnvelope, MembersInOrderWithPayloadSlot) {
  TEnvelopeFields f{"requestupdate", "jan", 5, "demo", "CZ", "1.0", "Linux DeM", 0};
  const std::string envelope = BuildRequestEnvelope(f);
  EXPECT_EQ(envelope,
            R"({"function":"requestupdate","user":"jan","ur":5,"lic":"demo","lang":"CZ",)"
            R"("ver":"1.0","os":"Linux DeM","log":0,"data":[%]})");
  EXPECT_EQ(InsertPayload(envelope, "test"),
            R"({"function":"requestupdate","user":"jan","ur":5,"lic":"demo","lang":"CZ",)"
            R"("ver":"1.0","os":"Linux DeM","log":0,"data":[test]})");
}

TEST(RequestEnvelope, LicAndLangAreProperJsonStrings) {
  // A quote and a backslash would end or bend a JSON string if written raw, so they come back
  // unchanged only when escaped on writing.
  TEnvelopeFields f{"test", "u\"1", 0, "de\"mo", "C\\Z", "", "", 1};
  const auto parsed = ParseRequestEnvelope(InsertPayload(BuildRequestEnvelope(f), "1"));
  EXPECT_EQ(parsed.fields.lic, "de\"mo");
  EXPECT_EQ(parsed.fields.lang, "C\\Z");
  EXPECT_EQ(parsed.fields.user, "u\"1");
}

TEST(RequestEnvelope, PercentInFieldsDoesNotCatchThePayload) {
  // The user text equals the slot and stands before it, so replacing the first [%] found would put
  // the 7 into user and leave data unfilled.
  TEnvelopeFields f{"test", "[%]", 0, "demo", "CZ", "", "", 1};
  const auto parsed = ParseRequestEnvelope(InsertPayload(BuildRequestEnvelope(f), "7"));
  EXPECT_EQ(parsed.fields.user, "[%]");
  EXPECT_EQ(boost::json::serialize(parsed.data), "[7]");
}

TEST(RequestEnvelope, UploadMemberFollowsData) {
  TEnvelopeFields fields;
  fields.function = "updatedata";
  const std::string text =
      AppendUpload(InsertPayload(BuildRequestEnvelope(fields), "{}"), R"({"files":["a.pdf"]})");
  // The upload goes inside the outer object, hence the two closing braces at the end.
  EXPECT_NE(text.find(R"("data":[{}],"upload":{"files":["a.pdf"]}})"), std::string::npos);
  EXPECT_TRUE(ParseRequestEnvelope(text).upload.has_value());
  EXPECT_THROW(AppendUpload(text, "7"), ETolvaException);
  EXPECT_THROW(AppendUpload(text, "{"), ETolvaException);
}

TEST(RequestEnvelope, HomeModeSuffixes) {
  // The suffix brings its own leading space, so it can be joined straight to a system name, as in
  // "Linux DeM".
  EXPECT_EQ(HomeModeSuffix(0), " DeM");
  EXPECT_EQ(HomeModeSuffix(1), " DeS");
  EXPECT_EQ(HomeModeSuffix(2), " DeD");
  EXPECT_EQ(HomeModeSuffix(3), " HTML");
  EXPECT_EQ(HomeModeSuffix(std::nullopt), " DeI");
}

TEST(RequestEnvelope, MalformedBodiesGetClearErrors) {
  // From the third case on the body is valid JSON and breaks a single rule, so the message
  // expected is not in doubt.
  const struct {
    const char* body;
    const char* says;
  } cases[] = {
      {"", "malformed JSON"},
      {"{\"function\":\"test\",", "malformed JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"data":[]})", "missing \"function\""},
      {R"({"function":7,"data":[]})", "\"function\" is not a text"},
      {R"({"function":"x","ur":"5","data":[]})", "\"ur\" is not an integer"},
      {R"({"function":"x"})", "missing \"data\""},
      {R"({"function":"x","data":{}})", "\"data\" is not an array"},
      {R"({"function":"x","data":[],"upload":"a"})", "\"upload\" is not an object"},
  };
  for (const auto& c : cases) {
    try {
      ParseRequestEnvelope(c.body);
      // Reached only when nothing was thrown; it records the failure and the loop goes on to the
      // next body.
      ADD_FAILURE() << c.body;
    } catch (const ETolvaException& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}
