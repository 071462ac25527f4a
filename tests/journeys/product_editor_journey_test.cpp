// Journeys through the product editor: a data file opened from the main
// window, a product opened by mouse and by keys, a field changed and saved,
// the change seen in the file's grid and after reopening, a new product
// saved and found.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <QTest>
#include <memory>

#include "journey_program.h"
#include "journey_screens.h"
#include "product_editor_steps.h"
#include "screens/products/item_form.h"
#include "ui/editor/editor_field.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"
#include "ui/editor/record_editor.h"
#include "ui/control_registry.h"
#include "ui/controls/list_combo.h"
#include <QComboBox>

namespace {

const char* const kStoreFile = "Sklad chemikálií";

TItemForm* ProductEditor() { return qobject_cast<TItemForm*>(ModalWindow()); }

// The editor also while a message covers it.
TItemForm* OpenProductEditor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* editor = qobject_cast<TItemForm*>(w); editor && editor->isVisible()) return editor;
  return nullptr;
}

TFileGrid* VisibleFileGrid(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible()) return grid;
  return nullptr;
}

int GridRows(TMainForm& form) {
  TFileGrid* grid = VisibleFileGrid(form);
  return grid && grid->Tree()->model() ? grid->Tree()->model()->rowCount() : -1;
}

// The grid row with a cell that reads text; -1 when none.
int GridRowWith(TMainForm& form, const QString& text) {
  TFileGrid* grid = VisibleFileGrid(form);
  if (!grid || !grid->Tree()->model()) return -1;
  const QAbstractItemModel* model = grid->Tree()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column)
      if (model->index(row, column).data().toString() == text) return row;
  return -1;
}

void OpenStoreFile(TJourney& j, TMainForm& form) {
  if (JourneyLanguage() == QLatin1String("EN")) {
    j.Do("click the flag", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("LanguageButton"))); });
    j.Step("the language menu opens", [] { return OpenMenu() != nullptr; },
           [] { ClickMenuItem(OpenMenu(), QStringLiteral("EN")); });
    j.WaitUntil("the captions are English", [&form] {
      auto* setup = form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"));
      return setup && setup->text() == QLatin1String("Settings");
    });
  }
  j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
  j.Step("it offers the store file", [] { return OpenMenu() != nullptr; },
         [] { ClickMenuItem(OpenMenu(), QString::fromUtf8(kStoreFile)); });
  j.WaitUntil("the file's grid shows its products", [&form] { return GridRows(form) > 2; });
}

// Double-clicks the row that shows text.
void DoubleClickProduct(TJourney& j, TMainForm& form, const QString& text) {
  j.Step("the grid lists " + text.toStdString(), [&form, text] { return GridRowWith(form, text) >= 0; },
         [&form, text] {
           TGridView* tree = VisibleFileGrid(form)->Tree();
           const QPoint at = tree->visualRect(tree->model()->index(GridRowWith(form, text), 1)).center();
           QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
           QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
         });
  j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
}

TEditBtn* NameEdit() {
  TItemForm* editor = ProductEditor();
  return editor ? qobject_cast<TEditBtn*>(editor->FieldControl("nazev_prod")) : nullptr;
}

// Appends or types the product name in the editor.
void TypeName(TJourney& j, const QString& text, bool append) {
  j.Do("type into the product name", [text, append] {
    TEditBtn* edit = NameEdit();
    ASSERT_NE(edit, nullptr);
    edit->Edit()->setFocus();
    if (append) Press(Qt::Key_End);
    else edit->Edit()->selectAll();
    Type(text);
  });
}

void PressOk(TJourney& j) {
  j.Do("press Ok", [] { Click(ProductEditor()->OkButton()); });
  j.WaitUntil("the editor is gone", [] { return ProductEditor() == nullptr; });
}

