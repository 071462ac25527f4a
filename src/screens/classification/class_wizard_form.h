// The classification wizard's window: the pages of the wizard model shown as
// question boxes in the query dialog, whose previous / next / cancel (finish)
// buttons lead through them; the classification request runs in the
// background and its answer comes back as a window message. Main thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "records/class_wizard_model.h"

class QScrollArea;
class TAllData;
class TMessageWindow;
class TTolvaListView;
class TTolvaObjectList;
class TTolvaQueryDialog;
struct TWindowMessage;

class TClassWizardFrm : public QWidget {
 public:
  // productDocument: the product as JSON text; msdsRevision: the revision of the
  // product's current sheet file, empty when it has none.
  TClassWizardFrm(QWidget* owner, TAllData& registry, TWizardResults answers, TItemInfoRecords composition,
                  const std::string& productDocument, const std::string& msdsRevision);
  ~TClassWizardFrm() override;

  bool Ready() const { return ready_; }
  // Shows the wizard in the query dialog until it ends.
  TWizardOutcome Execute();
  std::string GetResults(int kind) const { return model_->GetResults(kind); }
  const TWizardResults& Answers() const { return model_->Answers(); }
  const TWizardFilter& Filter() const { return model_->Filter(); }
  TClassWizardModel& Model() { return *model_; }
  // While the wizard shows: its dialog and its boxes.
  TTolvaQueryDialog* Dialog() const { return dialog_; }
  TTolvaObjectList* Boxes() const { return boxes_; }

 private:
  bool ShowPage(int page);
  void Navigate(bool forward);
  void UpdateButtons();
  void SetHeading(const QString& text);
  void CollectAnswers(bool remove);
  void BoxButtonAction(TTolvaListView& box);
  void SendRequest();
  void HandleMessage(TWindowMessage& message);
  bool WaitForClassification();
  void TellClassificationFailed();
  void ShowEuhPicker();
  bool QueryClose(int answer);
  QString Text(const char* key, const char* fallback) const;

  TAllData& registry_;
  std::unique_ptr<TClassWizardModel> model_;
  QScrollArea* cPanel_;
  TTolvaObjectList* boxes_ = nullptr;
  TTolvaQueryDialog* dialog_ = nullptr;
  TMessageWindow* messages_;
  std::map<std::int32_t, std::uint64_t> requests_;  // pool identity -> the model's tag
  bool ready_ = false;
  bool navigating_ = false;
  bool retry_ = false;
  TWizardOutcome outcome_ = TWizardOutcome::Cancel;
};
