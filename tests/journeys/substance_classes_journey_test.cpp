// A code-list keeper adds a class to a substance's own classification through
// its pick list, and saves it while the service is away: the save says so and
// keeps the edit, and goes through once the service is back; the substance
// opened again shows the class.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <string>

#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "screens/substances/substance_editor.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/metro_tile.h"

namespace {

// The class added: not among ethanol's classes in the demo data.
const char* const kAddedClass = "STOT SE 3";

// The windows of the journey, stacked: the substances' list, the editor, the
// class pick list, the editor of one class row, the list of classes.
struct TClassJourneyWindows {
  // QPointer turns null by itself when its widget is destroyed and owns nothing, so the steps test
  // a closed window as !w->editor and can't follow a dangling pointer.
  QPointer<QWidget> substances, editor, classList, classRow;
};

// The grid is found by its object name "vt". A null window and a window without such a grid both
// give null, so the result also answers whether a window is a list window.
QAbstractItemView* ClassJourneyGrid(QWidget* window) {
  return window ? window->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
// The topmost window when it is a list window other than those given.
QWidget* ClassJourneyNewList(std::initializer_list<QWidget*> known) {
  // A modal without a grid, such as a message or a row's editor, counts as no list and gives null.
  QWidget* modal = ModalWindow();
  if (!modal || !ClassJourneyGrid(modal)) return nullptr;
  // A list that is already open stays topmost until the next one appears, so the caller names it
  // here; otherwise a wait for the new list would end at once with the old one. A null entry in
  // known matches nothing, because modal is not null by now.
  for (QWidget* w : known)
    if (w == modal) return nullptr;
  return modal;
}
// The whole cell must equal the text, case aside, so "methanol" is no match for "ethanol". The
// result is -1 without a grid, a model or a match. A row number holds just for the model's present
// content, so callers look it up again after each search.
int ClassJourneyRowWith(QWidget* window, const QString& text) {
  QAbstractItemView* grid = ClassJourneyGrid(window);
  for (int r = 0; grid && grid->model() && r < grid->model()->rowCount(); ++r)
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      if (grid->model()->index(r, c).data().toString().compare(text, Qt::CaseInsensitive) == 0) return r;
  return -1;
}
// The function returns void because the ASSERT macros leave with a plain return. A failed one ends
// this function but not its caller.
void ClassJourneyOpenRow(QWidget* window, int row) {
  QAbstractItemView* grid = ClassJourneyGrid(window);
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(row, 0);
  // visualRect gives viewport coordinates, which is why the clicks go to grid->viewport() and not
  // to the grid itself.
  const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}
// The cast also gives null when the editor has been destroyed, since the pointer is then null.
TvtEccsEditDetailForm* ClassJourneyEditor(const TClassJourneyWindows& w) {
  return dynamic_cast<TvtEccsEditDetailForm*>(w.editor.data());
}
// An empty text stands for no editor and no control as well as for no classes, so a condition that
// looks for a class in it is simply false while the editor is missing.
QString ClassJourneyClasses(const TClassJourneyWindows& w) {
  TvtEccsEditDetailForm* editor = ClassJourneyEditor(w);
  return editor && editor->ClassControl() ? editor->ClassControl()->text() : QString();
}

// From the substances' list: ethanol opened, its information page shown.
void ClassJourneyOpenEthanol(TJourney& j, std::shared_ptr<TClassJourneyWindows> w) {
  // Type is given no target, so the field takes the focus first. Selecting all lets the new text
  // replace the old, which matters on the second opening, when the field may still hold the first
  // search.
  j.Do("search for ethanol", [w] {
    auto* search = w->substances->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->setFocus();
    search->selectAll();
    Type(QStringLiteral("ethanol"));
  });
  // Ethanol may be listed before the search has worked, so its presence alone proves nothing; the
  // limit of five rows shows that the list has been narrowed and that row numbers can be used.
  j.Step("ethanol is listed", [w] {
    return ClassJourneyGrid(w->substances)->model()->rowCount() <= 5 &&
           ClassJourneyRowWith(w->substances, QStringLiteral("ethanol")) >= 0;
  },
         [w] { ClassJourneyOpenRow(w->substances, ClassJourneyRowWith(w->substances, QStringLiteral("ethanol"))); });
  // The cast leaves w->editor null while the list or another window is on top. A second call
  // overwrites the pointer with the newly opened editor.
  j.WaitUntil("the substance editor shows", [w] {
    w->editor = dynamic_cast<TvtEccsEditDetailForm*>(ModalWindow());
    return w->editor != nullptr;
  });
  j.Do("click the information page", [w] {
    QTabBar* tabs = ClassJourneyEditor(*w)->PageTabs();
    // The value of TSubstancePage is used as the tab's index, so the order of the enum and that of
    // the tabs must agree.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(static_cast<int>(TSubstancePage::Information)).center());
  });
  j.WaitUntil("its classification is shown", [w] {
    TvtEccsEditDetailForm* editor = ClassJourneyEditor(*w);
    return editor && editor->ClassControl() && editor->ClassControl()->isVisible();
  });
}

}  // namespace

TEST(Journeys, PickOwnClassesAndSaveThemThroughAServiceOutage) {
  TJourneyProgram program;
  // The steps reach the service through this pointer to stop and start it. It stays valid for the
  // whole run, since program outlives the call of Run.
  TJourneyProgram* service = &program;
  program.Run(
      [service](TJourney& j, TMainForm& form) {
        // The lambdas share one set of windows by copying the shared_ptr: what one step stores the
        // next ones read, and the set lives as long as any lambda that holds it.
        auto w = std::make_shared<TClassJourneyWindows>();
        const QString added = QString::fromLatin1(kAddedClass);
        InJourneyLanguage(j, form);
        j.Do("click the substances tile", [&form] { Click(form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs"))); });
        j.WaitUntil("its list shows rows", [w] {
          w->substances = ClassJourneyNewList({});
          return w->substances && ClassJourneyGrid(w->substances)->model()->rowCount() > 0;
        });
        ClassJourneyOpenEthanol(j, w);
        auto before = std::make_shared<QString>();
        j.Do("click the classification's button", [w, before] {
          *before = ClassJourneyClasses(*w);
          // Later checks ask whether the new text starts with the old one. An empty old text would
          // make them true for anything, so it must hold something here.
          EXPECT_FALSE(before->isEmpty()) << "ethanol comes classified";
          Click(ClassJourneyEditor(*w)->ClassControl()->Button());
        });
        // Two rows are ethanol's own classes in the demo data; the same list must show three once
        // the new one is added.
        j.Step("the pick list lists the substance's classes", [w] {
          w->classList = ClassJourneyNewList({w->substances});
          return w->classList && ClassJourneyGrid(w->classList)->model()->rowCount() == 2;
        }, [w] {
          SaveJourneyScreen(*w->classList, "substance_class_picklist");
          Click(w->classList->findChild<QWidget*>(QStringLiteral("btn_add")));
        });
        // The substance editor is excluded by its pointer in case it passes the same cast, and the
        // control "cl" must exist before the window is taken for the class row.
        j.Step("a class row opens", [w] {
          auto* row = dynamic_cast<TvtEditDetailForm*>(ModalWindow());
          if (!row || row == w->editor || !row->ControlOf("cl")) return false;
          w->classRow = row;
          return true;
        }, [w] {
          auto* cl = qobject_cast<TEditBtn*>(dynamic_cast<TvtEditDetailForm*>(w->classRow.data())->ControlOf("cl"));
          ASSERT_NE(cl, nullptr);
          Click(cl->Button());
        });
        auto classes = std::make_shared<QPointer<QWidget>>();
        // More than ten rows means the full list is there before the search narrows it to three at
        // most. Both lists opened earlier are named as known, so neither can be mistaken for this
        // one.
        j.Step("the list of classes opens", [w, classes] {
          *classes = ClassJourneyNewList({w->substances, w->classList});
          return *classes && ClassJourneyGrid(*classes)->model()->rowCount() > 10;
        }, [classes, added] {
          auto* search = (*classes)->findChild<QLineEdit*>(QStringLiteral("edt_search"));
          search->setFocus();
          Type(added);
        });
        j.Step("the search leaves the class among a few rows", [classes, added] {
          return ClassJourneyGrid(*classes)->model()->rowCount() <= 3 && ClassJourneyRowWith(*classes, added) >= 0;
        },
               [classes, added] {
                 // The check box at the row's left picks it.
                 QAbstractItemView* grid = ClassJourneyGrid(*classes);
                 // The row is looked up after the search, as the narrowing changes the row
                 // numbers. The click then falls 10 pixels inside the cell's left edge, at half
                 // its height.
                 const QRect cell = grid->visualRect(grid->model()->index(ClassJourneyRowWith(*classes, added), 0));
                 QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
               });
        // The check state is read back from the model before Ok is clicked. A cell without that
        // role gives 0, which is Qt::Unchecked, so it can't pass.
        j.Step("the class is checked", [classes, added] {
          QAbstractItemView* grid = ClassJourneyGrid(*classes);
          const int row = ClassJourneyRowWith(*classes, added);
          return grid && row >= 0 && grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }, [classes] { Click((*classes)->findChild<QWidget*>(QStringLiteral("btn_ok"))); });
        // The pointer to the list must have turned null, so the list is destroyed and not just
        // hidden, and the class row must be topmost again.
        j.Step("the class row holds it", [w, classes] { return !*classes && ModalWindow() == w->classRow; }, [w, added] {
          auto* row = dynamic_cast<TvtEditDetailForm*>(w->classRow.data());
          EXPECT_EQ(TvtEditDetailForm::ControlText(row->ControlOf("cl")), added);
          EXPECT_FALSE(TvtEditDetailForm::ControlText(row->ControlOf("h")).isEmpty()) << "its statement comes with it";
          SaveJourneyScreen(*w->classRow, "substance_class_row");
          Click(row->OkButton());
        });
        j.Step("the pick list lists three classes", [w] {
          return ModalWindow() == w->classList && ClassJourneyGrid(w->classList)->model()->rowCount() == 3;
        }, [w] {
          // Ok is clicked when the pick list has it and shows it, otherwise the close button.
          QWidget* ok = w->classList->findChild<QWidget*>(QStringLiteral("btn_ok"));
          Click(ok && ok->isVisible() ? ok : w->classList->findChild<QWidget*>(QStringLiteral("btn_close")));
        });
        j.Step("the editor shows the classes picked", [w, added] {
          return ModalWindow() == w->editor && ClassJourneyClasses(*w).contains(added);
        }, [w, before, added] {
          const QString now = ClassJourneyClasses(*w);
          // The earlier classes must still stand first and unchanged, with the new one somewhere
          // after them.
          EXPECT_TRUE(now.startsWith(*before)) << now.toStdString();
          EXPECT_TRUE(now.contains(added)) << now.toStdString();
          SaveJourneyScreen(*w->editor, "substance_class_picked");
        });
        // The service goes away while the edit is open: the save says so and keeps it.
        j.Do("the service stops; click Ok", [service, w] {
          // The service stops before the click, so that the save started by Ok already finds it
          // gone.
          service->StopService();
          Click(ClassJourneyEditor(*w)->OkButton());
        });
        // The message is recognised by what it is not: neither the editor nor a window with a
        // grid. Its text just has to be non-empty, so the step doesn't depend on the language.
        j.Step("a message says the service cannot be reached", [w] {
          return ModalWindow() && ModalWindow() != w->editor && !ClassJourneyGrid(ModalWindow());
        }, [] {
          EXPECT_FALSE(DialogText(ModalWindow()).trimmed().isEmpty());
          SaveJourneyScreen(*ModalWindow(), "substance_save_service_down");
          Press(Qt::Key_Return);
        });
        // Ok must be enabled again before the next step, because a click on a disabled button does
        // nothing.
        j.WaitUntil("the editor stays with the classes picked", [w, added] {
          return ModalWindow() == w->editor && ClassJourneyClasses(*w).contains(added) &&
                 ClassJourneyEditor(*w)->OkButton()->isEnabled();
        });
        j.Do("the service is back; click Ok", [service, w] {
          service->StartService();
          Click(ClassJourneyEditor(*w)->OkButton());
        });
        j.WaitUntil("the editor is gone, the list stays", [w] { return !w->editor && ModalWindow() == w->substances; });
        // The same set is used again, so w->editor now points to a new editor, and the classes are
        // read from what was loaded and not from the control that held the edit.
        ClassJourneyOpenEthanol(j, w);
        j.Do("the substance opened again keeps the class", [w, before, added] {
          const QString now = ClassJourneyClasses(*w);
          EXPECT_TRUE(now.startsWith(*before)) << now.toStdString();
          EXPECT_TRUE(now.contains(added)) << now.toStdString();
          // Cancel leaves without a second save.
          Click(ClassJourneyEditor(*w)->findChild<QWidget*>(QStringLiteral("btn_cancel")));
        });
        j.WaitUntil("the editor is gone", [w] { return !w->editor && ModalWindow() == w->substances; });
        j.Do("close the list with Esc", [w] {
          ClassJourneyGrid(w->substances)->setFocus();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the list is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
