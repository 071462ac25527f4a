// The classification wizard's window: the pages of the wizard model shown as
// question boxes, led through by its previous / next / cancel (finish)
// buttons; the classification request runs in the background and its answer
// comes back as a window message. Made by MakeForm, run by RunModal; after an
// answered run Outcome() says how it ended. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "records/class_wizard_model.h"
#include "ui/dialog_form.h"

class QLabel;
class QPushButton;
class QScrollArea;
class TAllData;
class TMessageWindow;
class TTolvaListView;
class TTolvaObjectList;
struct TWindowMessage;

class TClassWizardFrm : public TDialogForm {
  Q_OBJECT
 public:
  // productDocument: the product as JSON text; msdsRevision: the revision of the
  // product's current sheet file, empty when it has none.
  TClassWizardFrm(QWidget* owner, TAllData& registry, TWizardResults answers, TItemInfoRecords composition,
                  const std::string& productDocument, const std::string& msdsRevision);
  ~TClassWizardFrm() override;

  // False when the wizard cannot run (the error was shown); the caller frees it unseen.
  bool Ready() const { return ready_; }
  // How the run ended; the run's modal result is kModalOk for TWizardOutcome::Ok.
  TWizardOutcome Outcome() const { return outcome_; }
  std::string GetResults(int kind) const { return model_->GetResults(kind); }
  const TWizardResults& Answers() const { return model_->Answers(); }
  const TWizardFilter& Filter() const { return model_->Filter(); }
  TClassWizardModel& Model() { return *model_; }
  // While the wizard shows: its boxes, its buttons and its status line ("Strana 5/8").
  TTolvaObjectList* Boxes() const { return boxes_; }
  QPushButton* Button(TWizardButton which) const;
  QString StatusText() const;

 protected:
  // Esc and the close box end the run as the end button does (the finish step runs).
  void Reject() override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildFrame();
  QWidget* BuildFooter();
  void PresetAnswers(const std::string& productDocument, const std::string& msdsRevision);
  bool ShowPage(int page);
  void AddNoClassNote(int page);
  void Navigate(bool forward);
  void UpdateButtons();
  void SetHeading(const QString& text);
  void CollectAnswers(bool remove);
  void BoxButtonAction(TTolvaListView& box);
  void MakeDocument(const TWizardResult& answer, const std::string& value);
  void SendRequest();
  void HandleMessage(TWindowMessage& message);
  void TakeAnswer(std::int32_t request, std::uint64_t tag, int state);
  bool WaitForClassification();
  void TellClassificationFailed();
  void ShowEuhPicker();
  // Ends the run: the answers collected (unless cancelled) and the outcome set.
  void End(std::optional<TWizardButton> button);
  QString Text(const char* key, const char* fallback) const;

  TAllData& registry_;
  std::unique_ptr<TClassWizardModel> model_;
  QScrollArea* cPanel_;
  QLabel* heading_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* end_ = nullptr;
  TTolvaObjectList* boxes_ = nullptr;
  TMessageWindow* messages_;
  std::map<std::int32_t, std::uint64_t> requests_;  // pool identity -> the model's tag
  bool ready_ = false;
  bool shown_ = false;
  bool ended_ = false;
  bool navigating_ = false;
  bool retry_ = false;
  TWizardOutcome outcome_ = TWizardOutcome::Cancel;
};
