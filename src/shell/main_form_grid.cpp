// TMainForm: the data page's shared controls (search box, view and workplace
// selectors) serve the grid of the active data-file tab.
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "shell/file_class.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "foundation/text_conversion.h"
#include "ui/controls/glow_button.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/when_shown.h"
#include "ui/theme/picture_store.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"

namespace {

// Filters the search box's keys for the main window.
class TSearchKeys : public QObject {
 public:
  TSearchKeys(TMainForm& form, QObject* parent) : QObject(parent), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm& form_;
};


}  // namespace

void TMainForm::WireDataPage(QWidget* data) {
  if (auto* search = data->findChild<QLineEdit*>(QStringLiteral("edt_search"))) WireSearchBox(search);
  if (auto* button = data->findChild<TTolvaGlowButton*>(QStringLiteral("btn_filtersetting"))) WireFilterButton(button);
  for (const auto& [name, views] : {std::pair{"btn_view", true}, std::pair{"btn_aou", false}})
    if (auto* button = data->findChild<TTolvaGlowButton*>(QLatin1String(name)))
      WireSelectButton(button, views ? TSelectMenu::Views : TSelectMenu::Workplaces);
}

TFileGrid* TMainForm::DataPageGrid() const { return metro_ ? metro_->Files().ActiveGrid() : nullptr; }

void TMainForm::WireSearchBox(QLineEdit* search) {
  // Its buttons come when the data page first shows: the clear button's
  // picture alone is milliseconds of the start, where the page is hidden.
  WhenShown(search, [this, search] { AddSearchButtons(search); });
  connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (TFileGrid* grid = DataPageGrid()) grid->SetSearchText(text);
  });
  search->installEventFilter(new TSearchKeys(*this, search));
}

void TMainForm::AddSearchButtons(QLineEdit* search) {
  search->setClearButtonEnabled(true);
  // The box's drop-down: the columns searched and the word search.
  auto* columns = new QMenu(search);
  columns->setObjectName(QStringLiteral("SearchPopup"));
  connect(columns, &QMenu::aboutToShow, this, [this, columns] {
    if (TFileGrid* grid = DataPageGrid()) grid->FillSearchPopup(columns);
  });
  QAction* drop = search->addAction(PictureIcon(QStringLiteral("SPINDOWN")), QLineEdit::TrailingPosition);
  drop->setObjectName(QStringLiteral("btn_searchcolumns"));
  connect(drop, &QAction::triggered, search, [search, columns] {
    columns->popup(search->mapToGlobal(QPoint(search->width() - columns->sizeHint().width(), search->height())));
  });
}

// The filter and sort of the active grid.
void TMainForm::WireFilterButton(TTolvaGlowButton* button) {
  auto* menu = new QMenu(button);
  menu->setObjectName(QStringLiteral("filterpopup"));
  QAction* filter = menu->addAction(QStringLiteral("Filtrovat"));
  filter->setObjectName(QStringLiteral("btn_filter2"));
  QAction* sort = menu->addAction(QStringLiteral("Setřídit"));
  sort->setObjectName(QStringLiteral("btn_sort"));
  connect(menu, &QMenu::aboutToShow, this, [filter, sort] {
    for (QAction* item : {filter, sort}) {
      const std::string text = TranslatedText(UiTables(), StrToUTF8(item->objectName()));
      if (!text.empty()) item->setText(UTF8ToStr(text));
    }
  });
  connect(filter, &QAction::triggered, this, [this] {
    if (TFileGrid* grid = DataPageGrid()) grid->Filter();
  });
  connect(sort, &QAction::triggered, this, [this] {
    if (TFileGrid* grid = DataPageGrid()) grid->Sort();
  });
  button->setDropDownButton(true);
  button->setDropDownMenu(menu);
}

// The views or the workplaces of the active file to choose from.
void TMainForm::WireSelectButton(TTolvaGlowButton* button, TSelectMenu kind) {
  const bool views = kind == TSelectMenu::Views;
  auto* menu = new QMenu(button);
  menu->setObjectName(button->objectName() + QStringLiteral("_menu"));
  connect(menu, &QMenu::aboutToShow, this, [this, menu, views] {
    menu->clear();
    TFileGrid* grid = DataPageGrid();
    if (!grid) {
      // Views and workplaces are those of an open data file.
      const std::string hint = TranslatedText(UiTables(), "repneedsfile");
      menu->addAction(hint.empty() ? QStringLiteral("Nejprve otevřete datový soubor.") : UTF8ToStr(hint))
          ->setEnabled(false);
      return;
    }
    grid->FillSelectMenu(menu, views);
    AddListEditEntry(this, menu, QStringLiteral("btn_edtmenu"), views ? ldView : ldaou0);
  });
  button->setDropDownButton(true);
  button->setDropDownMenu(menu);
}

bool TMainForm::SearchKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Up && key != Qt::Key_Down) return false;
  TFileGrid* grid = metro_ ? metro_->Files().ActiveGrid() : nullptr;
  if (!grid || !grid->Binder()) return false;
  grid->Binder()->FlushSearch();
  grid->Tree()->setFocus();
  grid->Binder()->SelectIndex(0);
  return true;
}

bool TSearchKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+W toggles the word search of the active grid.
    if (key->key() == Qt::Key_W && (key->modifiers() & Qt::ControlModifier)) {
      if (TFileGrid* grid = form_.Metro() ? form_.Metro()->Files().ActiveGrid() : nullptr) grid->ToggleWordSearch();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && form_.SearchKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  return QObject::eventFilter(watched, event);
}
