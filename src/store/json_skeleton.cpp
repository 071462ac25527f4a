// JSON object templates.
#include "store/json_skeleton.h"

#include <boost/json.hpp>

#include "foundation/json_writing.h"

namespace json = boost::json;

namespace {

// Each name first closes the member before it with ":?,", and the last member is closed after the
// loop. With names a and b and the identifier, the text grows from {"ID" through {"ID":?,'a' to
// {"ID":?,'a':?,'b' and ends as {"ID":?,'a':?,'b':?}.
void BuildTemplate(TJSonSkeleton& skeleton, TSkeletonID id) {
  const bool withID = id == TSkeletonID::With;
  std::string text = withID ? "{\"ID\"" : "";
  bool first = !withID;
  for (const std::string& name : skeleton.names) {
    if (!first) text += ":?,";
    first = false;
    text += "'" + name + "'";
  }
  text += ":?}";
  if (!withID) text.insert(0, "{");
  skeleton.templ = std::move(text);
}

// An empty string becomes null instead of ""; every other value is written by SerializeJson.
std::string ValueText(const json::value& v) {
  if (const json::string* s = v.if_string(); s && s->empty()) return "null";
  return SerializeJson(v);
}

}  // namespace

void InitSkeleton(TJSonSkeleton& skeleton, const std::vector<std::string>& names, TSkeletonID id) {
  if (!names.empty()) skeleton.names = names;
  BuildTemplate(skeleton, id);
}

void AddSkeletonField(TJSonSkeleton& skeleton, const std::string& name, TSkeletonID id) {
  skeleton.names.push_back(name);
  BuildTemplate(skeleton, id);
}

std::string SkeletonToJSON(const TJSonSkeleton& skeleton, const std::vector<json::value>& values,
                           std::int64_t id) {
  // Walk the template and fill its placeholders: a "?" directly after ":" that
  // ends a member name. Names are never scanned for placeholders.
  std::vector<std::string> texts;
  // The identifier is queued ahead of the values, so an id belongs only with a template built with
  // TSkeletonID::With; otherwise it would fill the first name's placeholder and shift every value
  // by one.
  if (id != -1) texts.push_back(std::to_string(id));
  for (const json::value& v : values) texts.push_back(ValueText(v));

  const std::string& t = skeleton.templ;
  std::string out;
  out.reserve(t.size() + 16 * texts.size());
  std::size_t next = 0;
  bool inName = false;
  char quote = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (inName) {
      out += c;
      // Only the quote character that opened the name closes it, so a "?" or the other kind of
      // quote inside a name is copied through unchanged.
      if (c == quote) inName = false;
      continue;
    }
    if (c == '\'' || c == '"') {
      inName = true;
      quote = c;
      out += c;
    } else if (c == '?') {
      out += next < texts.size() ? texts[next] : "null";
      ++next;
    } else {
      out += c;
    }
  }
  return out;
}

void CopyUpdateRecords(const TUpdateRecordArray& source, TUpdateRecordArray& target) { target = source; }
