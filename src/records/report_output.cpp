/*
 * Interprets short texts: the JSON that describes a wanted output, theme names, and number ranges.
 * The parsers do not report errors but fall back to defaults or to 0. RangeMatches reads a range
 * text through ParseRange and compares its ends with the filter's range.
 */
#include "records/report_output.h"

#include <boost/json.hpp>
#include <cctype>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/app_state.h"

namespace json = boost::json;

TReportOutPut ParseReportOutput(const TAllData& registry, std::string_view text) {
  TReportOutPut defaults;
  defaults.Lang = registry.State().GetLanguage();
  if (IsEmptyJSON(text)) return defaults;
  json::error_code ec;
  const json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return defaults;
  const auto& o = v.as_object();
  TReportOutPut out;
  const json::value* lang = o.if_contains("Lang");
  if (!lang || !lang->is_string() || lang->as_string().empty()) return defaults;
  out.Lang = std::string(lang->as_string());
  if (const json::value* t = o.if_contains("Typ"); t && t->is_int64()) out.Typ = static_cast<std::int32_t>(t->as_int64());
  if (const json::value* f = o.if_contains("Output"); f && f->is_int64()) {
    const auto n = f->as_int64();
    // An unknown output number drops the whole request, including the language and type already
    // read. A missing or non-integer Output only keeps PDF.
    if (n < 0 || n > static_cast<std::int64_t>(TPreviewOutput::pfPrinter)) return defaults;
    out.Output = static_cast<TPreviewOutput>(n);
  }
  if (const json::value* f = o.if_contains("Fast"); f && f->is_bool()) out.Fast = f->as_bool();
  return out;
}

std::string ThemeImageName(std::string_view themeName, std::string_view base) {
  std::string name = UpperUTF8(base) + "_S";
  for (char c : themeName)
    if (std::isdigit(static_cast<unsigned char>(c))) name += c;
  return name;
}

TRange ParseRange(std::string_view text) {
  const QString q = UTF8ToStr(TrimUTF8(text));
  return {RangeEndValue(q, TRangeEnd::Lower, 0), RangeEndValue(q, TRangeEnd::Upper, 0)};
}

bool RangeMatches(const TRange& range, std::string_view text) {
  const std::string t = TrimUTF8(text);
  const auto in = [&](double x) { return x >= range.lower && x <= range.upper; };
  // The search starts at position 1 so that a leading sign is not taken for a range: "-5" is one
  // number, "3-7" a range. Against a filter of 4 to 6, "5-9" matches by its lower end, while
  // "1-10" does not, as neither end lies inside.
  if (t.find('-', 1) != std::string::npos) {
    const TRange r = ParseRange(t);
    return in(r.upper) || in(r.lower);
  }
  double x = 0;
  // Empty or unreadable text counts as 0 and so matches a range that includes 0.
  if (!TryUTF8ToFloatAny(t, x)) x = 0;
  return in(x);
}
