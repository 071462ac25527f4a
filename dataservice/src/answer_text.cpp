// Stored JSON texts rewritten in the answer's form in one pass.
#include "answer_text.h"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <vector>

#include "foundation/json_writing.h"

namespace json = boost::json;

namespace {
// Writes each event as SerializeJson writes the parsed value.
struct CanonicalWriter {
  // basic_parser reads these four limits from its handler; the largest std::size_t means no limit.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  std::string* out = nullptr;
  std::string piece;  // a text or member name arriving in parts
  // Per open array or object: nothing written into it yet; per object: its names.
  std::vector<bool> first;
  // Arrays get an entry too, though they have no names, so that names and first keep the same
  // depth and are pushed and popped together.
  std::vector<std::vector<std::string>> names;
  bool repeatedName = false;

  // Called before every value and member name. For [1,2] the first call finds true, writes nothing
  // and sets false; the second writes the comma. A value at the top level has no container around
  // it and needs none.
  void Separate() {
    if (first.empty()) return;
    if (!first.back()) *out += ',';
    first.back() = false;
  }
  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  // The order matters: Separate must see the outer container, whose comma it may write, before the
  // new one is pushed.
  bool on_array_begin(json::error_code&) {
    Separate();
    *out += '[';
    first.push_back(true);
    names.emplace_back();
    return true;
  }
  bool on_array_end(std::size_t, json::error_code&) {
    *out += ']';
    first.pop_back();
    names.pop_back();
    return true;
  }
  bool on_object_begin(json::error_code&) {
    Separate();
    *out += '{';
    first.push_back(true);
    names.emplace_back();
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) {
    *out += '}';
    first.pop_back();
    names.pop_back();
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    piece.append(s.data(), s.size());
    return true;
  }
  // Brings the last part of the text, or all of it. Escaping waits for this event so that it works
  // on the whole text, and piece is cleared for the next one.
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    piece.append(s.data(), s.size());
    Separate();
    AppendJsonString(*out, piece);
    piece.clear();
    return true;
  }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    piece.append(s.data(), s.size());
    return true;
  }
  // Compares the name with those already seen in this object, so an object of n names costs up to
  // n * n / 2 comparisons. On a repeat, false and the error code stop the parser, and
  // AppendCanonicalJson then takes back what was written.
  bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
    piece.append(s.data(), s.size());
    auto& seen = names.back();
    for (const auto& name : seen)
      if (name == piece) {
        // Parsing keeps one of them: leave that to the parser.
        repeatedName = true;
        ec = json::error::syntax;
        return false;
      }
    seen.push_back(piece);
    // For {"a":1,"b":2} no comma is written before "a". The flag set to true after the colon keeps
    // one from coming before 1, and writing 1 sets it to false again, so "b" gets its comma.
    Separate();
    AppendJsonString(*out, piece);
    *out += ':';
    // The value follows the name without a separator of its own.
    first.back() = true;
    piece.clear();
    return true;
  }
  // Parts of a number can be ignored, since the closing number event carries the finished value.
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
    Separate();
    // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    *out += std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, i).ptr - buffer);
    return true;
  }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
    Separate();
    char buffer[24];
    *out += std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, u).ptr - buffer);
    return true;
  }
  // Writes from the value and ignores the source text, so the spelling in the stored JSON is not
  // kept.
  bool on_double(double d, json::string_view, json::error_code&) {
    Separate();
    *out += JsonNumberText(d);
    return true;
  }
  bool on_bool(bool b, json::error_code&) {
    Separate();
    *out += b ? "true" : "false";
    return true;
  }
  bool on_null(json::error_code&) {
    Separate();
    *out += "null";
    return true;
  }
  // The parser calls these two only when comments are allowed, which the default parse options do
  // not do.
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

void AppendInt(std::string& out, std::int64_t n) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}
}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += json::serialize(json::string_view(text.data(), text.size()));
}

// Returns true with the rewritten text appended, or false with out just as it was, so the caller
// can try another way.
bool AppendCanonicalJson(std::string& out, std::string_view text) {
  const std::size_t mark = out.size();
  json::basic_parser<CanonicalWriter> parser(json::parse_options{});
  parser.handler().out = &out;
  json::error_code ec;
  // The false says that no more text follows, so a value cut off at the end is an error here.
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  // The parser stops after one whole value. Anything it leaves, as the second value in "{} {}",
  // makes the text invalid.
  if (!ec && used < text.size()) ec = json::error::extra_data;
  if (ec || !parser.done()) {
    // Events write straight into out, so a failure midway leaves half a value there; cutting back
    // to mark removes it.
    out.resize(mark);
    return false;
  }
  return true;
}

void AppendRowText(std::string& out, const TServiceRow& row, bool deleted) {
  out += "{\"id\":";
  AppendInt(out, row.id);
  out += ",\"data\":";
  // The one-pass writer refuses both broken JSON and repeated names. The full parse tells them
  // apart: repeated names parse and are written from the parsed value, while a text that is not
  // JSON is sent as a JSON string, abc becoming "abc". The answer stays valid JSON either way.
  if (!AppendCanonicalJson(out, row.data)) {
    json::error_code ec;
    const json::value data = json::parse(row.data, ec);
    out += ec ? json::serialize(json::string_view(row.data)) : SerializeJson(data);
  }
  out += ",\"lang\":";
  AppendJsonString(out, row.lang);
  out += deleted ? ",\"state\":0" : ",\"state\":1";
  out += ",\"lastmodifieddate\":";
  AppendInt(out, row.lastModified);
  out += ",\"indexchar\":";
  AppendJsonString(out, row.indexChar);
  out += ",\"indexint\":";
  AppendInt(out, row.indexInt);
  out += '}';
}
