// TvtEditDetailForm: the generic record editor. A modal window that edits
// one row of a register table from the table's column definitions, one field
// per column (editor_field.h: the field kind follows the column type;
// multi-language texts in a box of their own, one field per language),
// checks the values and saves the row through its editable record. A table
// kind's own rules come from the hooks its screen registered
// (editor_registry.h); the editor itself knows no table kind. The periodic
// update pull is paused while the window lives. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/file_upload.h"
#include "store/load_data.h"
#include "store/update_record.h"
#include "ui/dialog_form.h"
#include "ui/editor/pull_pause.h"

class QGridLayout;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class TBasicData;
class TControlData;
class TEditBtn;
class TEditorField;
struct TEditorHooks;
struct TUniqueRule;
class TJSONData;
class TLabelPanel;
class TMessageWindow;
class TOfficeCheckBox;
class TTolvaGlowButton;
class TWindowHandle;
struct TColumnInfo;
struct TWindowMessage;

// Editor flags given by the opener.
namespace EditorFlag {
inline constexpr std::uint16_t efUpload = 0x001;
inline constexpr std::uint16_t efIndent = 0x002;
inline constexpr std::uint16_t efNoLanguageCheck = 0x004;
inline constexpr std::uint16_t efFieldTabs = 0x008;
inline constexpr std::uint16_t efEqualWidths = 0x010;
inline constexpr std::uint16_t efActFile = 0x020;
inline constexpr std::uint16_t efSaveCallback = 0x040;
inline constexpr std::uint16_t efMixture = 0x080;
inline constexpr std::uint16_t efPlaceBeside = 0x200;
// Opened from a list: a record the user may not change shows read-only, saying why.
inline constexpr std::uint16_t efShowIfRefused = 0x4000;
}  // namespace EditorFlag

class TvtEditDetailForm : public TDialogForm {
  Q_OBJECT
 public:
  // id -1 edits a new record. Test Loaded() before showing the window.
  TvtEditDetailForm(QWidget* owner, std::uint16_t flags, TBasicData* data, const QString& caption,
                    const std::string& key, std::int64_t id);
  ~TvtEditDetailForm() override;

  bool Loaded() const { return loaded_; }
  // Ok saves: a new record always, another one once the user changed it.
  bool Modified() const { return edited_ || IsNew(); }
  bool IsNew() const { return id_ == -1; }
  // The fields are being built and filled: no change is the user's yet.
  bool Building() const { return building_; }
  // The schema the record is edited in.
  const std::string& Key() const { return key_; }
  // The caption shown above the fields.
  QString TopCaption() const;
  std::uint16_t Flags() const { return flags_; }
  TJSONData* Data() const { return data_.get(); }
  TBasicData* Table() const { return table_; }
  LoadData TableKind() const;
  const std::vector<QWidget*>& Controls() const { return controls_; }
  const std::vector<QWidget*>& MultiLangEdits() const { return multiLangEdits_; }
  int LabelWidth() const { return labelWidth_; }
  const TUpdateRecordArray& UpdateRecords() const { return updateRecords_; }
  TFileUpload& Uploads() { return uploads_; }
  // The MD5 of the chosen upload file, hex; kept only when the kind's upload rule asks.
  const std::string& UploadHash() const { return uploadHash_; }
  QGroupBox* MainBox() const { return gb_; }
  QGroupBox* TextBox() const { return gb2_; }
  QTabBar* FieldTabs() const { return tabSet_; }
  TOfficeCheckBox* ActFileBox() const { return actFileBox_; }
  QPushButton* UploadButton() const { return uploadButton_; }
  QPushButton* OkButton() const { return btnOk_; }
  // The progress bars of status panels 0 (uploads) and 1 (saves); hidden while idle.
  QProgressBar* UploadProgress() const { return panelProgress_[0]; }
  QProgressBar* SaveProgress() const { return panelProgress_[1]; }
  const std::string& TranslateKey() const { return translateKey_; }
  TWindowHandle Handle() const;

  // The field a control belongs to; null for a control that is no field's.
  TEditorField* FieldOf(QWidget* control) const;
  // The control of a field in the record of a language index; null when none.
  QWidget* ControlOf(const std::string& fieldName, int language = 0) const;
  static TControlData* EntryOf(QWidget* control);
  // The shown text of a control (edits, date edits, combos); the caption of a check box.
  static QString ControlText(QWidget* control);
  static void SetControlText(QWidget* control, const QString& text);
  // The caption of a control's label (the check box's own caption).
  static QString LabelOf(QWidget* control);
  // Width of a control's input part (a labelled field without its label).
  int InputWidthOf(QWidget* control) const;
  // Gives a control's input part that width (its label keeps the labels' column).
  void SetInputWidth(QWidget* control, int width);
  // Focuses the control's input, turning to its field tab first.
  void FocusControl(QWidget* control);
  // The field of the first record as text; empty when missing.
  std::string GetValue(const std::string& fieldName) const;
  // The language code of the record a control writes into.
  std::string RecordLanguage(QWidget* control) const;

  // Shows the record without letting it change: every field read-only, no Ok,
  // and one line above the fields saying why.
  void SetReadOnly(const QString& reason);
  bool IsReadOnly() const { return readOnly_; }

