// Splitting a table answer with the tolerant cursor.
#include "client/table_answer.h"

#include "foundation/text_editing.h"
#include "foundation/tolerant_json.h"

using tolerant_json::JsonCursor;
using tolerant_json::ValueKind;

namespace {
// One member's value of the object at the cursor; false at the object's end.
bool NextMember(JsonCursor& c, ValueKind& kind, std::string_view& raw) {
  // Read only to get past it, since members count by position.
  std::string_view name;
  bool escaped = false;
  // The brace is left for the caller. A malformed member also gives false, so callers tell the two
  // apart by trying to consume the '}'.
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
    // Leaving the loop drops the part in progress and keeps those already finished.
    if (!NextMember(c, kind, raw)) break;
    part.table = tolerant_json::ValueText(kind, raw);
    if (!NextMember(c, kind, raw)) break;
    part.schema = TrimQuotedToken(tolerant_json::ValueText(kind, raw));
    if (!NextMember(c, kind, raw) || kind != ValueKind::Array) break;
    part.rows = raw;
    // Skips members after the third. The loop also ends at a malformed one, which the test for '}'
    // below then catches.
    while (NextMember(c, kind, raw)) {
    }
    if (!c.Consume('}')) break;
    parts.push_back(std::move(part));
    c.Consume(',');
  }
  return parts;
}

namespace {
// A scalar holding a quote or bracket is taken apart differently by the
// container skip; such answers take the usual way.
bool PlainValue(ValueKind kind, std::string_view raw) {
  if (kind == ValueKind::String || kind == ValueKind::Object || kind == ValueKind::Array) return true;
  return raw.find_first_of("\"[]{}") == std::string_view::npos;
}

bool NextPlainMember(JsonCursor& c, ValueKind& kind, std::string_view& raw) {
  return NextMember(c, kind, raw) && PlainValue(kind, raw);
}
}  // namespace

bool SplitTableArray(JsonCursor& c, std::vector<TTableAnswerPart>& parts) {
  parts.clear();
  if (!c.Consume('[')) return false;
  // An empty array is a regular answer with no parts, not a failure.
  if (c.Consume(']')) return true;
  for (;;) {
    if (!c.Consume('{')) return false;
    TTableAnswerPart part;
    ValueKind kind;
    std::string_view raw;
    if (!NextPlainMember(c, kind, raw)) return false;
    part.table = tolerant_json::ValueText(kind, raw);
    if (!NextPlainMember(c, kind, raw)) return false;
    part.schema = TrimQuotedToken(tolerant_json::ValueText(kind, raw));
    if (!NextMember(c, kind, raw) || kind != ValueKind::Array) return false;
    part.rows = raw;
    for (;;) {
      // Tested here because NextPlainMember gives the same false for the object's end and for a
      // bad member, and only the latter may fail the walk.
      if (c.Peek() == '}') break;
      if (!NextPlainMember(c, kind, raw)) return false;
    }
    if (!c.Consume('}')) return false;
    parts.push_back(std::move(part));
    // Stricter than SplitTableAnswer, which also takes objects without a comma between them. After
    // a trailing comma the next round finds no '{' and gives false.
    if (c.Consume(',')) continue;
    return c.Consume(']');
  }
}

std::vector<TTableAnswerPart> PartsAt(std::string_view payload, const std::vector<TTablePartPlace>& places) {
  std::vector<TTableAnswerPart> parts;
  parts.reserve(places.size());
  // The views are made from offsets, so the payload must have reached its final place and must
  // outlive the parts. A start beyond its end makes substr throw; a size that is too large is cut.
  for (const TTablePartPlace& place : places)
    parts.push_back({place.table, place.schema, payload.substr(place.rowsAt, place.rowsSize)});
  return parts;
}
