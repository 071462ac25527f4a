/*
 * Builds a panel of up to three captioned edits and reads them back after a modal run. The
 * constructor creates the edits hidden, then prepares, fills and shows the first fieldCount_ of
 * them. Execute lends the panel to ShowPanelDialog and collects the texts from those same edits.
 */
#include "ui/dialogs/three_field_dialog.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/text_conversion.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"

namespace {
// The edits' width in average characters: room for a name or a number with its unit.
constexpr int kEditChars = 40;
}  // namespace

// A count outside 1 to 3 is brought into that range, so 5 gives three fields. All three edits
// exist in any case; missing captions and defaults become empty texts.
TMedit::TMedit(QWidget* owner, int editKind, int fieldCount, const QString& title, const QStringList& captions,
               const QStringList& defaults)
    : QWidget(owner), fieldCount_(std::clamp(fieldCount, 1, 3)), title_(title) {
  setObjectName(QStringLiteral("Medit"));
  hide();
  cPanel_ = new QWidget(this);
  cPanel_->setObjectName(QStringLiteral("cPanel"));
  gb_ = new QGroupBox(cPanel_);
  gb_->setObjectName(QStringLiteral("gb_copy"));
  auto* fields = new QVBoxLayout(gb_);
  for (int i = 0; i < 3; ++i) {
    edits_[i] = new TEditBtn(gb_);
    edits_[i]->setObjectName(QStringLiteral("edt_%1").arg(i));
    edits_[i]->SetLabelMargin(2);
    edits_[i]->hide();
    fields->addWidget(edits_[i]);
  }
  // The edits are as wide as the longest first text (at least kEditChars), so that it shows whole.
  const QFontMetrics metrics(edits_[0]->Edit()->font());
  int inputWidth = metrics.averageCharWidth() * kEditChars;
  // With average characters 7 pixels wide the floor is 280, and a first text of 300 gets 314: two
  // characters of slack.
  if (!defaults.isEmpty()) inputWidth = std::max(inputWidth, metrics.horizontalAdvance(defaults.front()) + metrics.averageCharWidth() * 2);
  for (int i = 0; i < fieldCount_; ++i) {
    TEditBtn* e = edits_[i];
    SetupEditBtn(e, editKind, 0);
    e->SetLabelText(i < captions.size() ? captions[i] : QString());
    e->setText(i < defaults.size() ? defaults[i] : QString());
    e->Edit()->setMinimumWidth(inputWidth);
    e->show();
  }
  auto* panel = new QVBoxLayout(cPanel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(gb_);
  cPanel_->adjustSize();
}

std::optional<std::vector<std::string>> TMedit::Execute() {
  TPanelDialogOptions options;
  options.instruction = StrToUTF8(title_);
  options.iconName = QStringLiteral("edtdialog");
  options.onShow = [this](TTolvaQueryDialog&) { edits_[0]->Edit()->setFocus(); };
  QObject* owner = parent() ? parent()->parent() : nullptr;
  // Every result but Ok gives nothing, which callers can tell from an Ok with empty texts.
  if (ShowPanelDialog(owner, {mrOk, mrCancel}, cPanel_, options).result != mrOk) return std::nullopt;
  std::vector<std::string> texts;
  // Field order, and only the fields in use; the hidden edits are left out.
  for (int i = 0; i < fieldCount_; ++i) texts.push_back(StrToUTF8(edits_[i]->text()));
  return texts;
}
