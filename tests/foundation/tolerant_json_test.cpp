// The tolerant cursor reads the service's loose JSON and refuses broken texts.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"

using tolerant_json::ValueKind;

// Reads JSON that may have unquoted or single-quoted member names, and refuses text that is broken
// in other ways. The cursor reports the kind of a value and a view of its raw text, and Strict
// tells whether that text was already standard JSON. The other functions take such raw text
// further: they unescape it, read integers, find members, or turn it into strict JSON or a parsed
// value.
TEST(TolerantJson, ReadsValuesWithTheirRawText) {
  struct Case {
    const char* text;
    bool ok;
    ValueKind kind;
    const char* raw;
    // Compared for successful reads alone; in the failing rows it is a filler, like kind and raw.
    bool strict;
  } cases[] = {
      {R"( "a\"b" ,)", true, ValueKind::String, R"("a\"b")", true},
      {"-12.5e3]", true, ValueKind::Number, "-12.5e3", true},
      {"0", true, ValueKind::Number, "0", true},
      {R"({"a":[1,{"b":null}],"c":true})", true, ValueKind::Object, R"({"a":[1,{"b":null}],"c":true})", true},
      {"{a:1, b_2:{c:2}}", true, ValueKind::Object, "{a:1, b_2:{c:2}}", false},
      {"[]", true, ValueKind::Array, "[]", true},
      {"false", true, ValueKind::False, "false", true},
      {"nul", false, ValueKind::None, "", true},
      {"01", true, ValueKind::Number, "0", true},  // the cursor stops after 0
      {"-", false, ValueKind::None, "", true},
      {"1.", false, ValueKind::None, "", true},
      {R"("abc)", false, ValueKind::None, "", true},
      {R"("bad \x escape")", false, ValueKind::None, "", true},
      {"\"tab\tinside\"", false, ValueKind::None, "", true},
      {"{\"a\" 1}", false, ValueKind::None, "", true},
      {"[1,2", false, ValueKind::None, "", true},
      {"{'a':1}", true, ValueKind::Object, "{'a':1}", false},  // names of the object templates
      {"{'a:1}", false, ValueKind::None, "", true},
      {"", false, ValueKind::None, "", true},
  };
  for (const auto& c : cases) {
    // Each case needs its own cursor, since the position and the Strict flag belong to it.
    tolerant_json::JsonCursor cursor(c.text);
    ValueKind kind = ValueKind::None;
    std::string_view raw;
    ASSERT_EQ(cursor.ReadValue(kind, raw), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(kind, c.kind) << c.text;
    // The raw text keeps its quotes and escapes but not the blanks around the value, nor the comma
    // or bracket that follows.
    EXPECT_EQ(raw, c.raw) << c.text;
    EXPECT_EQ(cursor.Strict(), c.strict) << c.text;
  }
}

TEST(TolerantJson, DeepNestingIsRefusedNotFollowed) {
  // Following 100000 open brackets by recursion could exhaust the stack, so the reader has to give
  // up at some depth and report failure.
  const std::string deep(100000, '[');
  tolerant_json::JsonCursor cursor(deep);
  ValueKind kind;
  std::string_view raw;
  EXPECT_FALSE(cursor.ReadValue(kind, raw));
  EXPECT_THROW(tolerant_json::Parse(deep), ETolvaException);
}

// The fast skip reads long containers in blocks: every end, quote, escape
// and bracket is tried at every offset within a block.
TEST(TolerantJson, FastSkipFindsTheEndAtAnyOffset) {
  struct Case {
    const char* inner;  // put after a padding string at each offset
    bool ok;
  } cases[] = {
      {R"("a\"]}[{")", true},
      {R"("\\",{"b":[1,2,{"c":"}"}]},"x")", true},
      {R"([[[[[]]]]],{},"]]]]]]]]]]]]]]]]]]")", true},
      {R"("unterminated \")", false},
      {R"([[[[1,2)", false},
      {R"("ends with a backslash\)", false},
  };
  for (const auto& c : cases) {
    // Each step moves the inner text one byte further, so its quotes, escapes and brackets fall on
    // 40 successive offsets.
    for (int pad = 0; pad < 40; ++pad) {
      for (const char open : {'[', '{'}) {
        const char close = open == '[' ? ']' : '}';
        // With pad 2 the value is ["pp",inner] for a bracket and {"k":"pp","v":[inner]} for a
        // brace; the inner list is needed because an object cannot hold bare values.
        std::string value(1, open);
        value += open == '{' ? "\"k\":" : "";
        value += "\"" + std::string(static_cast<std::size_t>(pad), 'p') + "\",";
        if (open == '{') value += "\"v\":[";
        value += c.inner;
        if (open == '{') value += "]";
        value += close;
        // The blanks and ",1]" follow the value, so a skip that runs past its closing bracket is
        // noticed. Using pad % 19 also varies the distance to the end of the text from 3 to 21
        // bytes.
        const std::string text = value + std::string(static_cast<std::size_t>(pad % 19), ' ') + ",1]";
        tolerant_json::JsonCursor cursor(text);
        ValueKind kind = ValueKind::None;
        std::string_view raw;
        ASSERT_EQ(cursor.SkipValueFast(kind, raw), c.ok) << text;
        if (c.ok) {
          EXPECT_EQ(raw, value) << text;
        }
      }
    }
  }
}

