// The rules of the safety-data-sheet template editor that need no window:
// which structure rows a section tab shows, what kind of control a row makes,
// the template's values object (one member per filled shortcut) and whether
// a save would change anything. Pure functions, any thread, but for the
// structure rows read from the store (main thread).
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The control a structure row makes ("typ", matched exactly).
enum class TSdsRowKind : std::uint8_t {
  None,               // an unknown code: nothing is shown
  Label,              // "L": a rich-text caption
  Field,              // "": a text field with the phrase button
  Pending,            // "D": a disabled field filled when the sheet is made
  Fixed,              // "E": a disabled field showing "t"
  Group,              // "GB": a captioned group box
  GroupField,         // "GBVF": a group box without caption holding one field
  GroupCaptionField,  // "GBV": a captioned group box holding one field
  GroupDisabled,      // "GBVD": a disabled captioned group box with an empty disabled field
};

TSdsRowKind SdsRowKind(std::string_view typ);
bool SdsKindIsGroup(TSdsRowKind kind);
// Only fields and the field groups read their shortcut's value.
bool SdsKindReadsValue(TSdsRowKind kind);

// One row of the template structure.
struct TSdsStructureRow {
  std::int64_t id = 0;
  double section = 0;  // "oddil": its whole part is the tab, the whole value ties fields to their group
  std::string typ, text, shortcut;
};

class TAllData;

// The structure rows that belong to a section; none without the table.
std::vector<TSdsStructureRow> SdsStructureRows(const TAllData& tables);
// The section number of an "oddil" text, read locale-free; false when it is no number.
bool SdsSectionOf(std::string_view text, double& section);
// The rows of tab (1 to 16): tab <= section <= tab + 0.99, by section, then by ID.
std::vector<TSdsStructureRow> SdsTabRows(const std::vector<TSdsStructureRow>& rows, int tab);

// The values object of a stored "value": a JSON object or its text; anything else is {}.
boost::json::object SdsParseValues(std::string_view text);
// The text a row's control shows: the member of its shortcut when the kind reads values.
std::string SdsShortcutValue(const boost::json::object& values, TSdsRowKind kind, const std::string& shortcut);
// Stores a field's trimmed text under shortcut; an empty text removes the member.
// False when nothing was stored (no shortcut).
bool SdsStoreValue(boost::json::object& values, const std::string& shortcut, std::string_view text);

// Whether a save would change the stored template.
bool SdsTemplateChanged(const boost::json::object& values, std::string_view storedValue, std::string_view name,
                        std::string_view storedName, std::string_view language, std::string_view storedLanguage);

// The status caption of a field: its label (or its group's caption when it has none) on one line, then ": ".
std::string SdsStatusCaption(std::string_view label, std::string_view groupCaption);

// The group boxes of one tab by section number: at most 16 take a slot.
class TSdsGroupSlots {
 public:
  static constexpr int kSlots = 16;
  // The slot given to a group box of section; -1 when all are taken.
  int Register(double section);
  // The first slot registered with exactly that section; -1 when none.
  int Find(double section) const;
  void Clear() { sections_.clear(); }

 private:
  std::vector<double> sections_;
};
