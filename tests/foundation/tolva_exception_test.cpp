// ETolvaException keeps its code, texts and the code's name.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"

TEST(TolvaException, CodeNamesFollowTheNumbering) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{0, "Err_Unique_Value"}, {1, ""},  {6, "Err_data_parse"},
               {76, "Err_UnableDeleteAou"}, {77, ""}, {503, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(ErrorName(c.code), c.name) << c.code;
}

TEST(TolvaException, FirstTextIsTheDetail) {
  ETolvaException e(TError::Err_data_parse, {"first", "second"});
  EXPECT_EQ(e.Code(), 6);
  EXPECT_EQ(e.Detail(), "first");
  EXPECT_EQ(e.ErrorName(), "Err_data_parse");
}
