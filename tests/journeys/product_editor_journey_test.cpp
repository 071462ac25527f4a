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
#include <boost/json.hpp>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "product_editor_steps.h"
#include "records/item_info.h"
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

// The menu caption as UTF-8 bytes. OpenStoreFile decodes it with fromUtf8 so the accented letters
// survive.
const char* const kStoreFile = "Sklad chemikálií";

// Null whenever the modal window is something else, such as a message or a pick list over the
// editor. Steps below use "ModalWindow() && !ProductEditor()" to tell that such a window is on
// top.
TItemForm* ProductEditor() { return qobject_cast<TItemForm*>(ModalWindow()); }

// The editor also while a message covers it.
TItemForm* OpenProductEditor() {
  // Goes through all top-level windows rather than the modal one, so an editor lying under a
  // message is still found. Hidden editors are passed over.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* editor = qobject_cast<TItemForm*>(w); editor && editor->isVisible()) return editor;
  return nullptr;
}

// The form can hold several file grids; the first visible one counts as the current one. Callers
// look it up afresh in each step instead of keeping the pointer.
TFileGrid* VisibleFileGrid(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible()) return grid;
  return nullptr;
}

// Gives -1 while there is no visible grid or it has no model yet, which keeps "nothing there"
// apart from an empty grid with 0 rows.
int GridRows(TMainForm& form) {
  TFileGrid* grid = VisibleFileGrid(form);
  return grid && grid->Tree()->model() ? grid->Tree()->model()->rowCount() : -1;
}

// The grid row with a cell that reads text; -1 when none.
int GridRowWith(TMainForm& form, const QString& text) {
  TFileGrid* grid = VisibleFileGrid(form);
  if (!grid || !grid->Tree()->model()) return -1;
  const QAbstractItemModel* model = grid->Tree()->model();
  // The whole cell text must match, case included, so "Journey Mixture" does not find a row
  // reading "Journey Mixture 2". With several matches the topmost row wins.
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column)
      if (model->index(row, column).data().toString() == text) return row;
  return -1;
}

void OpenStoreFile(TJourney& j, TMainForm& form) {
  InJourneyLanguage(j, form);
  j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
  j.Step("it offers the store file", [] { return OpenMenu() != nullptr; },
         [] { ClickMenuItem(OpenMenu(), QString::fromUtf8(kStoreFile)); });
  // At least three rows must be there; the -1 of a grid not yet shown keeps the wait going.
  j.WaitUntil("the file's grid shows its products", [&form] { return GridRows(form) > 2; });
}

// Double-clicks the row that shows text.
void DoubleClickProduct(TJourney& j, TMainForm& form, const QString& text) {
  j.Step("the grid lists " + text.toStdString(), [&form, text] { return GridRowWith(form, text) >= 0; },
         [&form, text] {
           TGridView* tree = VisibleFileGrid(form)->Tree();
           // The row is looked up again at the moment of the click, as its number may have changed
           // since the condition held. visualRect gives viewport coordinates, so the mouse events
           // go to the viewport and not to the tree itself. Nothing scrolls here: the row has to
           // be in view already.
           const QPoint at = tree->visualRect(tree->model()->index(GridRowWith(form, text), 1)).center();
           QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
           QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
         });
  j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
}

// Null when the editor is not the modal window or the field's control is of another type. Callers
// that use the result directly rely on the editor being on top.
TEditBtn* NameEdit() {
  TItemForm* editor = ProductEditor();
  return editor ? qobject_cast<TEditBtn*>(editor->FieldControl("nazev_prod")) : nullptr;
}

// Appends or types the product name in the editor.
void TypeName(TJourney& j, const QString& text, bool append) {
  j.Do("type into the product name", [text, append] {
    TEditBtn* edit = NameEdit();
    // A failed ASSERT leaves only this lambda, not the test, so it guards just the lines below it
    // in the same step.
    ASSERT_NE(edit, nullptr);
    edit->Edit()->setFocus();
    // End puts the caret behind the present text, so " Plus" turns "Aceton technický" into "Aceton
    // technický Plus". Without append the old text is selected and the typing replaces it.
    if (append) Press(Qt::Key_End);
    else edit->Edit()->selectAll();
    Type(text);
  });
}

