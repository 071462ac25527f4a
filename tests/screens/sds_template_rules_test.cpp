// The template editor's headless rules: which rows a tab shows, the kinds of
// structure rows, the values object and when a save changes anything.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/sds_template_rules.h"

namespace json = boost::json;

namespace {

TEST(SdsTemplateRules, TabRowsBySectionThenID) {
  // The rows carry only the two fields that decide the tab and the order.
  const auto row = [](std::int64_t id, double section) {
    TSdsStructureRow r;
    r.id = id;
    r.section = section;
    return r;
  };
  // The rows are deliberately out of order: 7 stands before 6 with the same section, so a sort by
  // section alone would leave them as 7, 6.
  const std::vector<TSdsStructureRow> rows{row(7, 3.5), row(1, 3.99), row(2, 3), row(3, 3.995),
                                           row(4, 4.0), row(5, 2.99), row(6, 3.5), row(8, 16.5)};
  struct Case {
    int tab;
    // A tab takes sections from its own number up to and including .99: 3 and 3.99 are on tab 3,
    // 4.0 is on tab 4 and 2.99 on tab 2. A tab without rows gives an empty list.
    std::vector<std::int64_t> ids;
  } cases[] = {
      {3, {2, 6, 7, 1}},  // 3.995 is on no tab; equal sections keep their IDs' order
      {4, {4}},
      {2, {5}},
      {16, {8}},
      {5, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> ids;
    for (const TSdsStructureRow& r : SdsTabRows(rows, c.tab)) ids.push_back(r.id);
    EXPECT_EQ(ids, c.ids) << "tab " << c.tab;
  }
}

TEST(SdsTemplateRules, SectionNumbersReadWithoutTheLocale) {
  struct Case {
    // Blanks around the number are accepted, but the rest of the text must be read in full, so
    // "1.1a" fails. The point is the only decimal sign, whatever the system's language uses.
    const char* text;
    bool ok;
    double section;
  } cases[] = {{"2.1", true, 2.1}, {" 16 ", true, 16}, {"3.99", true, 3.99}, {"2,1", false, 0},
               {"", false, 0},     {"x", false, 0},    {"1.1a", false, 0}};
  for (const Case& c : cases) {
    // The value is checked only after a successful read; on failure the test makes no demand on
    // what the variable holds.
    double section = -1;
    EXPECT_EQ(SdsSectionOf(c.text, section), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(section, c.section) << c.text;
  }
}

TEST(SdsTemplateRules, KindsAndWhichReadAValue) {
  struct Case {
    // The type text must match as a whole and in upper case: "gb" and "GBVX" are of no kind. The
    // empty text is the ordinary field.
    const char* typ;
    TSdsRowKind kind;
    bool group, readsValue;
  } cases[] = {
      {"L", TSdsRowKind::Label, false, false},          {"", TSdsRowKind::Field, false, true},
      {"D", TSdsRowKind::Pending, false, false},        {"E", TSdsRowKind::Fixed, false, false},
      {"GBVF", TSdsRowKind::GroupField, true, true},    {"GBV", TSdsRowKind::GroupCaptionField, true, true},
      {"GBVD", TSdsRowKind::GroupDisabled, true, false}, {"GB", TSdsRowKind::Group, true, false},
      {"P", TSdsRowKind::None, false, false},           {"gb", TSdsRowKind::None, false, false},
      {"GBVX", TSdsRowKind::None, false, false},
  };
  // The same key is asked for with each kind, so a difference in the answer can come only from the
  // kind.
  const json::object values{{"K", "text"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SdsRowKind(c.typ), c.kind) << c.typ;
    EXPECT_EQ(SdsKindIsGroup(c.kind), c.group) << c.typ;
    // A disabled group shows nothing whatever its shortcut holds.
    EXPECT_EQ(SdsShortcutValue(values, c.kind, "K"), c.readsValue ? "text" : "") << c.typ;
  }
}

TEST(SdsTemplateRules, StoredValueForms) {
  struct Case {
    // The stored text may hold the object itself or a JSON string that contains it, which needs a
    // second parse. Anything that does not end in an object, such as a list, null or broken text,
    // gives an empty object instead of an error.
    const char* stored;
    json::object values;
  } cases[] = {
      {R"("{\"A\":\"x\"}")", {{"A", "x"}}},  // the text of an object, as the record keeps it
      {R"({"A":"x"})", {{"A", "x"}}},
      {"null", {}},
      {"", {}},
      {R"("{not json")", {}},
      {"[1,2]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SdsParseValues(c.stored), c.values) << c.stored;
}

TEST(SdsTemplateRules, AnEmptiedFieldRemovesItsMember) {
  json::object values{{"A", "old"}, {"B", "kept"}};
  // The text is trimmed before it is stored. Text that is blank after trimming removes the member,
  // so no empty values are kept.
  EXPECT_TRUE(SdsStoreValue(values, "A", "  new text "));
  EXPECT_EQ(values.at("A"), "new text");
  EXPECT_TRUE(SdsStoreValue(values, "A", "   "));
  EXPECT_FALSE(values.contains("A"));
  // Without a shortcut there is no member to write to, so the call reports false and the object
  // stays as it was.
  EXPECT_FALSE(SdsStoreValue(values, "", "lost"));
  EXPECT_EQ(values, (json::object{{"B", "kept"}}));
}

TEST(SdsTemplateRules, ASaveChangesOnlyWhatDiffers) {
  const json::object values{{"A", "x"}, {"B", "y"}};
  // The stored text is compared by its parsed members, so a plain comparison of strings would
  // wrongly report a change here.
  const char* stored = R"({"B": "y", "A": "x"})";  // other order and spacing: the same texts
  struct Case {
    const char* name;
    const char* language;
    json::object values;
    bool changed;
  } cases[] = {
      {"T", "CZ", values, false},
      {"T", "EN", values, true},  // only the language
      {"T2", "CZ", values, true},
      {"T", "CZ", {{"A", "x"}}, true},
  };
  // The stored name is "T" and the stored language "CZ". A difference in the name, the language or
  // the values is enough, and a member that is gone, like B in the last case, counts as one.
  for (const Case& c : cases)
    EXPECT_EQ(SdsTemplateChanged(c.values, stored, c.name, "T", c.language, "CZ"), c.changed)
        << c.name << " " << c.language;
}

TEST(SdsTemplateRules, StatusCaption) {
  struct Case {
    // The label wins and the group's text is used when the label is empty. The result is trimmed,
    // a line break becomes one blank, and it ends in one colon and a blank however many colons the
    // label had.
    const char* label;
    const char* group;
    const char* caption;
  } cases[] = {{"Trade name:", "", "Trade name: "},
               {"", " 1.4 Emergency telephone number ", "1.4 Emergency telephone number: "},
               {"Two\r\nlines", "", "Two lines: "},
               {"Ends with::", "", "Ends with: "}};
  for (const Case& c : cases) EXPECT_EQ(SdsStatusCaption(c.label, c.group), c.caption) << c.label;
}

TEST(SdsTemplateRules, GroupSlots) {
  TSdsGroupSlots boxes;
  EXPECT_EQ(boxes.Find(1.1), -1);
  EXPECT_EQ(boxes.Register(1.1), 0);
  // Registering the same section again takes a further slot instead of returning the old one.
  EXPECT_EQ(boxes.Register(1.1), 1);
  EXPECT_EQ(boxes.Find(1.1), 0);  // the first box of a section takes its fields
  // The loop starts at 2 because two slots are taken, and its sections start at 2.02 so that none
  // equals 1.1. Once it is done every slot is in use, and a further section is refused and not
  // remembered.
  for (int i = 2; i < TSdsGroupSlots::kSlots; ++i) EXPECT_EQ(boxes.Register(2 + i * 0.01), i);
  EXPECT_EQ(boxes.Register(9.9), -1);
  EXPECT_EQ(boxes.Find(9.9), -1);
}

}  // namespace
