/*
 * Builds the hook sets that the record editor runs for the registers that keep files. Each editor
 * factory fills a TEditorHooks and returns it by value; its functions capture nothing, so editors
 * share no state and a hook reads what it needs from the editor it is handed. Upload rules say
 * which file is taken and what goes with it, unique rules turn the typed values into conditions,
 * and DocumentListRules covers the list side.
 */
#include "screens/documents/document_file_rules.h"

#include <QDate>
#include <boost/json.hpp>

#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_list_options.h"

namespace json = boost::json;

namespace {

const QString kOfficeFilesFilter =
    QStringLiteral("(*.xls *.xlsx *.csv *.doc *.docx *.rtf *.text *.png *.jpg *.tiff *.bmp *.pdf)");

// A missing control and a blank one both give an empty string, so callers that must tell them
// apart test ControlOf first, as AddonUnique does.
std::string DocumentFieldText(const TvtEditDetailForm& editor, const char* field) {
  QWidget* c = editor.ControlOf(field);
  return c ? TvtEditDetailForm::ControlText(c).trimmed().toStdString() : std::string();
}

std::string CustomerOf(const TvtEditDetailForm& editor) { return editor.Table()->State().CustomerCode; }

// The file's kind is chosen once, for a new record.
void LockFileTypeOfStoredRecord(TvtEditDetailForm& editor) {
  // With byFileType set in OfficeFileUpload the kind also picks the type of the uploaded file, so
  // a stored record shows it but keeps it locked.
  if (QWidget* c = editor.ControlOf("filetyp")) c->setEnabled(editor.IsNew());
}

// An add-on is the same when its description and type are.
TUniqueRule AddonUnique(const TvtEditDetailForm& editor) {
  // A condition is added only for a control the editor has, so an editor with neither field gives
  // a rule without conditions.
  TUniqueRule rule;
  if (editor.ControlOf("description"))
    rule.conditions.push_back({"description", DocumentFieldText(editor, "description"), TUniqueMatch::Numeric});
  // The type is compared by its entry's Value, the description above by the text in its control.
  if (QWidget* a = editor.ControlOf("atyp"))
    rule.conditions.push_back({"atyp", TvtEditDetailForm::EntryOf(a)->Value, TUniqueMatch::Numeric});
  return rule;
}

// A document file of an office kind, its type picked by the file's kind.
TUploadRule OfficeFileUpload(const char* pathField) {
  // Leaves required and fillUpload to the caller: safety sheets set only fillUpload, add-on files
  // set both.
  TUploadRule upload;
  upload.filter = kOfficeFilesFilter;
  upload.captionInFilter = true;
  upload.byFileType = true;
  upload.pathField = pathField;
  return upload;
}

}  // namespace

TEditorHooks SafetySheetFileRules() {
  TEditorHooks hooks;
  hooks.beforeShow = LockFileTypeOfStoredRecord;
  TUploadRule upload = OfficeFileUpload("file");
  upload.fillUpload = [](TvtEditDetailForm& editor, TUPloadFileRecord& entry) { entry.lic = editor.Key(); };
  hooks.upload = upload;
  // One sheet per issue date and revision.
  hooks.unique = [](const TvtEditDetailForm& editor) {
    TUniqueRule rule;
    const auto& controls = editor.Controls();
    // The controls are read by position, 1 for the issue date and 2 for the revision, so an editor
    // with fewer than three switches the check off instead of reading past the end.
    if (controls.size() < 3) {
      rule.check = false;
      return rule;
    }
    // Stays a null date when control 1 is not a TDateEdit; a null date turns into an empty text in
    // the condition.
    QDate date;
    if (auto* d = qobject_cast<TDateEdit*>(controls[1])) date = d->date();
    rule.conditions.push_back({"datum_bl", date.toString(QStringLiteral("yyyy-MM-dd")).toStdString(), TUniqueMatch::Exact});
    rule.conditions.push_back(
        {"revize", TvtEditDetailForm::ControlText(controls[2]).trimmed().toStdString(), TUniqueMatch::Numeric});
    rule.labels = {1, 2};
    return rule;
  };
  return hooks;
}