// Looks at every tab of the editor, by clicking its caption.
void VisitTabs(TJourney& j, const char* shotName) {
  for (int tab = 0; tab < kItemTabCount; ++tab)
    j.Do("click tab " + std::to_string(tab), [tab, shotName] {
      TItemForm* editor = ProductEditor();
      ASSERT_NE(editor, nullptr);
      QTabBar* tabs = editor->MainTabs();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
      EXPECT_EQ(tabs->currentIndex(), tab);
      EXPECT_TRUE(editor->DeferredDone() || tab == 0);
      SaveJourneyScreen(*editor, (std::string(shotName) + "_tab" + std::to_string(tab)).c_str());
    });
  j.Do("back to the first tab", [] {
    QTabBar* tabs = ProductEditor()->MainTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  });
}

}  // namespace

TEST(Journeys, ChangeAProductOfADataFile) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString name = QStringLiteral("Aceton technický");
        const QString changed = name + QStringLiteral(" Plus");
        OpenStoreFile(j, form);
        DoubleClickProduct(j, form, name);
        j.Do("the editor shows the product", [name] {
          TItemForm* editor = ProductEditor();
          EXPECT_EQ(editor->Caption(), name);
          EXPECT_EQ(NameEdit()->text(), name);
          EXPECT_FALSE(editor->Modified());
          EXPECT_FALSE(editor->ApplyButton()->isEnabled());
        });
        VisitTabs(j, "product_editor");
        TypeName(j, QStringLiteral(" Plus"), true);
        j.Do("the change shows in the caption and enables apply", [changed] {
          EXPECT_EQ(ProductEditor()->Caption(), changed);
          EXPECT_TRUE(ProductEditor()->ApplyButton()->isEnabled());
        });
        PressOk(j);
        j.WaitUntil("the grid shows the new name", [&form, changed] { return GridRowWith(form, changed) >= 0; });
        // By keys this time: the row is focused, Enter opens it.
        j.Do("focus the row and press Enter", [&form, changed] {
          TGridView* tree = VisibleFileGrid(form)->Tree();
          form.activateWindow();
          tree->setFocus();
          tree->setCurrentIndex(tree->model()->index(GridRowWith(form, changed), 1));
          QApplication::processEvents();
          Press(Qt::Key_Return);
        });
        j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
        j.Do("it reads the saved name; Esc closes it", [changed] {
          EXPECT_EQ(NameEdit()->text(), changed);
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the editor is gone", [] { return ProductEditor() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

TEST(Journeys, AddAProductToADataFile) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString name = QStringLiteral("Journey Product");
        auto before = std::make_shared<int>(0);
        OpenStoreFile(j, form);
        j.Do("click add", [&form, before] {
          *before = GridRows(form);
          auto* add = VisibleFileGrid(form)->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
          ASSERT_TRUE(add && add->isEnabled());
          Click(add);
        });
        j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
        j.Do("a new product with the next free code", [] {
          TItemForm* editor = ProductEditor();
          EXPECT_TRUE(editor->Modified());
          auto* code = qobject_cast<TEditBtn*>(editor->FieldControl("prod_id"));
          ASSERT_NE(code, nullptr);
          bool number = false;
          EXPECT_GT(code->text().toInt(&number), 0);
          EXPECT_TRUE(number);
          SaveJourneyScreen(*editor, "product_editor_new");
        });
        TypeName(j, name, false);
        j.Do("Ok without a producer is refused", [] { Click(ProductEditor()->OkButton()); });
        j.Step("a message names the producer", [] { return ModalWindow() && !ProductEditor(); }, [] {
          const QString label = OpenProductEditor()->FieldOf("producer_id")->Label();
          EXPECT_TRUE(DialogText(ModalWindow()).contains(label)) << DialogText(ModalWindow()).toStdString();
          Press(Qt::Key_Return);
        });
        // Where the focus lands is the window test's to check: offscreen nobody activates the editor again.
        j.WaitUntil("back in the editor", [] { return ProductEditor() != nullptr; });
        j.Do("pick the producer from its list", [] {
          auto* producer = qobject_cast<TEditBtn*>(ProductEditor()->FieldControl("producer_id"));
          ASSERT_NE(producer, nullptr);
          emit producer->ButtonClicked();
        });
        j.Step("the producer list shows", [] { return ModalWindow() && !ProductEditor(); }, [] {
          auto* grid = ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
          ASSERT_NE(grid, nullptr);
          ASSERT_GT(grid->model()->rowCount(), 0);
          // The check box at the start of the first row.
          const QRect first = grid->visualRect(grid->model()->index(0, 0));
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 10, first.center().y()));
        });
        j.Step("the row is checked", [] {
          auto* grid = ModalWindow() ? ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
          return grid && grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
        j.WaitUntil("a producer is picked", [] {
          TItemForm* editor = ProductEditor();
          auto* producer = editor ? qobject_cast<TEditBtn*>(editor->FieldControl("producer_id")) : nullptr;
          return producer && !producer->text().isEmpty();
        });
        PressOk(j);
        j.WaitUntil("the new product is listed", [&form, name, before] {
          return GridRowWith(form, name) >= 0 && GridRows(form) == *before + 1;
        });
      },
      kAdminUser, kAdminPassword);
}

