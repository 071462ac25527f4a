// Table answers of the data service: a JSON array of objects whose members are
// read by position: 1. table name, 2. schema, 3. the rows (a JSON array).
// Split without building documents, so the rows reach the merge as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TTableAnswerPart {
  std::string table;
  std::string schema;     // trimmed as the client takes it ("_x" gives "x")
  std::string_view rows;  // the rows' JSON text, a view into the answer
};

// The objects of a table answer (also a bare sequence of objects), in order;
// reading stops at the end or at a value that is not such an object.
std::vector<TTableAnswerPart> SplitTableAnswer(std::string_view text);