TEditorHooks AddonFileRules() {
  TEditorHooks hooks;
  hooks.beforeShow = LockFileTypeOfStoredRecord;
  TUploadRule upload = OfficeFileUpload("fname");
  upload.required = true;
  upload.fillUpload = [](TvtEditDetailForm& editor, TUPloadFileRecord& entry) { entry.lic = CustomerOf(editor); };
  hooks.upload = upload;
  // The first field and the add-on's type are required.
  hooks.emptyField = [](const TvtEditDetailForm& editor) {
    // Returns the index of the control to complete, or -1 when nothing is missing. The first field
    // is tested before the type, so 0 wins when both are empty. The list must hold at least one
    // control for front().
    const auto& controls = editor.Controls();
    if (TvtEditDetailForm::ControlText(controls.front()).trimmed().isEmpty()) return 0;
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (TvtEditDetailForm::EntryOf(controls[i])->FieldName == "atyp" &&
          TvtEditDetailForm::EntryOf(controls[i])->Value.empty())
        return static_cast<int>(i);
    return -1;
  };
  hooks.unique = AddonUnique;
  return hooks;
}

TEditorHooks PublicAddonRules() {
  TEditorHooks hooks;
  // The copy rule is all a public add-on gets: upload stays unset and the file kind is not locked.
  hooks.unique = AddonUnique;
  return hooks;
}

TEditorHooks DocumentTemplateRules() {
  TEditorHooks hooks;
  TUploadRule upload;
  upload.filter = kOfficeFilesFilter;
  upload.pathField = "file";
  upload.required = true;
  upload.fillUpload = [](TvtEditDetailForm& editor, TUPloadFileRecord& entry) { entry.lic = editor.Key(); };
  hooks.upload = upload;
  return hooks;
}

TEditorHooks ReportTemplateRules() {
  TEditorHooks hooks;
  // The upload is made inside the hooks and filled through the reference, so no copy back is
  // needed as in the other factories.
  TUploadRule& upload = hooks.upload.emplace();
  upload.filter = QStringLiteral("Template (*.xlsx *.zip *.synlz *.pdf)");
  upload.required = true;
  upload.keepHash = true;
  // The template goes to the licence and name typed; the record keeps the file's checksum.
  upload.fillUpload = [](TvtEditDetailForm& editor, TUPloadFileRecord& entry) {
    entry.lic = editor.GetValue("lic");
    entry.nf = editor.GetValue("n");
    editor.Data()->SetValue(0, "hash", json::string(editor.UploadHash()));
  };
  // Templates of one name may repeat (versions).
  hooks.unique = [](const TvtEditDetailForm&) {
    TUniqueRule rule;
    rule.check = false;
    return rule;
  };
  return hooks;
}

TEditorHooks SheetTemplateTextRules() {
  TEditorHooks hooks;
  // The key is picked from a list but stored as the one value.
  hooks.beforeSave = [](TvtEditDetailForm& editor, TJSONData& data) {
    boost::system::error_code ec;
    // The list's text is read as a JSON array: [7, 9] stores 7. Text that does not parse, is no
    // array or is an empty one leaves the record's value as it was; the error code form keeps a
    // parse failure from throwing.
    const json::value v = json::parse(editor.GetValue("msdstkey"), ec);
    if (!ec && v.is_array() && !v.as_array().empty()) data.SetValue(0, "msdstkey", v.as_array().front());
  };
  return hooks;
}

TTableListRuleSet DocumentListRules() {
  return {{ldAddon, {eoShowFile | eoFilter, 0, "description"}},
          {ldDocTemplate, {eoShowFile, 0, "description"}},
          {ldAddonCategory, {0, 0, "atyp"}}};
}
