// Table answers of the data service: a JSON array of objects whose members are
// read by position: 1. table name, 2. schema, 3. the rows (a JSON array).
// Split without building documents, so the rows reach the merge as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/tolerant_json.h"

struct TTableAnswerPart {
  std::string table;
  std::string schema;     // trimmed as the client takes it ("_x" gives "x")
  std::string_view rows;  // the rows' JSON text, a view into the answer
};

// The objects of a table answer (also a bare sequence of objects), in order;
// reading stops at the end or at a value that is not such an object.
std::vector<TTableAnswerPart> SplitTableAnswer(std::string_view text);

// A part whose rows are kept as their place in the payload text, which may
// still move (a short text moves with its string).
struct TTablePartPlace {
  std::string table;
  std::string schema;
  std::size_t rowsAt = 0;
  std::size_t rowsSize = 0;
};
// The parts at their places in the payload text.
std::vector<TTableAnswerPart> PartsAt(std::string_view payload, const std::vector<TTablePartPlace>& places);

// The array of table objects at the cursor read in the same walk that finds
// its end, so a large answer is not skipped once and split again. True with
// the cursor after the array and exactly the parts SplitTableAnswer gives for
// its text; false (cursor and parts unspecified) for anything less regular,
// which the caller then skips and splits the usual way.
bool SplitTableArray(tolerant_json::JsonCursor& cursor, std::vector<TTableAnswerPart>& parts);
