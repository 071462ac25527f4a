// The template editor's headless rules.
#include "records/sds_template_rules.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

// The match is exact and case-sensitive. An empty type is an ordinary field, while an unknown one
// gives None, which is neither a group nor reads a value.
TSdsRowKind SdsRowKind(std::string_view typ) {
  if (typ.empty()) return TSdsRowKind::Field;
  if (typ == "L") return TSdsRowKind::Label;
  if (typ == "D") return TSdsRowKind::Pending;
  if (typ == "E") return TSdsRowKind::Fixed;
  if (typ == "GB") return TSdsRowKind::Group;
  if (typ == "GBVF") return TSdsRowKind::GroupField;
  if (typ == "GBV") return TSdsRowKind::GroupCaptionField;
  if (typ == "GBVD") return TSdsRowKind::GroupDisabled;
  return TSdsRowKind::None;
}

bool SdsKindIsGroup(TSdsRowKind kind) {
  return kind == TSdsRowKind::Group || kind == TSdsRowKind::GroupField || kind == TSdsRowKind::GroupCaptionField ||
         kind == TSdsRowKind::GroupDisabled;
}

bool SdsKindReadsValue(TSdsRowKind kind) {
  return kind == TSdsRowKind::Field || kind == TSdsRowKind::GroupField || kind == TSdsRowKind::GroupCaptionField;
}

// The whole trimmed text must be a finite number with a decimal point: "3.5" passes, "3,5", "3x"
// and "inf" do not. On false, section may already have been overwritten, so use it only on true.
bool SdsSectionOf(std::string_view text, double& section) {
  const std::string trimmed = TrimUTF8(text);
  if (trimmed.empty()) return false;
  const char* end = trimmed.data() + trimmed.size();
  const auto [at, ec] = std::from_chars(trimmed.data(), end, section);
  return ec == std::errc() && at == end && std::isfinite(section);
}

// Rows come in no set order; SdsTabRows sorts them.
std::vector<TSdsStructureRow> SdsStructureRows(const TAllData& tables) {
  std::vector<TSdsStructureRow> structure;
  TBasicData* rows = tables.GetObject(ldMsdsTemplate);
  if (!rows) return structure;
  const auto result = rows->Select({}, {}, {"id", "typ", "t", "shortcut", "oddil"}, 0, {});
  for (int r = 1; result && r <= result->RowCount(); ++r) {
    TSdsStructureRow row;
    if (!SdsSectionOf(result->GetU(r, 4), row.section)) continue;  // a row without a section is on no tab
    row.id = UTF8ToInt64Def(std::string(result->GetU(r, 0)), 0);
    row.typ = std::string(result->GetU(r, 1));
    row.text = std::string(result->GetU(r, 2));
    row.shortcut = std::string(result->GetU(r, 3));
    structure.push_back(std::move(row));
  }
  return structure;
}

std::vector<TSdsStructureRow> SdsTabRows(const std::vector<TSdsStructureRow>& rows, int tab) {
  std::vector<TSdsStructureRow> shown;
  // A hair above N + 0.99 so that a typed "3.99" is not lost to rounding.
  const double first = tab, last = tab + 0.99 + 1e-9;
  for (const TSdsStructureRow& row : rows)
    if (row.section >= first && row.section <= last) shown.push_back(row);
  // Equal sections fall back to the identifier, which keeps the display order stable. The
  // comparison needs sections without NaN, which SdsSectionOf ensures for rows from
  // SdsStructureRows.
  std::stable_sort(shown.begin(), shown.end(), [](const TSdsStructureRow& a, const TSdsStructureRow& b) {
    return a.section != b.section ? a.section < b.section : a.id < b.id;
  });
  return shown;
}

// Accepts {"a":1} and also a JSON string holding that text, unwrapped one level. Empty text, a
// fault or another JSON type gives an empty object.
json::object SdsParseValues(std::string_view text) {
  json::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec) return {};
  // A value stored as the text of an object (the usual form) is read once more.
  if (v.is_string()) {
    const std::string inner(v.as_string());
    v = json::parse(inner, ec);
    if (ec) return {};
  }
  return v.is_object() ? std::move(v.as_object()) : json::object{};
}

// Values that are not strings come back as JSON text, so a stored 5 reads "5" and true reads
// "true".
std::string SdsShortcutValue(const json::object& values, TSdsRowKind kind, const std::string& shortcut) {
  if (!SdsKindReadsValue(kind) || shortcut.empty()) return {};
  const json::value* v = values.if_contains(shortcut);
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

bool SdsStoreValue(json::object& values, const std::string& shortcut, std::string_view text) {
  if (shortcut.empty()) return false;
  const std::string trimmed = TrimUTF8(text);
  // Blank text removes the key instead of storing "", so filling in a new field and clearing it
  // again leaves the object as it was.
  if (trimmed.empty()) values.erase(shortcut);
  else values[shortcut] = trimmed;
  return true;
}

// Types count too: a stored number 5 retyped through SdsStoreValue becomes the string "5" and is a
// change. Stored text that does not parse compares as an empty object.
bool SdsTemplateChanged(const json::object& values, std::string_view storedValue, std::string_view name,
                        std::string_view storedName, std::string_view language, std::string_view storedLanguage) {
  // Compared as objects: the stored text may be spaced or ordered otherwise.
  return values != SdsParseValues(storedValue) || name != storedName || language != storedLanguage;
}

std::string SdsStatusCaption(std::string_view label, std::string_view groupCaption) {
  std::string caption(TrimUTF8(label).empty() ? groupCaption : label);
  // Windows line ends go first, so each becomes one space and leaves no stray "\r" behind.
  for (std::size_t at; (at = caption.find("\r\n")) != std::string::npos;) caption.replace(at, 2, " ");
  std::replace(caption.begin(), caption.end(), '\n', ' ');
  caption = TrimUTF8(caption) + ": ";
  // A label may already end in a colon: "Colour:" becomes "Colour:: " and is reduced to "Colour:
  // ". Each pass shortens the text, so the loop ends.
  for (std::size_t at; (at = caption.find("::")) != std::string::npos;) caption.replace(at, 2, ":");
  return caption;
}

// Slots are handed out in call order from 0, and -1 means all are taken. Repeats are not checked:
// registering a section twice uses two slots, and Find returns the first.
int TSdsGroupSlots::Register(double section) {
  if (static_cast<int>(sections_.size()) >= kSlots) return -1;
  sections_.push_back(section);
  return static_cast<int>(sections_.size()) - 1;
}

// Compares doubles exactly, so pass the section as it was registered, not a recomputed value.
int TSdsGroupSlots::Find(double section) const {
  const auto it = std::find(sections_.begin(), sections_.end(), section);
  return it == sections_.end() ? -1 : static_cast<int>(it - sections_.begin());
}