void PressOk(TJourney& j) {
  j.Do("press Ok", [] { Click(ProductEditor()->OkButton()); });
  // ProductEditor() is null as well while another window covers the editor, so this wait alone
  // does not prove a save. Both callers go on to wait for the changed row in the grid.
  j.WaitUntil("the editor is gone", [] { return ProductEditor() == nullptr; });
}

// Looks at every tab of the editor, by clicking its caption.
void VisitTabs(TJourney& j, const char* shotName) {
  // Each tab gets a step of its own, so a failure carries the number of the tab. The lambda takes
  // tab by value because the loop goes on changing it.
  for (int tab = 0; tab < kItemTabCount; ++tab)
    j.Do("click tab " + std::to_string(tab), [tab, shotName] {
      TItemForm* editor = ProductEditor();
      ASSERT_NE(editor, nullptr);
      QTabBar* tabs = editor->MainTabs();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
      EXPECT_EQ(tabs->currentIndex(), tab);
      // The first tab may be looked at before the deferred part of the editor is done; from tab 1
      // on it must be finished once the click returns.
      EXPECT_TRUE(editor->DeferredDone() || tab == 0);
      // One picture for each tab: shotName "product_editor" gives "product_editor_tab0",
      // "product_editor_tab1" and so on.
      SaveJourneyScreen(*editor, (std::string(shotName) + "_tab" + std::to_string(tab)).c_str());
    });
  // The loop ends on the last tab, so the first one is selected again for the steps that follow.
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
        // Must stay equal to the name plus exactly what TypeName appends below, leading space
        // included, since the caption, the field and the grid cell are compared as whole texts.
        const QString changed = name + QStringLiteral(" Plus");
        OpenStoreFile(j, form);
        DoubleClickProduct(j, form, name);
        j.Do("the editor shows the product", [name] {
          TItemForm* editor = ProductEditor();
          EXPECT_EQ(editor->Caption(), name);
          EXPECT_EQ(NameEdit()->text(), name);
          // The state before any typing: without it, the later check that Apply is enabled would
          // not show that the edit enabled it.
          EXPECT_FALSE(editor->Modified());
          EXPECT_FALSE(editor->ApplyButton()->isEnabled());
        });
        VisitTabs(j, "product_editor");
        TypeName(j, QStringLiteral(" Plus"), true);
        j.Do("the change shows in the caption and enables apply", [changed] {
          // Checked before Ok, so the caption has to follow the typed text and not the saved
          // record.
          EXPECT_EQ(ProductEditor()->Caption(), changed);
          EXPECT_TRUE(ProductEditor()->ApplyButton()->isEnabled());
        });
        PressOk(j);
        // Waited for apart from the editor's closing, because the grid may take up the new name
        // only after the editor is gone.
        j.WaitUntil("the grid shows the new name", [&form, changed] { return GridRowWith(form, changed) >= 0; });
        // By keys this time: the row is focused, Enter opens it.
        j.Do("focus the row and press Enter", [&form, changed] {
          TGridView* tree = VisibleFileGrid(form)->Tree();
          // Key events go to the focused widget, so the window is activated, the tree focused and
          // the row made current, in this order. processEvents then lets the pending focus and
          // activation events arrive before Return is pressed.
          form.activateWindow();
          tree->setFocus();
          tree->setCurrentIndex(tree->model()->index(GridRowWith(form, changed), 1));
          QApplication::processEvents();
          Press(Qt::Key_Return);
        });
        j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
        j.Do("it reads the saved name; Esc closes it", [changed] {
          // Read from a newly opened editor, so it checks the stored name and not text left in the
          // first one. Nothing is changed this time, and Esc is expected to close the editor
          // without a question.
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
        // Shared between steps: "click add" writes the count and the last wait reads it. Each
        // lambda holds its own shared_ptr, so the number lives as long as any step that needs it.
        auto before = std::make_shared<int>(0);
        OpenStoreFile(j, form);
        j.Do("click add", [&form, before] {
          *before = GridRows(form);
          // Searched under the visible grid, because other parts of the program use the object
          // name btn_add too, such as the file list in the product editor.
          auto* add = VisibleFileGrid(form)->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
          ASSERT_TRUE(add && add->isEnabled());
          Click(add);
        });
        j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
        j.Do("a new product with the next free code", [] {
          TItemForm* editor = ProductEditor();
          // A new product counts as modified from the start, before anything is typed, unlike an
          // existing one that was just opened.
          EXPECT_TRUE(editor->Modified());
          auto* code = qobject_cast<TEditBtn*>(editor->FieldControl("prod_id"));
          ASSERT_NE(code, nullptr);
          // toInt returns 0 and clears the flag for text that is no number, so an empty or
          // non-numeric code fails both checks.
          bool number = false;
          EXPECT_GT(code->text().toInt(&number), 0);
          EXPECT_TRUE(number);
          SaveJourneyScreen(*editor, "product_editor_new");
        });
        TypeName(j, name, false);
        j.Do("Ok without a producer is refused", [] { Click(ProductEditor()->OkButton()); });
        j.Step("a message names the producer", [] { return ModalWindow() && !ProductEditor(); }, [] {
          // The message is the modal window now, so the editor has to come from
          // OpenProductEditor(). The expected word is the field's own label, which keeps the check
          // independent of the program's language.
          const QString label = OpenProductEditor()->FieldOf("producer_id")->Label();
          EXPECT_TRUE(DialogText(ModalWindow()).contains(label)) << DialogText(ModalWindow()).toStdString();
          Press(Qt::Key_Return);
        });
        // Where the focus lands is the window test's to check: offscreen nobody activates the editor again.
        j.WaitUntil("back in the editor", [] { return ProductEditor() != nullptr; });
        j.Do("pick the producer from its list", [] {
          auto* producer = qobject_cast<TEditBtn*>(ProductEditor()->FieldControl("producer_id"));
          ASSERT_NE(producer, nullptr);
          // Raises the button's signal directly, with no mouse event. PickFirstProducer opens the
          // same list with a click on the button.
          emit producer->ButtonClicked();
        });
        j.Step("the producer list shows", [] { return ModalWindow() && !ProductEditor(); }, [] {
          auto* grid = ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
          ASSERT_NE(grid, nullptr);
          ASSERT_GT(grid->model()->rowCount(), 0);
          // The check box at the start of the first row.
          const QRect first = grid->visualRect(grid->model()->index(0, 0));
          // Ten pixels in from the cell's left edge and halfway down the row is where the check
          // box lies; the middle of the cell would miss it.
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 10, first.center().y()));
        });
        // A step of its own, so that Ok is clicked only once the model reports the row as checked.
        // The grid is looked up again instead of reusing a pointer from the step before.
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
        // Both parts are needed: the name shows that the right product was saved, and the count
        // that exactly one row was added, for example 5 rows before and 6 after.
        j.WaitUntil("the new product is listed", [&form, name, before] {
          return GridRowWith(form, name) >= 0 && GridRows(form) == *before + 1;
        });
      },
      kAdminUser, kAdminPassword);
}

