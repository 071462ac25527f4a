/*
 * Shows a modal list built from the caller's choices and hands back the keys of the ticked rows.
 * PickChecked makes the window, runs it and reads the ticks only after Ok, while its handle still
 * keeps the window alive. Each row carries its key beside the caption, so the answer does not
 * depend on the shown text.
 */
#include "ui/check_list_picker.h"

#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialog_form.h"
#include "ui/text_units.h"

namespace {

class TCheckListPicker : public TDialogForm {
 public:
  TCheckListPicker(QWidget* owner, const TCheckListPick& pick) : TDialogForm(owner) {
    setObjectName(pick.windowName);
    if (!pick.title.isEmpty()) setWindowTitle(pick.title);
    auto* body = new QVBoxLayout;
    SetDialogMargins(*body);
    list_ = new QListWidget(this);
    list_->setObjectName(pick.listName);
    for (const TPickChoice& choice : pick.choices) {
      auto* item = new QListWidgetItem(choice.caption, list_);
      item->setData(Qt::UserRole, QString::fromStdString(choice.key));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // A chosen key that matches no choice is ignored, so it is missing from the answer too.
      const bool on = std::find(pick.chosen.begin(), pick.chosen.end(), choice.key) != pick.chosen.end();
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Wide enough for its longest choice, within reason.
    const int room = fontMetrics().averageCharWidth();
    // With an average character 7 pixels wide the minimum width stops at 630.
    list_->setMinimumWidth(std::min(list_->sizeHintForColumn(0) + 6 * room, 90 * room));
    body->addWidget(list_);
    FormLayout()->addLayout(body, 1);
    AddButtonRow(TDialogButton::Ok | TDialogButton::Cancel);
  }

  std::vector<std::string> Ticked() const {
    std::vector<std::string> keys;
    for (int i = 0; i < list_->count(); ++i)
      if (list_->item(i)->checkState() == Qt::Checked)
        keys.push_back(list_->item(i)->data(Qt::UserRole).toString().toStdString());
    return keys;
  }

 private:
  QListWidget* list_ = nullptr;
};

}  // namespace

std::optional<std::vector<std::string>> PickChecked(QWidget* owner, const TCheckListPick& pick, const QObject* caller) {
  TFormPtr<TCheckListPicker> form = MakeForm<TCheckListPicker>(owner, pick);
  // Nullopt means no answer; an empty vector means Ok with nothing ticked.
  if (!RunModal(form, caller).Accepted()) return std::nullopt;
  return form->Ticked();
}