  // --- editing
  virtual void OnChange(QWidget* control);
  void ComboClick(QWidget* combo);
  void OnEditEnter(QWidget* control);
  // A rule changed the control's value: the record is modified and the label shows it.
  void MarkChanged(QWidget* control);
  // The multi-language edits of a field except one, in creation order.
  std::vector<QWidget*> FindMultilangEditsByName(const std::string& fieldName, QWidget* except) const;

  // --- checks and saving
  virtual void btn_okClick();
  void btn_cancelClick();
  // -1 nothing missing, 56 a missing upload, else the index of the empty control.
  int CheckEmpty() const;
  bool CheckValue();
  bool CheckUnique();
  bool CheckMultiLang();
  bool SaveData();
  // The end of a save (WM_SAVE_PROGRESS) and the results of service operations (WM_ASYNC_RESULT).
  void UpdateCallBack(TWindowMessage& message);
  void PendingThreadCallBack(TWindowMessage& message);
  void UploadNotification(TWindowMessage& message);
  virtual bool CheckDataUpdating();

  // --- lookups, uploads and special fields
  void Translate(QWidget* edit);
  void ChooseUploadFile(const QString& path);
  // A lookup's value was picked or cleared: on to the next control, then the kind's rules.
  void OnJSONValueChange(QWidget* control);
  // The product's package size; the product editor sets it before an amount row is edited.
  double PackageSize() const { return packageSize_; }
  void SetPackageSize(double size) { packageSize_ = size; }

  // Who answers the editor's questions (m13, m14): true for Yes. A message box unless replaced.
  void SetQuestionHandler(std::function<bool(int number)> ask) { ask_ = std::move(ask); }

 protected:
  virtual void AfterActivate() {}
  // The save's end: applied and closed (true), or the window stays with the user's values.
  virtual void EndSave(bool saved);
  void closeEvent(QCloseEvent* event) override;
  // Ok (Return) saves, Esc and Zrušit ask before dropping changes.
  void Accept() override { btn_okClick(); }
  void Reject() override { btn_cancelClick(); }
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // The hooks a screen registered for this table kind; null when none.
  const TEditorHooks* Hooks() const;
  void BuildForm(const QString& caption);
  void BuildStatusBar();
  bool InitControls();
  void MeasureLabelWidth(const std::vector<TColumnInfo>& columns);
  // The field of a column in one record (its kind follows the column type), with its value.
  QWidget* MakeControl(const TColumnInfo& column, int language, int index);
  void ConnectControl(TEditorField& field);
  // Widths follow the font: "XX" is the unit.
  int Unit() const;
  int UsableWidth() const;
  int FieldWidth(QWidget* control) const;
  bool InTextBox(QWidget* control) const;
  // Placement: the main box's grid rows, the file controls below them, the text box.
  struct TMainRow {
    QWidget* left;
    QWidget* right;  // a narrow control beside the left one, or null
  };
  void PlaceControls();
  void SizeMainControl(TEditorField& field, int widest);
  std::vector<TMainRow> PlanMainRows();
  bool PlaceBeside(std::vector<TMainRow>& rows, std::size_t index) const;
  void AddMainRow(QGridLayout& grid, int row, const TMainRow& cells);
  bool AddFileControls(QGridLayout& grid, int row);
  void PlaceTextBox();
  void BuildTextScrollBoxes(int count);
  void BuildFieldTabs(const std::vector<std::string>& fields);
  std::vector<std::string> TextFields() const;
  std::vector<QWidget*> TextEditsInReadingOrder() const;
  void SetTabOrderByReading(const std::vector<TMainRow>& rows);
  QString FitLabel(const QString& text) const;
  int Indent() const;
  int LabelPartWidth() const;
  TUniqueRule UniqueRule() const;
  void ShowPanelProgress(int panel, int percent);
  void HidePanelProgress(int panel);
  void AfterCreate();
  void ShowError(class ETolvaException& error, QWidget* focus);
  void WriteValues();
  void HandleMessage(TWindowMessage& message);
  QString UploadFilter() const;

  TPullPause pullPause_;  // first member: the pull stays off also when building fails
  std::uint16_t flags_;
  TBasicData* table_;
  std::string key_;
  std::int64_t id_;
  std::string translateKey_;
  std::unique_ptr<TJSONData> data_;
  std::vector<std::unique_ptr<TEditorField>> fields_;  // one per control, in the order of controls_
  std::vector<QWidget*> controls_;
  std::vector<QWidget*> multiLangEdits_;
  std::vector<QPointer<QWidget>> tabChain_;  // focus targets in reading order
  std::vector<std::string> languages_;  // language code of each record
  TUpdateRecordArray updateRecords_;
  TFileUpload uploads_;
  std::string uploadHash_;
  double packageSize_ = 0;
  std::function<bool(int number)> ask_;
  int labelWidth_ = 8;
  bool readOnly_ = false;
  bool loaded_ = false;
  bool edited_ = false;  // the user changed a value: closing without saving asks
  bool building_ = true;
  bool closingAllowed_ = false;

  TLabelPanel* panelTop_ = nullptr;
  QGroupBox* gb_ = nullptr;
  QGroupBox* gb2_ = nullptr;
  QTabBar* tabSet_ = nullptr;
  std::vector<QScrollArea*> scrollBoxes_;
  std::vector<QWidget*> scrollContents_;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QPushButton* uploadButton_ = nullptr;
  TOfficeCheckBox* actFileBox_ = nullptr;
  TMessageWindow* messages_ = nullptr;
  QProgressBar* panelProgress_[2] = {nullptr, nullptr};
};