namespace {

TvtEditDetailForm* RecordEditor() { return qobject_cast<TvtEditDetailForm*>(ModalWindow()); }

}  // namespace

QString JourneySheetFile(const char* name) {
  return QStringLiteral("https://example.org/sheets/") + QString::fromLatin1(name);
}

void PickFirstProducer(TJourney& j) {
  j.Do("open the producer's list", [] {
    auto* producer = qobject_cast<TEditBtn*>(ProductEditor()->FieldControl("producer_id"));
    ASSERT_NE(producer, nullptr);
    Click(producer->Button());
  });
  j.Step("the producer list shows", [] { return ModalWindow() && !ProductEditor(); }, [] {
    auto* grid = ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->model()->rowCount(), 0);
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 10, first.center().y()));
  });
  j.Step("the row is checked", [] {
    auto* grid = ModalWindow() ? ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
    return grid && grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
  j.WaitUntil("a producer is picked", [] {
    TItemForm* editor = ProductEditor();
    auto* producer = editor ? qobject_cast<TEditBtn*>(editor->FieldControl("producer_id")) : nullptr;
    return producer && !producer->text().isEmpty();
  });
}

void AddSheetFile(TJourney& j, const QString& path) {
  auto before = std::make_shared<int>(0);
  j.Do("click the tab of the sheet's files", [before] {
    TItemForm* editor = ProductEditor();
    ASSERT_NE(editor, nullptr);
    QTabBar* tabs = editor->MainTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    *before = editor->SubListRowCount();
  });
  j.Do("click add under the files", [] {
    auto* add = ProductEditor()->GroupBox(QStringLiteral("gb_msdsfile"))->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
    ASSERT_TRUE(add && add->isVisible() && add->isEnabled());
    Click(add);
  });
  // The sheet is published elsewhere: its address instead of an uploaded file.
  j.Step("the file's editor shows", [] { return RecordEditor() != nullptr; }, [path] {
    TvtEditDetailForm* editor = RecordEditor();
    TListCombo* kind = nullptr;
    TEditBtn* file = nullptr;
    for (QWidget* control : editor->Controls()) {
      const std::string& field = AllControls().GetObject(control)->FieldName;
      if (field == "filetyp") kind = qobject_cast<TListCombo*>(control);
      if (field == "file") file = qobject_cast<TEditBtn*>(control);
    }
    ASSERT_TRUE(kind && file);
    kind->Combo()->setFocus();
    Press(Qt::Key_Down);
    ASSERT_EQ(kind->Combo()->currentIndex(), 1);
    file->Edit()->setFocus();
    Type(path);
    SaveJourneyScreen(*editor, "sheet_file_new");
  });
  j.Do("Ok in the file's editor", [] { Click(RecordEditor()->findChild<QWidget*>(QStringLiteral("btn_ok"))); });
  j.WaitUntil("the file is listed", [before] {
    return ProductEditor() && ProductEditor()->SubListRowCount() == *before + 1;
  });
}
