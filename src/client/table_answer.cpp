// Splitting a table answer with the tolerant cursor.
#include "client/table_answer.h"

#include "foundation/text_editing.h"
#include "foundation/tolerant_json.h"

using tolerant_json::JsonCursor;
using tolerant_json::ValueKind;

namespace {
// One member's value of the object at the cursor; false at the object's end.
bool NextMember(JsonCursor& c, ValueKind& kind, std::string_view& raw) {
  std::string_view name;
  bool escaped = false;
  if (c.Peek() == '}') return false;
  if (!c.ReadName(name, escaped) || !c.Consume(':')) return false;
  if (!c.SkipValueFast(kind, raw)) return false;
  c.Consume(',');
  return true;
}
}  // namespace

std::vector<TTableAnswerPart> SplitTableAnswer(std::string_view text) {
  std::vector<TTableAnswerPart> parts;
  JsonCursor c(text);
  c.Consume('[');
  while (c.Consume('{')) {
    TTableAnswerPart part;
    ValueKind kind;
    std::string_view raw;
    if (!NextMember(c, kind, raw)) break;
    part.table = tolerant_json::ValueText(kind, raw);
    if (!NextMember(c, kind, raw)) break;
    part.schema = TrimQuotedToken(tolerant_json::ValueText(kind, raw));
    if (!NextMember(c, kind, raw) || kind != ValueKind::Array) break;
    part.rows = raw;
    while (NextMember(c, kind, raw)) {
    }
    if (!c.Consume('}')) break;
    parts.push_back(std::move(part));
    c.Consume(',');
  }
  return parts;
}
