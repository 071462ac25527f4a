// TMSDSTemplateForm: the modal editor of one safety-data-sheet template (a
// name, a language and the texts of the sheet's sixteen sections). Each
// section tab is built from the template-structure rows of its section:
// captions, fixed texts, group boxes and text fields bound to shortcuts,
// each field with a picker of standard phrases. The texts live in one
// values object, so switching tabs loses nothing; Ok saves the record
// through the data service. Main thread.
#pragma once

#include <QPointer>
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "records/sds_template_rules.h"
#include "ui/dialog_form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TAllData;
class TBasicData;
class TEditBtn;
class TJSONData;
class TLabelPanel;
class TOfficeGroupBox;
struct TRecordEditorCall;

class TMSDSTemplateForm : public TDialogForm {
  Q_OBJECT
 public:
  // id -1: a new template.
  TMSDSTemplateForm(QWidget* owner, const std::string& schema, std::int64_t id);
  ~TMSDSTemplateForm() override;

  // The record was loaded and the window built; the caller shows it only then.
  bool Built() const { return built_; }
  void ApplyColours() override;

  // Builds the controls of a section tab (index from 0).
  void TabSetChange(int index);
  // A field (or the name or language) changed: its text goes into the values object.
  void OnEditChange(QWidget* sender);
  // Shows the field's caption and text in the status bar.
  void OnEditEnter(QWidget* sender);
  // Opens the standard phrases of the field's shortcut in the template's language.
  void TemplateBtnClick(TEditBtn* field);
  // A phrase was picked: it becomes the waiting field's text.
  void OnTemplateBtnJSONChange();
  void btn_okClick();
  void btn_cancelClick();
  bool CheckEmpty();
  bool CheckUnique();
  void SetFirstVisibleFocus();

  TEditBtn* NameEdit() const { return name_; }
  QComboBox* LanguageBox() const { return language_; }
  QScrollArea* ScrollBox() const { return scroll_; }
  TEditBtn* PhraseEdit() const { return phrase_; }
  // The field of a shortcut on the shown tab; null when the tab has none.
  TEditBtn* FieldOf(const std::string& shortcut) const;
  const boost::json::object& Values() const { return values_; }
  bool Modified() const { return modified_; }

 protected:
  // Ok saves a changed template and closes; Esc and Zrušit close without saving.
  void Accept() override { btn_okClick(); }
  void Reject() override { btn_cancelClick(); }
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void BuildSectionTabs();
  void BuildNameAndLanguage();
  void BuildButtons();
  bool LoadRecord(const std::string& schema);
  void ReadStructure();
  QWidget* CreateTemplateControl(const TSdsStructureRow& row, QVBoxLayout* area);
  // A field inside a group takes the group's caption; a field of its own shows its row's text.
  enum class TFieldCaption : std::uint8_t { OwnLabel, InGroup };
  TEditBtn* MakeField(QWidget* parent, const TSdsStructureRow& row, TSdsRowKind kind, TFieldCaption caption);
  TOfficeGroupBox* GroupOfSection(double section) const;
  void ClearPhraseFilter();
  std::string StoredField(const char* field) const;

  std::int64_t id_;
  std::unique_ptr<TJSONData> record_;
  // The program's tables, read once when the window is made.
  TAllData* tables_ = nullptr;
  TBasicData* table_ = nullptr;
  boost::json::object values_;
  std::vector<TSdsStructureRow> structure_;
  bool built_ = false;
  bool building_ = true;
  bool modified_ = false;
  QString tabWord_, pendingText_;

  TLabelPanel* panelTop_ = nullptr;
  TEditBtn* name_ = nullptr;
  QComboBox* language_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* area_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  TEditBtn* phrase_ = nullptr;
  QPointer<TEditBtn> waitingField_;
  QPointer<QWidget> lastUnderMouse_;
  TSdsGroupSlots slots_;
  std::vector<TOfficeGroupBox*> groups_;  // by slot
  std::map<std::string, TEditBtn*> fields_;
};

// The editor of ldMSDSTemplateData rows for the window services' EditRecord.
bool EditSDSTemplateRecord(const TRecordEditorCall& call);
