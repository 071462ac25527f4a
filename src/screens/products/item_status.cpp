// The product editor's status text: the focused field's label and value in
// the status bar, so a long value can be read whole.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>

#include "foundation/text_conversion.h"
#include "records/lookup_texts.h"
#include "screens/products/item_form.h"
#include "store/basic_data.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/form_status_bar.h"
#include "ui/editor/editor_field.h"

void TItemForm::ShowFieldStatus(QWidget* focused) {
  auto* bar = findChild<TFormStatusBar*>(QStringLiteral("StatusBar"));
  if (loading_ || !focused || !bar) return;
  const TEditorField* field = nullptr;
  for (const auto& f : fields_)
    if (f->Control() == focused || f->Control()->isAncestorOf(focused)) field = f.get();
  QLabel* panel = bar->Panel(0);
  if (!panel) return;
  QString label, value;
  if (!field) {
    // A composition cell: its column's caption, and the overview moves to its row's component.
    const QVariant row = focused->property("componentRow");
    if (!row.isValid()) return;
    for (int c = 0; c < kComponentColumns; ++c) {
      TEditBtn* cell = ComponentEdit(c, row.toInt());
      if (!cell || (cell != focused && !cell->isAncestorOf(focused))) continue;
      label = componentHeaders_[static_cast<std::size_t>(c)] ? componentHeaders_[static_cast<std::size_t>(c)]->text()
                                                              : QString();
      value = cell->text();
    }
    const int index = CurrentComponentPage() * kComponentRows + row.toInt() - 1;
    if (index >= 0 && index < static_cast<int>(components_.size())) {
      shownComponent_ = -1;
      LoadHTMLText(index);
    }
  } else {
    label = field->Label();
    value = field->Text();
    auto* check = qobject_cast<QCheckBox*>(field->Control());
    if (!check) check = field->Control()->findChild<QCheckBox*>();
    if (check) {
      if (label.trimmed().isEmpty()) label = check->text();
      value = UTF8ToStr(YesNoText(table_->Registry(), check->isChecked()));
    }
  }
  label.remove(QLatin1Char('&'));
  // The panel keeps its size: a value too long for it is elided and the whole
  // text is the panel's tooltip.
  QFont bold = panel->font();
  bold.setBold(true);
  const int room =
      panel->contentsRect().width() - QFontMetrics(bold).horizontalAdvance(label + QStringLiteral(": ")) - 4;
  const QString shown = panel->fontMetrics().elidedText(value, Qt::ElideRight, std::max(room, 0));
  panel->setText(QStringLiteral("<b>%1</b>: %2").arg(label.toHtmlEscaped(), shown.toHtmlEscaped()));
  panel->setToolTip(label + QStringLiteral(": ") + value);
}
