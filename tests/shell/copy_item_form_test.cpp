// The copy and move panel over the demo data files: which files it offers and
// preselects, the workplace options, the request it builds, and what it does
// for a vanished item or a single file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <boost/json.hpp>

#include "foundation/error_presenter.h"
#include "register_list_fixture.h"
#include "shell/copy_item_form.h"
#include "shell_test_support.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/dialogs/query_dialog.h"

namespace {

// Seeds the file list and two register tables into the shell fixture's registry, so each test
// builds the panel over the first table, with the second as the other file to go to. The two table
// pointers are borrowed from that registry and last only as long as the fixture member.
class CopyForm : public testing::Test {
 protected:
  CopyForm() {
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldFiles, "files", "CZ", "demo");
    PutSeed(tables, ldtable0, "t2000001", "CZ", "demo", 2000001);
    PutSeed(tables, LdTable(1), "t2000002", "CZ", "demo", 2000002);
    items = tables.GetObject(ldtable0);
    lab = tables.GetObject(LdTable(1));
  }
  // Runs the panel, notes what it offered, and answers No.
  struct TOffer {
    QStringList files;
    QString current;
    QString heading;
  };
  // Only arms a handler for the next modal dialog and returns at once, so it has to be called
  // before ExecuteCopy. The offer stays empty until the dialog shows; it is shared because the
  // handler runs after this function has returned.
  static std::shared_ptr<TOffer> AnswerNo() {
    auto offer = std::make_shared<TOffer>();
    WhenModalShows([offer](QWidget* dialog) {
      auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
      ASSERT_NE(query, nullptr);
      auto* files = dialog->findChild<QComboBox*>(QStringLiteral("cmb_file"));
      ASSERT_NE(files, nullptr);
      for (int i = 0; i < files->count(); ++i) offer->files << files->itemText(i);
      offer->current = files->currentText();
      offer->heading = query->Instruction();
      // The last button is the No, which makes ExecuteCopy return false and ends its modal wait.
      query->Buttons().back()->click();
    });
    return offer;
  }

  TShellFixture fixture;
  TBasicData* items = nullptr;
  TBasicData* lab = nullptr;
};

TEST_F(CopyForm, OffersAndPreselectsTheFilesAsTheCommandAsks) {
  struct Case {
    const char* what;
    TItemTransfer transfer;
    bool toLab;
    QStringList files;
    const char* current;
  };
  const QString store = QStringLiteral("Sklad chemikálií"), labName = QStringLiteral("Laboratoř");
  // A copy offers both files and preselects the source's own, unless a target table is passed in.
  // A move leaves the source out, so the lab is the single entry and the preselected one.
  for (const Case& c : {Case{"copy from the menu", TItemTransfer::Copy, false, {labName, store}, "Sklad chemikálií"},
                        Case{"copy dropped on the lab's tab", TItemTransfer::Copy, true, {labName, store}, "Laboratoř"},
                        Case{"move", TItemTransfer::Move, false, {labName}, "Laboratoř"}}) {
    SCOPED_TRACE(c.what);
    TCopyFrm form(nullptr, c.transfer, 2000001, c.toLab ? lab : nullptr, *items);
    ASSERT_TRUE(form.RowExists());
    auto offer = AnswerNo();
    EXPECT_FALSE(form.ExecuteCopy());
    EXPECT_EQ(offer->files, c.files);
    EXPECT_EQ(offer->current, QString::fromUtf8(c.current));
    EXPECT_TRUE(offer->heading.contains(QStringLiteral("1 Aceton technický"))) << offer->heading.toStdString();
  }
}

TEST_F(CopyForm, RequestFollowsTheChoices) {
  TCopyFrm form(nullptr, TItemTransfer::Move, 2000003, nullptr, *items);
  ASSERT_TRUE(form.RowExists());
  AnswerNo();
  form.ExecuteCopy();  // fills the list
  // The amounts count only with the workplaces.
  form.AouVals()->setChecked(true);
  EXPECT_FALSE(form.AouVals()->isEnabled());
  form.AouFill()->setChecked(true);
  EXPECT_TRUE(form.AouVals()->isEnabled());
  form.AouVals()->setChecked(true);
  TCopyItemRequest request = form.BuildCopyRequest();
  EXPECT_TRUE(request.move);
  EXPECT_EQ(request.id, 2000003);
  EXPECT_EQ(request.source, "t2000001");
  EXPECT_EQ(request.target, "t2000002");
  EXPECT_TRUE(request.addAou && request.useAou);
  // Unticking the workplaces also clears the amounts, so the next request has both flags false
  // although only one box was touched.
  form.AouFill()->setChecked(false);
  EXPECT_FALSE(form.AouVals()->isChecked());
  request = form.BuildCopyRequest();
  EXPECT_FALSE(request.addAou || request.useAou);
  const boost::json::object body = boost::json::parse(CopyItemRequestText(request)).as_object();
  EXPECT_EQ(body.at("operation"), "move");
  EXPECT_EQ(body.at("ss"), body.at("ts"));
  EXPECT_EQ(body.at("target"), "t2000002");
  EXPECT_EQ(body.at("addaou"), 0);
}

TEST_F(CopyForm, AVanishedItemOrASingleFileForAMoveSendsNothing) {
  // No row has this id, so the panel returns false without a dialog, and no answer is armed for
  // one.
  TCopyFrm gone(nullptr, TItemTransfer::Copy, 2999999, nullptr, *items);
  EXPECT_FALSE(gone.RowExists());
  EXPECT_FALSE(gone.ExecuteCopy());
  // Moving needs a second file.
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // State "0" takes the second file off the offer, which leaves a move from the first file with no
  // target. The merge must come before the panel is used.
  fixture.Module().Registry().GetObject(ldFiles)->MergeRows(R"([{"id":2000002,"state":"0"}])", stamp, actions, TMergeMode::Update);
  TRecordingPresenter presenter;
  IErrorPresenter* windows = ErrorPresenter();
  SetErrorPresenter(&presenter);
  TCopyFrm move(nullptr, TItemTransfer::Move, 2000001, nullptr, *items);
  EXPECT_FALSE(move.ExecuteCopy());
  // The presenter is a local object, so the earlier one goes back before the test ends and leaves
  // a dangling pointer behind.
  SetErrorPresenter(windows);
  EXPECT_EQ(presenter.shown.size(), 1u);
}

}  // namespace
