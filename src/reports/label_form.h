// TLabelForm: the label composer of one product. Up to three language
// variants, the size class (by the package volume at first), the output
// (print preparation or label), the two companies, the fonts, the printed
// statements and their wording (P and supplemental ones edited per language,
// marked with a pencil), name, volume, batch number, UFI, note and
// composition; saved and restored as named templates of the product; the
// label built from the template "label.xlsx" and shown in the preview window.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/load_data.h"
#include "ui/dialog_form.h"

class QComboBox;
class QGroupBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TAllData;
class TServiceClient;
class TEditBtn;
class THTMLCheckList;
class TTolvaGlowButton;
class tState;
namespace reporting {
class TLabelData;
}

class TLabelForm : public TDialogForm {
  Q_OBJECT
 public:
  TLabelForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t productId, LoadData productKind);
  ~TLabelForm() override;

  bool CanShow() const { return canShow_; }
  reporting::TLabelData& Variant(int index) const { return *variants_.at(static_cast<std::size_t>(index)); }
  // The chosen languages, in order (the active variants').
  std::vector<std::string> Languages() const;
  // Sets the chosen languages (as the language list does); variants without label texts stay inactive.
  void ChooseLanguages(const std::vector<std::string>& languages);
  int LanguageCount() const { return languageCount_; }
  std::string DefaultTemplateName() const;
  // Saves the template: a new one asks for its name. False when nothing was saved.
  bool SaveTemplate(bool asNew);
  // The name a new template is saved under, asked until it is free; none when the user gives none.
  std::optional<std::string> AskNewTemplateName();
  // Offers the next batch number and takes it into the field (and the product, for a user who may edit).
  void OfferNextBatchNumber();
  void RestoreLabelTemplate(std::int64_t id);
  bool DeleteTemplate();
  // Builds the label and shows the preview window.
  void ExportLabel();

 private:
  void BuildTop();
  void ConnectTop();
  void BuildStatements();
  void BuildPanels();  // the company, output and template panels in a row
  QGroupBox* BuildCompanyPanel();
  QGroupBox* BuildOutputPanel();
  QGroupBox* BuildTemplatePanel();
  void BuildBottom();
  void SetupStatements();
  void SetFontUI();
  void ApplySize(int index);
  void FieldsFromVariant();
  void CurrentLanguageChanged();
  void StoreEditors();
  void StatementClicked(THTMLCheckList* list, int row);
  void StatementLinkClicked(THTMLCheckList* list, int row);
  void FontChanged(QObject* control);
  // The label's two company fields: its producer and its distributor.
  enum class TLabelCompanyRole { Producer, Distributor };
  void CompanyChosen(TEditBtn* edit, TLabelCompanyRole role);
  void ShowCompany(TEditBtn* edit, std::int64_t id, TLabelCompanyRole role);
  void FillTemplates(std::int64_t select);
  void LanguageMenu();
  int VariantOf(const std::string& language) const;
  std::string ProductTableName() const;
  QString Tr(const char* key, const char* fallback) const;

  TServiceClient* client_;
  TAllData& registry_;
  tState& state_;
  std::int64_t productId_ = -1;
  LoadData productKind_ = ldNone;
  bool canShow_ = false;
  bool restoring_ = true;
  bool canEditBatch_ = false;
  int languageCount_ = 1;
  int appliedSize_ = -1;
  std::string currentLanguage_;
  std::vector<std::unique_ptr<reporting::TLabelData>> variants_;

  QLabel* panelTop_ = nullptr;
  QLineEdit *edtName_ = nullptr, *edtVolume_ = nullptr, *edtSarze_ = nullptr, *edtUfi_ = nullptr;
  QPlainTextEdit *edtNote_ = nullptr, *edtSlozeni_ = nullptr;
  QComboBox* btnLangout_ = nullptr;
  QTabWidget* tabset_ = nullptr;
  THTMLCheckList *hList_ = nullptr, *dList_ = nullptr, *pList_ = nullptr;
  TEditBtn *edtProducer_ = nullptr, *edtProducer2_ = nullptr, *edtLang_ = nullptr;
  QComboBox *cmbSize_ = nullptr, *cmbOutput_ = nullptr, *edtTemplate_ = nullptr;
  TTolvaGlowButton *btnAdd_ = nullptr, *btnSave_ = nullptr, *btnDel_ = nullptr, *btnExport_ = nullptr;
  QFontComboBox *fontHeader_ = nullptr, *fontText_ = nullptr;
  QSpinBox *fontHeaderSize_ = nullptr, *fontTextSize_ = nullptr;
};

// Makes, shows and frees the composer of a product; false when it may not be shown.
bool OpenLabelComposer(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t productId, LoadData productKind);
