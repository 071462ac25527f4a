// JSON object templates.
#include "store/json_skeleton.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "foundation/service_rows.h"

namespace json = boost::json;

namespace {

// Builds templates of JSON objects from field names, with a question mark where each value goes,
// and fills them into objects that the service row reader accepts. The template can be made at
// once or grown field by field, with or without a leading identifier. Copying of update records is
// checked at the end.
TEST(JsonSkeleton, TemplateText) {
  TJSonSkeleton s;
  InitSkeleton(s, {"a", "b"}, TSkeletonID::With);
  EXPECT_EQ(s.templ, R"({"ID":?,'a':?,'b':?})");
  InitSkeleton(s, {}, TSkeletonID::Without);  // keeps the names
  EXPECT_EQ(s.templ, "{'a':?,'b':?}");
  InitSkeleton(s, {"a"}, TSkeletonID::Without);
  EXPECT_EQ(s.templ, "{'a':?}");
}

TEST(JsonSkeleton, AddFieldEqualsLongerInit) {
  for (TSkeletonID withID : {TSkeletonID::With, TSkeletonID::Without}) {
    TJSonSkeleton grown, direct;
    InitSkeleton(grown, {"a", "b"}, withID);
    AddSkeletonField(grown, "c", withID);
    InitSkeleton(direct, {"a", "b", "c"}, withID);
    EXPECT_EQ(grown.templ, direct.templ);
    EXPECT_EQ(grown.names, direct.names);
  }
}

TEST(JsonSkeleton, Filling) {
  TJSonSkeleton s;
  // The last name contains a question mark itself. Filling must leave it alone and put the value
  // in the place after the colon.
  InitSkeleton(s, {"t", "n", "e", "q?"}, TSkeletonID::With);
  // The 7 goes to "ID" and the values follow in the order of the names. Empty text is written as
  // null.
  EXPECT_EQ(SkeletonToJSON(s, {json::value("say \"hi\""), json::value(2.5), json::value(""), json::value(true)}, 7),
            R"({"ID":7,'t':"say \"hi\"",'n':2.5,'e':null,'q?':true})");
  // Without an identifier the values fill "ID" too; missing values are null.
  EXPECT_EQ(SkeletonToJSON(s, {json::value(1), json::value("x")}),
            R"({"ID":1,'t':"x",'n':null,'e':null,'q?':null})");
}

TEST(JsonSkeleton, FilledObjectsReadAsRows) {
  TJSonSkeleton s;
  InitSkeleton(s, {"t", "v"}, TSkeletonID::With);
  const std::string rows = "[" + SkeletonToJSON(s, {json::value("it's"), json::value(0.1)}, 15) + "," +
                           SkeletonToJSON(s, {json::value("b"), json::value(1e-5)}, 16) + "]";
  const TServiceRowTable table = TServiceRowTable::Read(rows);
  ASSERT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.Columns(), (std::vector<std::string>{"ID", "t", "v"}));
  // The raw cell keeps its double quotes, and the apostrophe inside does not clash with the
  // single-quoted names.
  EXPECT_EQ(table.At(0, 1).raw, R"("it's")");
  EXPECT_EQ(table.At(0, 2).raw, "0.1");
  EXPECT_EQ(table.At(1, 2).raw, "0.00001") << "a number is written as a plain decimal";
}

}  // namespace

namespace {

TEST(JsonSkeleton, CopyUpdateRecords) {
  // Starts with a record so that the copy of an empty list proves the target is replaced, not
  // appended to.
  TUpdateRecordArray target{{uaAdded, 1}};
  CopyUpdateRecords({}, target);
  EXPECT_TRUE(target.empty());
  const TUpdateRecordArray source{{uaDeleted, 5}, {uaUpdated, 2000001}};
  CopyUpdateRecords(source, target);
  EXPECT_EQ(target, source);
}

}  // namespace
