// Field access on record documents.
#include "store/doc_fields.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

// The order of the fields matters, since the tests also address them by position: n is 0, no is 1,
// f is 2, b is 3, z is 4 and s is 5. The space in " 42" is there for the integer test.
json::value Doc() { return json::parse(R"({"n":"abc","no":12,"f":1.5,"b":true,"z":null,"s":" 42"})"); }

TEST(DocFields, ReadByNameAndPosition) {
  const json::value doc = Doc();
  EXPECT_EQ(DocGetValue(doc, 0), json::value("abc"));
  EXPECT_EQ(DocGetValue(doc, "no"), json::value(12));
  EXPECT_TRUE(DocGetValue(doc, "missing").is_null());
  // Six fields, so 6 is the first position past the end; like -1 and an unknown name it gives null
  // and raises nothing.
  EXPECT_TRUE(DocGetValue(doc, 6).is_null());
  EXPECT_TRUE(DocGetValue(doc, -1).is_null());
  // A JSON value works as a key too: a number is taken as a position, a string as a name.
  EXPECT_EQ(DocGetValue(doc, json::value(1)), json::value(12));
  EXPECT_EQ(DocGetValue(doc, json::value("n")), json::value("abc"));
  EXPECT_TRUE(DocGetValue(doc, json::value(true)).is_null());  // names no field
  EXPECT_EQ(DocGetName(doc, 1), "no");
  EXPECT_EQ(DocGetName(doc, 9), "");
  EXPECT_EQ(DocCount(doc), 6u);
  EXPECT_EQ(DocCount(json::value()), 0u);
}

TEST(DocFields, TextConversion) {
  const json::value doc = Doc();
  struct Case {
    TDocKey key;
    const char* text;
  } cases[] = {{"n", "abc"}, {"no", "12"}, {"f", "1.5"}, {"b", "1"}, {"z", ""}, {"missing", ""}, {4, ""}, {2, "1.5"}};
  // True reads as "1"; null and a missing field both read as empty text. The keys 4 and 2 reach z
  // and f by position.
  for (const Case& c : cases) EXPECT_EQ(DocGetUTF8(doc, c.key), c.text);
  EXPECT_EQ(DocGetString(doc, "n"), QString("abc"));
  // Numbers read back as the same value and never in an exponent form.
  EXPECT_EQ(JsonValueToUTF8(json::value(0.1 + 0.2)), "0.30000000000000004");
  EXPECT_EQ(JsonValueToUTF8(json::parse(R"({"a":[0.1,1e-3]})")), R"({"a":[0.1,0.001]})");
}

TEST(DocFields, Int64) {
  const json::value doc = Doc();
  EXPECT_EQ(DocGetInt64(doc, "no"), 12);
  EXPECT_EQ(DocGetInt64(doc, "s"), 42);
  EXPECT_EQ(DocGetInt64(doc, "missing"), 0);
  EXPECT_EQ(DocGetInt64(doc, "n"), 0);
  // A fraction is not cut to 1: 1.5 gives 0, like text that is no number.
  EXPECT_EQ(DocGetInt64(doc, "f"), 0);
  EXPECT_EQ(DocGetInt64(doc, "z"), 0);
}

TEST(DocFields, SetValueParsesArrayTexts) {
  struct Case {
    const char* text;
    const char* stored;  // the field as JSON afterwards
  } cases[] = {
      {"[1,2],[3,4]", "[[1,2],[3,4]]"},
      {"[[1,2],[3,4]]", "[[1,2],[3,4]]"},
      {"[1,2]", "[1,2]"},
      {"[1,2", R"("[1,2")"},
      {"[]", "[]"},
      {"[", R"("[")"},
      {"plain", R"("plain")"},
  };
  // Arrays listed without outer brackets are wrapped into one, so "[1,2],[3,4]" becomes
  // [[1,2],[3,4]]. Text that starts like an array but does not parse is stored unchanged as a
  // string.
  for (const Case& c : cases) {
    json::value doc = Doc();
    ASSERT_TRUE(DocSetValue(doc, "x", json::value(c.text)));
    EXPECT_EQ(json::serialize(DocGetValue(doc, "x")), c.stored) << c.text;
  }
}

TEST(DocFields, SetValueByNameAndPosition) {
  json::value doc = Doc();
  ASSERT_TRUE(DocSetValue(doc, "new", json::value(5)));
  // A new name is appended, here at position 6; setting an existing name or position keeps the
  // field in its place.
  EXPECT_EQ(DocGetName(doc, 6), "new");
  ASSERT_TRUE(DocSetValue(doc, "n", json::value("x")));
  EXPECT_EQ(DocGetName(doc, 0), "n");
  EXPECT_EQ(DocGetUTF8(doc, 0), "x");
  ASSERT_TRUE(DocSetValue(doc, 1, json::value("y")));
  EXPECT_EQ(DocGetUTF8(doc, "no"), "y");
  // A position past the end is refused and adds nothing, so the count is the six original fields
  // plus "new".
  EXPECT_FALSE(DocSetValue(doc, 99, json::value("y")));
  EXPECT_EQ(DocCount(doc), 7u);

  // A null document becomes an object with the first field set.
  json::value empty;
  ASSERT_TRUE(DocSetValue(empty, "a", json::value(1)));
  EXPECT_EQ(json::serialize(empty), R"({"a":1})");
}

}  // namespace