TEST(TolerantJson, UnescapesStrings) {
  EXPECT_EQ(tolerant_json::UnescapeString(R"("a\n\"\\\/\u00e9\u010D\ud83d\ude00")"),
            "a\n\"\\/\xC3\xA9\xC4\x8D\xF0\x9F\x98\x80");
  EXPECT_EQ(tolerant_json::UnescapeString(R"("\ud800x")"), "\xEF\xBF\xBDx");  // lone surrogate
  // Strings lose their quotes; other kinds come back as their raw text.
  EXPECT_EQ(tolerant_json::ValueText(ValueKind::String, R"("plain")"), "plain");
  EXPECT_EQ(tolerant_json::ValueText(ValueKind::Number, "12"), "12");
}

// A number must be a plain integer within 64 bits: one above the maximum fails instead of
// wrapping, and "1.0" fails although its value is whole. A string holding digits is accepted, so
// "17" in quotes gives 17.
TEST(TolerantJson, ReadsIntegers) {
  struct Case {
    ValueKind kind;
    const char* raw;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {ValueKind::Number, "42", true, 42},
      {ValueKind::Number, "-9223372036854775808", true, INT64_MIN},
      {ValueKind::Number, "9223372036854775808", false, 0},
      {ValueKind::Number, "1.0", false, 0},
      {ValueKind::String, R"("17")", true, 17},
      {ValueKind::String, R"("x")", false, 0},
      {ValueKind::Null, "null", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(tolerant_json::ReadInt64(c.kind, c.raw, v), c.ok) << c.raw;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.raw;
    }
  }
}

TEST(TolerantJson, FindsTopLevelMembers) {
  // The object has a nested "b" and a top-level "B". Looking for "b" must skip the nested one and
  // match "B" regardless of case. The "]" inside a string must not end the array.
  const char* object = R"({"a":{"b":1},"B":"x\"y","c":[1,"]"],"d":2})";
  struct Case {
    const char* name;
    bool found;
    const char* raw;
  } cases[] = {{"a", true, R"({"b":1})"}, {"b", true, R"("x\"y")"}, {"c", true, R"([1,"]"])"},
               {"d", true, "2"},          {"e", false, ""}};
  for (const auto& c : cases) {
    ValueKind kind;
    std::string_view raw;
    ASSERT_EQ(tolerant_json::FindMember(object, c.name, kind, raw), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(raw, c.raw) << c.name;
    }
  }
  ValueKind kind;
  std::string_view raw;
  // A text that is not an object gives false, the same answer as a missing member.
  EXPECT_FALSE(tolerant_json::FindMember("[1]", "a", kind, raw));
  EXPECT_FALSE(tolerant_json::FindMember("{}", "a", kind, raw));
}

// Strict input comes back unchanged, blank included. Loose input is rebuilt: names get double
// quotes and blanks between tokens are dropped.
TEST(TolerantJson, TurnsLooseTextsIntoStrictJson) {
  EXPECT_EQ(tolerant_json::ToStrictJson(R"({"a": 1})"), R"({"a": 1})");  // strict text kept as written
  EXPECT_EQ(tolerant_json::ToStrictJson(R"({a:1,b:{c:"x"}})"), R"({"a":1,"b":{"c":"x"}})");
  EXPECT_THROW(tolerant_json::ToStrictJson("{a:}"), ETolvaException);
  // Numbers keep their own text; names in single quotes are names.
  EXPECT_EQ(tolerant_json::ToStrictJson("{a:0.1,b:[12345678901234567890123, 1.50]}"),
            R"({"a":0.1,"b":[12345678901234567890123,1.50]})");
  // A double quote inside a single-quoted name is ordinary there, but must be escaped once the
  // name is in double quotes.
  EXPECT_EQ(tolerant_json::ToStrictJson(R"({"ID":15,'n':"x",'a"b':1})"), R"({"ID":15,"n":"x","a\"b":1})");
  EXPECT_THROW(tolerant_json::ToStrictJson("{'n:1}"), ETolvaException);
  // Parse wants the whole text to be one value, whereas the cursor stops after the first.
  EXPECT_THROW(tolerant_json::Parse("[1] x"), ETolvaException);
  const auto v = tolerant_json::Parse(R"([{id:1,data:{x:1.5}}])");
  EXPECT_EQ(v.at(0).at("id").as_int64(), 1);
  EXPECT_EQ(v.at(0).at("data").at("x").as_double(), 1.5);
}
