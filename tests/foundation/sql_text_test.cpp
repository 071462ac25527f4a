// The SQL quoting helper and the field-name check.
#include <gtest/gtest.h>

#include "foundation/sql_text.h"
#include "foundation/tolva_exception.h"

namespace {

// Only apostrophes change; double quotes, semicolons and dashes stay. A lone apostrophe becomes
// four: the opening one, the doubled pair and the closing one. The JSON form escapes the enclosing
// pair as well.
TEST(SqlText, QuotingDoublesApostrophes) {
  struct Case {
    std::string_view text, quoted, jsonQuoted;
  } cases[] = {{"O'Neil", "'O''Neil'", "\\u0027O\\u0027\\u0027Neil\\u0027"},
               {"", "''", "\\u0027\\u0027"},
               {"'", "''''", "\\u0027\\u0027\\u0027\\u0027"},
               {"a\"b;--", "'a\"b;--'", "\\u0027a\"b;--\\u0027"}};
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteSQLText(c.text), c.quoted) << c.text;
    EXPECT_EQ(QuoteSQLText(c.text, TSQLQuote::JsonEscaped), c.jsonQuoted) << c.text;
  }
}

TEST(SqlText, FieldNames) {
  for (std::string_view good : {"id", "Name_2", "_x", "indexchar"}) {
    EXPECT_TRUE(IsSQLFieldName(good)) << good;
    EXPECT_EQ(CheckSQLFieldName(good), good);
  }
  // Letters outside ASCII are refused, and so is a dot, which means a qualified name cannot be
  // passed as one field name.
  for (std::string_view bad : {"", "a b", "a'", "x;drop", "n\xC3\xA1zev", "a-b", "a.b"}) {
    EXPECT_FALSE(IsSQLFieldName(bad)) << bad;
    // The error is caught by hand because its code is checked too, and ADD_FAILURE reports a call
    // that returns normally.
    try {
      CheckSQLFieldName(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_invalid_name));
    }
  }
}

}  // namespace
