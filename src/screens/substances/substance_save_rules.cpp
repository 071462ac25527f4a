#include "screens/substances/substance_save_rules.h"

#include <QComboBox>
#include <boost/json.hpp>
#include <string>
#include <vector>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/dossier_document.h"
#include "records/editor_queries.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/record_editor.h"
#include "ui/grid/list_mark.h"
#include "ui/lists/edit_list_options.h"

namespace json = boost::json;

namespace {

// The schema of the shared rows: their marks and dossier links are the service's.
constexpr const char* kSharedSchema = "tolva";
// A substance is named by any of its first four numbers (EC, index, CAS, registration).
constexpr std::size_t kSubstanceNumbers = 4;

void SetInEveryRecord(TJSONData& data, const char* field, const json::value& v) {
  for (int l = 0; l < data.RecordCount; ++l) data.SetValue(l, field, v);
}

std::string NewVeryHighConcernMark(const TvtEditDetailForm& editor, bool upper) {
  const std::set<char> taken = editor.Table() ? TakenMarks(*editor.Table(), upper) : std::set<char>{};
  static std::mt19937 rng{std::random_device{}()};
  const std::optional<char> mark = GenerateSVHCMark(upper, taken, rng);
  if (!mark) throw ETolvaException(TError::Err_invalid_value, {"mark", "every mark is taken"});
  return std::string(1, *mark);
}

}  // namespace

std::optional<char> GenerateSVHCMark(bool upper, const std::set<char>& taken, std::mt19937& rng) {
  // The list's own rule (C and D never given out): one generator for the list and the editor.
  std::vector<std::string> marks;
  for (char c : taken) marks.emplace_back(1, c);
  try {
    return GenerateListMark(upper, marks, [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); })
        .front();
  } catch (const ETolvaException&) {
    return std::nullopt;  // every mark is taken
  }
}

TEditorHooks SubstanceSaveRules() {
  TEditorHooks hooks;
  hooks.emptyField = [](const TvtEditDetailForm& editor) {
    const auto& controls = editor.Controls();
    QString all;
    for (std::size_t i = 0; i < controls.size() && i < kSubstanceNumbers; ++i)
      all += TvtEditDetailForm::ControlText(controls[i]).trimmed();
    return all.isEmpty() ? 0 : -1;
  };
  hooks.unique = [](const TvtEditDetailForm& editor) {
    static const char* const names[] = {"e", "i", "c", "r"};
    const auto& controls = editor.Controls();
    TUniqueRule rule;
    for (std::size_t i = 0; i < kSubstanceNumbers && i < controls.size(); ++i)
      rule.conditions.push_back(
          {names[i], TvtEditDetailForm::ControlText(controls[i]).trimmed().toStdString(), TUniqueMatch::Exact});
    rule.labels = {0, 1, 2};
    return rule;
  };
  // A new substance of the user's own gets the marks and dossier link its numbers have.
  hooks.beforeSave = [](TvtEditDetailForm& editor, TJSONData& data) {
    if (!editor.IsNew() || editor.Key() == kSharedSchema || !editor.Table()) return;
    TSubstanceMarks marks;
    CollectSubstanceMarks(editor.Table()->Registry(), editor.GetValue("e"), editor.GetValue("c"), editor.GetValue("i"),
                          editor.GetValue("r"), marks);
    if (marks.Marks.empty() || marks.Marks == "{}" || marks.Marks == "[]") return;
    SetInEveryRecord(data, "url", json::string(marks.Url));
    SetInEveryRecord(data, "d", json::string(marks.Marks));
  };
  return hooks;
}

TEditorHooks VeryHighConcernRules() {
  TEditorHooks hooks;
  // Shared rows are marked "A" to "Z", the user's own in lower case and digits.
  hooks.beforeSave = [](TvtEditDetailForm& editor, TJSONData& data) {
    if (editor.IsNew())
      SetInEveryRecord(data, "mark", json::string(NewVeryHighConcernMark(editor, editor.Key() == kSharedSchema)));
  };
  return hooks;
}

TEditorHooks DossierNoteRules() {
  TEditorHooks hooks;
  // A note is marked by its last character (not the last byte of a multi-byte one).
  hooks.beforeSave = [](TvtEditDetailForm& editor, TJSONData& data) {
    const std::string note = editor.GetValue("note");
    if (note.empty()) return;
    SetInEveryRecord(data, "mark", json::string(UTF8ToStr(note).right(1).toStdString()));
  };
  return hooks;
}

TEditorHooks SubstanceInfoRules() {
  TEditorHooks hooks;
  hooks.textsMayStayEmpty = true;
  // The class type is stored as the list's index.
  hooks.beforeSave = [](TvtEditDetailForm& editor, TJSONData& data) {
    if (auto* combo = qobject_cast<TListCombo*>(editor.ControlOf("cltyp")))
      SetInEveryRecord(data, "cltyp", static_cast<std::int64_t>(combo->Combo()->currentIndex()));
  };
  return hooks;
}

TTableListRuleSet SubstanceListRules() { return {{ldEccs, {eoFilter, 0, {}}}}; }
