// The question boxes of the classification wizard: one panel per wizard row,
// each kind with its own input controls and answer text, and the list that
// holds the boxes of the shown page one under the other. Main thread.
#pragma once

#include <QFrame>
#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/hp_sentence.h"

class QLabel;
class QVBoxLayout;
class TTolvaObjectList;

class TTolvaListView : public QFrame {
 public:
  using TOnAnswer = std::function<void(TTolvaListView&)>;
  TTolvaListView(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent);

  virtual void SetDefinition(const std::string&) {}
  virtual void LoadResult(const TWizardResult&) {}
  // The answer to store: empty while the condition fails or nothing is answered.
  TWizardResult GetAnswer() const;

  const std::string& BoxName() const { return boxName_; }
  int Order() const { return order_; }
  bool ConditionHolds() const { return conditionHolds_; }
  const std::string& Answer() const { return answer_; }
  // The first control that takes the keyboard; null when none.
  virtual QWidget* FirstInput() const { return nullptr; }

 protected:
  // Sets the answer; reports it unless the box is filling itself.
  void SetAnswerText(const std::string& answer, bool report);
  QLabel* Title() const { return title_; }
  QVBoxLayout* Body() const { return body_; }
  const boost::json::object& Definition() const { return definition_; }
  // The row's texts of "v" (or of another key holding an array of texts).
  std::vector<std::string> Choices(const char* key = "v") const;
  std::string Text(const char* key) const;

  TTolvaObjectList& list_;
  bool loading_ = false;
  std::string boxName_;

 private:
  TOnAnswer onAnswer_;
  boost::json::object definition_;
  int order_ = 0;
  bool conditionHolds_ = true;
  std::string answer_;
  QLabel* title_;
  QVBoxLayout* body_;
};

class TTolvaObjectList : public QWidget {
 public:
  using TCondition = std::function<bool(const std::string& condition)>;
  TTolvaObjectList(TCondition condition, QWidget* parent);

  // The box of the row's kind; null for an unknown kind.
  TTolvaListView* CreateBox(const std::string& row, TTolvaListView::TOnAnswer onAnswer);
  const std::vector<TTolvaListView*>& Boxes() const { return boxes_; }
  TTolvaListView* FindByName(const std::string& name) const;
  TTolvaListView* FindByOrder(int order) const;
  bool CheckCondition(const std::string& condition) const { return !condition_ || condition_(condition); }
  void FocusFirstInput() const;
  void Clear();
  // The languages a language box offers, and the one it starts with.
  std::vector<std::string> Languages;
  std::string Language;

 private:
  TCondition condition_;
  std::vector<TTolvaListView*> boxes_;
  QVBoxLayout* layout_;
};