namespace {

TvtEditDetailForm* RecordEditor() { return qobject_cast<TvtEditDetailForm*>(ModalWindow()); }

}  // namespace

// Defined outside the unnamed namespace, like the two functions after it, because
// product_editor_steps.h declares them for other journeys. The name is appended as it stands,
// without escaping, and has to be Latin-1.
QString JourneySheetFile(const char* name) {
  return QStringLiteral("https://example.org/sheets/") + QString::fromLatin1(name);
}

// Needs the product editor as the modal window and returns to it: the list opens over it, the
// first row is ticked and taken with Ok, and the last wait holds until the field shows a text.
void PickFirstProducer(TJourney& j) {
  j.Do("open the producer's list", [] {
    auto* producer = qobject_cast<TEditBtn*>(ProductEditor()->FieldControl("producer_id"));
    ASSERT_NE(producer, nullptr);
    Click(producer->Button());
  });
  j.Step("the producer list shows", [] { return ModalWindow() && !ProductEditor(); }, [] {
    auto* grid = ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
    ASSERT_NE(grid, nullptr);
    // An empty list fails here, before the click below would ask for the rectangle of a row that
    // does not exist.
    ASSERT_GT(grid->model()->rowCount(), 0);
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 10, first.center().y()));
  });
  j.Step("the row is checked", [] {
    auto* grid = ModalWindow() ? ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
    return grid && grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
  // Waits for the editor to be modal again as well as for the text, so callers can go on using
  // ProductEditor() at once.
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
    // Tab indexes start at 0, so this is the third tab. The rows are counted only after it is
    // selected, and the final wait compares with that count.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    *before = editor->SubListRowCount();
  });
  j.Do("click add under the files", [] {
    // The button is searched inside its group box, since btn_add alone is not a unique object
    // name.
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
      // The controls are recognised by the field name in the control registry, not by position or
      // object name. This relies on each control the editor lists being registered, as the result
      // is used without a null check.
      const std::string& field = AllControls().GetObject(control)->FieldName;
      if (field == "filetyp") kind = qobject_cast<TListCombo*>(control);
      if (field == "file") file = qobject_cast<TEditBtn*>(control);
    }
    ASSERT_TRUE(kind && file);
    kind->Combo()->setFocus();
    Press(Qt::Key_Down);
    // One press of Down must lead to entry 1, so the combo has to start at entry 0. The address is
    // typed only after the kind is chosen.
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

namespace {

// The components and workplace amounts as the editor holds them, to compare
// the product before the save and after reopening.
struct TProductContents {
  QString name;
  std::vector<std::tuple<std::int64_t, double, double>> components;  // substance, concentration range
  // The rows serialized to one JSON string, so a change in any value or in the order of the rows
  // shows up as a difference.
  std::string workplaces;
  bool operator==(const TProductContents&) const = default;
};

TProductContents ContentsOf(TItemForm& editor) {
  TProductContents out;
  // Read through NameEdit(), which looks at the modal window: the editor passed in must be the one
  // on top.
  out.name = NameEdit()->text();
  // Expects at least three components, as at() throws for fewer. Composition rows count from 1 and
  // Components() from 0, so row 1 reads element 0. Column 4 holds the concentration.
  for (int row = 1; row <= 3; ++row) {
    double lower = 0, upper = 0;
    ParseConcentration(editor.ComponentEdit(4, row)->text().toStdString(), lower, upper);
    out.components.emplace_back(editor.Components().at(static_cast<std::size_t>(row - 1)).ID, lower, upper);
  }
  out.workplaces = boost::json::serialize(editor.WorkplaceRows());
  return out;
}

// Ticks substances of the register's list (their rows in the list) from the composition row's
// button: they fill that row and the next ones, each with its concentration.
void PickComponents(TJourney& j, int row, const std::vector<int>& listRows, const std::vector<QString>& concentrations) {
  // The two kinds of row count differently: row is the composition row, from 1, while listRows are
  // positions in the list, from 0.
  j.Do("click the EC button of row " + std::to_string(row),
       [row] { Click(ProductEditor()->ComponentEdit(0, row)->Button()); });
  j.Step("the substance list shows", [] { return ModalWindow() && !ProductEditor(); }, [listRows] {
    auto* grid = ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
    ASSERT_NE(grid, nullptr);
    for (const int listRow : listRows) {
      ASSERT_GT(grid->model()->rowCount(), listRow);
      const QRect at = grid->visualRect(grid->model()->index(listRow, 0));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(at.left() + 10, at.center().y()));
    }
  });
  // Ok is clicked only when all the wanted rows are reported as checked, so none of the ticks is
  // lost.
  j.Step("the substances are checked", [listRows] {
    auto* grid = ModalWindow() ? ModalWindow()->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
    return grid && std::all_of(listRows.begin(), listRows.end(), [grid](int listRow) {
             return grid->model()->index(listRow, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
           });
  }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
  // Starting at row 2 with two substances gives 2 + 2 - 1 = 3.
  const int last = row + static_cast<int>(listRows.size()) - 1;
  j.WaitUntil("rows " + std::to_string(row) + " to " + std::to_string(last) + " hold the substances", [last] {
    TItemForm* editor = ProductEditor();
    // The total must equal the last row's number, so the rows before the starting one have to be
    // filled already and none may be filled after it.
    return editor && static_cast<int>(editor->Components().size()) == last;
  });
  // Concentration i goes to composition row row + i: from row 2, "20-30" lands in row 2 and "5" in
  // row 3. There must be no more concentrations than picked substances.
  for (std::size_t i = 0; i < concentrations.size(); ++i)
    j.Do("type its concentration", [at = row + static_cast<int>(i), concentration = concentrations[i]] {
      TEditBtn* edit = ProductEditor()->ComponentEdit(4, at);
      QTest::mouseClick(edit->Edit(), Qt::LeftButton);
      edit->Edit()->selectAll();
      Type(concentration);
    });
}

// The workplace row's stored amount, typed in the row's editor.
void EnterStoredAmount(TJourney& j, const QString& amount) {
  j.Do("click the workplaces' tab", [] {
    QTabBar* tabs = ProductEditor()->MainTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
  });
  j.Do("double-click the workplace row", [] {
    QTreeWidget* list = ProductEditor()->SubList();
    ASSERT_NE(list, nullptr);
    // The product must have exactly one workplace row at this point, though no step of the journey
    // adds one.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    // A single click selects the row, and the group's btn_edt button then opens it; no double
    // click is sent.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    Click(ProductEditor()->GroupBox(QStringLiteral("gb_aou"))->findChild<QAbstractButton*>(QStringLiteral("btn_edt")));
  });
  j.Step("the row's editor shows", [] { return qobject_cast<TvtEditDetailForm*>(ModalWindow()) != nullptr; },
         [amount] {
           auto* editor = qobject_cast<TvtEditDetailForm*>(ModalWindow());
           TEditBtn* stored = nullptr;
           for (QWidget* control : editor->Controls())
             if (AllControls().GetObject(control)->FieldName == "skl") stored = qobject_cast<TEditBtn*>(control);
           ASSERT_NE(stored, nullptr);
           stored->Edit()->setFocus();
           stored->Edit()->selectAll();
           Type(amount);
           SaveJourneyScreen(*editor, "workplace_row");
           Click(editor->findChild<QWidget*>(QStringLiteral("btn_ok")));
         });
  j.WaitUntil("the amount is listed", [] {
    TItemForm* editor = ProductEditor();
    // Boost.JSON writes the double 2 as 2E0, and the commas on both sides make it a whole array
    // element. The text is fixed, so the wait fits only the amount 2 that the caller passes.
    return editor && boost::json::serialize(editor->WorkplaceRows()).find(",2E0,") != std::string::npos;
  });
}

}  // namespace

// A new product with three components and a stored amount: saved, reopened
// with everything as it was, saved again after the service was away for a
// moment, and deleted.
TEST(Journeys, AProductFromNewToDeleted) {
  TJourneyProgram program;
  // Lets steps stop and start the service while the program runs; program is declared outside Run
  // and outlives the steps.
  auto* service = &program;
  program.Run(
      [service](TJourney& j, TMainForm& form) {
        const QString name = QStringLiteral("Journey Mixture");
        auto saved = std::make_shared<TProductContents>();
        auto before = std::make_shared<int>(0);
        OpenStoreFile(j, form);
        j.Do("click add", [&form, before] {
          *before = GridRows(form);
          Click(VisibleFileGrid(form)->findChild<QAbstractButton*>(QStringLiteral("btn_add")));
        });
        j.WaitUntil("the product editor shows", [] { return ProductEditor() != nullptr; });
        TypeName(j, name, false);
        PickFirstProducer(j);
        j.Do("click the composition's tab", [] {
          QTabBar* tabs = ProductEditor()->MainTabs();
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        });
        // The first list row goes to composition row 1, and the next call takes list rows 1 and 2
        // for composition rows 2 and 3. That makes the three components ContentsOf reads.
        PickComponents(j, 1, {0}, {QStringLiteral("10")});
        // Two ticked at once take a row each.
        PickComponents(j, 2, {1, 2}, {QStringLiteral("20-30"), QStringLiteral("5")});
        j.Do("screenshot of the composition",
             [] { SaveJourneyScreen(*ProductEditor(), "product_round_trip_composition"); });
        EnterStoredAmount(j, QStringLiteral("2"));
        // The contents are read before the click, because Ok closes the editor they come from.
        j.Do("keep what is saved and press Ok", [saved] {
          *saved = ContentsOf(*ProductEditor());
          Click(ProductEditor()->OkButton());
        });
        j.WaitUntil("the new product is listed", [&form, name, before] {
          return ProductEditor() == nullptr && GridRowWith(form, name) >= 0 && GridRows(form) == *before + 1;
        });
        DoubleClickProduct(j, form, name);
        j.Do("the tabs are built", [] {
          QTabBar* tabs = ProductEditor()->MainTabs();
          // Both tabs whose contents are compared are opened, the workplaces first and then the
          // composition, before anything is read.
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        });
        // Reading earlier could compare a half-filled editor with the saved contents.
        j.WaitUntil("the editor is loaded", [] { return ProductEditor() && ProductEditor()->DeferredDone(); });
        j.Do("it reads as it was saved", [saved] {
          const TProductContents now = ContentsOf(*ProductEditor());
          EXPECT_EQ(now.name, saved->name);
          EXPECT_EQ(now.components, saved->components);
          EXPECT_EQ(now.workplaces, saved->workplaces);
        });
        // The service goes away: the save fails, the editor and its edit stay.
        TypeName(j, QStringLiteral(" 2"), true);
        j.Do("the service stops; press Ok", [service] {
          // Stopped in the same step and before the click, so the save is certain to meet a
          // stopped service.
          service->StopService();
          Click(ProductEditor()->OkButton());
        });
        j.Step("a message says so", [] { return ModalWindow() && !ProductEditor(); }, [] {
          SaveJourneyScreen(*ModalWindow(), "product_save_service_down");
          Press(Qt::Key_Return);
        });
        // The edit must still be there and Ok enabled again, since the next step repeats the save
        // without typing anything.
        j.WaitUntil("the editor keeps the edit", [name] {
          return ProductEditor() && NameEdit()->text() == name + QStringLiteral(" 2") &&
                 ProductEditor()->OkButton()->isEnabled();
        });
        j.Do("the service is back; press Ok", [service] {
          service->StartService();
          Click(ProductEditor()->OkButton());
        });
        j.WaitUntil("the grid shows the new name", [&form, name] {
          return ProductEditor() == nullptr && GridRowWith(form, name + QStringLiteral(" 2")) >= 0;
        });
        j.Do("select it and click delete", [&form, name] {
          TGridView* tree = VisibleFileGrid(form)->Tree();
          // The click on the row selects it for the delete button. The name now ends in " 2", and
          // as GridRowWith compares whole texts the old name would find nothing.
          const QModelIndex index = tree->model()->index(GridRowWith(form, name + QStringLiteral(" 2")), 1);
          QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
          Click(VisibleFileGrid(form)->findChild<QAbstractButton*>(QStringLiteral("btn_del")));
        });
        const QString yes = InLanguage("Ano", "Yes");
        j.Step("the grid asks whether to delete it", [] { return ModalWindow() != nullptr; }, [yes] {
          QAbstractButton* confirm = nullptr;
          // Captions may carry an & that marks the shortcut key, so it is removed before
          // comparing: "&Yes" matches "Yes".
          for (auto* button : ModalWindow()->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == yes) confirm = button;
          ASSERT_NE(confirm, nullptr);
          Click(confirm);
        });
        // The row count must be back at its value from before the add, which shows that this one
        // row went and no other.
        j.WaitUntil("the product is gone", [&form, name, before] {
          return GridRowWith(form, name + QStringLiteral(" 2")) < 0 && GridRows(form) == *before;
        });
      },
      kAdminUser, kAdminPassword);
}
