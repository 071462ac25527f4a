// The HTML view base (its parts and the creation order) and the dialog that
// asks for one to three texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include "ui/controls/edit_btn.h"
#include "ui/dialogs/html_view_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/dialogs/three_field_dialog.h"
#include "ui_test_support.h"

namespace {

class PageForm : public THTMLViewForm {
 public:
  using THTMLViewForm::THTMLViewForm;
  void ShowContent(const std::string& data) override { HtmlInfo()->setHtml(QString::fromStdString(data)); }
  void AfterCreate() override { created = ExportButton()->isHidden(); }
  bool created = false;
};

TEST(HtmlViewForm, PartsAndCreationOrder) {
  TFormPtr<PageForm> form(MakeHTMLViewForm<PageForm>(nullptr));
  EXPECT_TRUE(form->created);  // AfterCreate runs once the export button is hidden
  EXPECT_EQ(form->Timer()->interval(), 5000);
  EXPECT_EQ(form->PanelTop()->objectName(), QStringLiteral("PanelTop"));
  form->ShowContent("<b>Pod limitem</b>");
  EXPECT_TRUE(form->HtmlInfo()->toPlainText().contains(QStringLiteral("Pod limitem")));
}

TEST(ThreeFieldDialog, FieldsSizeAndResults) {
  QWidget owner;
  // One field: only the first edit, the panel sized for it.
  auto* one = new TMedit(&owner, 5, 1, QStringLiteral("Název"), {QStringLiteral("Text")}, {QStringLiteral("a")});
  auto* three = new TMedit(&owner, 5, 3, QStringLiteral("Tři"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                           {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  EXPECT_FALSE(one->Edit(0)->isHidden());
  EXPECT_TRUE(one->Edit(1)->isHidden());
  EXPECT_LT(one->Panel()->height(), three->Panel()->height());
  // A long first text widens the panel.
  auto* wide = new TMedit(&owner, 5, 1, QString(), {QStringLiteral("T")}, {QString(120, QLatin1Char('W'))});
  EXPECT_GT(wide->Panel()->width(), one->Panel()->width());

  // Ok answers every field's text; cancel answers nothing.
  WhenModalShows([](QWidget* dialog) {
    dialog->findChild<TEditBtn*>(QStringLiteral("edt_1"))->setText(QStringLiteral("dva"));
    static_cast<TTolvaQueryDialog*>(dialog)->Buttons().front()->click();
  });
  EXPECT_EQ(three->Execute(), (std::vector<std::string>{"1", "dva", "3"}));
  WhenModalShows([](QWidget* dialog) { PressKey(dialog, Qt::Key_Escape); });
  EXPECT_EQ(three->Execute(), std::nullopt);
}

}  // namespace
