// Tolerant JSON reading: a cursor that walks JSON texts as the data service and
// older files write them (member names without quotes are accepted) without
// building documents, plus helpers that turn such texts into strict JSON.
// Everything the program writes itself is strict JSON made with Boost.JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace tolerant_json {

enum class ValueKind : std::uint8_t { None, String, Number, Object, Array, True, False, Null };

// A position in a JSON text. Reading functions skip blanks first and leave the
// cursor after what they read; on malformed input they return false and the
// position is unspecified. Safe for any input: nesting is bounded.
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

  std::size_t Pos() const { return pos_; }
  std::string_view Text() const { return text_; }
  // False once anything outside strict JSON was read (a name without quotes).
  bool Strict() const { return strict_; }
  void ResetStrict() { strict_ = true; }

  void SkipBlanks();
  bool AtEnd();
  // The next character after blanks, 0 at the end.
  char Peek();
  // Consumes c when it is the next character after blanks.
  bool Consume(char c);

  // Reads one value; raw is its text as written (strings with their quotes).
  bool ReadValue(ValueKind& kind, std::string_view& raw);
  // Reads a member name, quoted or bare ([A-Za-z0-9_$]); name is the text
  // between the quotes, escaped tells whether it holds backslash escapes.
  bool ReadName(std::string_view& name, bool& escaped);
  // Skips one value checking only brackets and strings: for texts we wrote.
  bool SkipValueFast(ValueKind& kind, std::string_view& raw);

 private:
  bool ReadValueAt(int depth, ValueKind& kind, std::string_view& raw);
  bool ReadStringBody();
  bool ReadNumber();
  bool ReadWord(std::string_view word);

  std::string_view text_;
  std::size_t pos_;
  bool strict_ = true;
};

// The content of a JSON string given with its quotes, escapes decoded.
std::string UnescapeString(std::string_view quoted);
// The text of a string value: unquoted and unescaped; other values as written.
std::string ValueText(ValueKind kind, std::string_view raw);
// An integer value or a string holding one; false for anything else.
bool ReadInt64(ValueKind kind, std::string_view raw, std::int64_t& out);
// A number as int64 when it is an integer in range, else as a double.
bool NumberIsInteger(std::string_view raw, std::int64_t& asInteger);
double NumberAsDouble(std::string_view raw);

// Finds a top-level member of an object text by name (ASCII case ignored).
// The object is walked with SkipValueFast; false when missing or malformed.
bool FindMember(std::string_view objectText, std::string_view name, ValueKind& kind,
                std::string_view& raw);
// FindMember of several names in one walk: kinds[i] and raws[i] as FindMember
// gives them for names[i]; ValueKind::None where it gives false.
void FindMembers(std::string_view objectText, const std::vector<std::string_view>& names, ValueKind* kinds,
                 std::string_view* raws);

// Parses a tolerant JSON text; throws ETolvaException (Err_data_parse) when malformed.
boost::json::value Parse(std::string_view text);
// The strict JSON text of a tolerant value text (itself when already strict).
std::string ToStrictJson(std::string_view valueText);

}  // namespace tolerant_json
