// Form translation: a window in Czech and in English from the seed rows, the
// fallbacks, and the rules of the class table and the key lookup.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

#include "sample_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/form_translation.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/search_edit.h"
#include "ui_test_support.h"

namespace {

// A button's caption as read, without its mnemonic mark.
std::string Caption(const QAbstractButton* button) { return button->text().remove(QLatin1Char('&')).toStdString(); }

struct Expected {
  const char* language;
  const char* cancel;
  const char* prev;
  const char* searchLabel;
  const char* searchHint;
  const char* searchEmpty;
  const char* help;
};

}  // namespace

TEST(FormTranslation, SampleFormInCzechAndEnglish) {
  const Expected cases[] = {
      {"CZ", "Zrušit", "Zpět", "Hledat", "Text, který se hledá v seznamu", "zadejte hledaný text", "Nápověda"},
      {"EN", "Cancel", "Back", "Search", "Text to find in the list", "type the text to find", "Help"},
  };
  for (const auto& c : cases) {
    TSeedTables tables(c.language);
    TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
    EXPECT_TRUE(form->Translated()) << c.language;
    EXPECT_EQ(Caption(form->cancelButton), c.cancel);
    // Both numbered buttons take the row of their common stem.
    EXPECT_EQ(form->prevButton1->text().toStdString(), c.prev);
    EXPECT_EQ(form->prevButton2->text().toStdString(), c.prev);
    EXPECT_EQ(form->searchEdit->LabelText().toStdString(), c.searchLabel);
    EXPECT_EQ(form->searchEdit->toolTip().toStdString(), c.searchHint);
    EXPECT_EQ(form->searchEdit->emptyText().toStdString(), c.searchEmpty);
    ASSERT_NE(form->HelpButton(), nullptr);
    EXPECT_EQ(form->HelpButton()->text().toStdString(), c.help);
    // No row: the built-in text stays.
    EXPECT_EQ(Caption(form->unknownButton), "Bez překladu");
    // Every plain button presses with Alt and a letter of its own, in every language.
    const QString cancel = form->cancelButton->text(), unknown = form->unknownButton->text();
    ASSERT_TRUE(cancel.contains(QLatin1Char('&')) && unknown.contains(QLatin1Char('&'))) << c.language;
    EXPECT_NE(cancel.at(cancel.indexOf(QLatin1Char('&')) + 1).toLower(),
              unknown.at(unknown.indexOf(QLatin1Char('&')) + 1).toLower()) << c.language;
  }
}

TEST(FormTranslation, EachWindowTakesTheRowsAsTheyAreNow) {
  // The rows are read once for many windows: a changed row, another store and
  // another language each reach the next window.
  {
    TSeedTables tables("CZ");
    EXPECT_EQ(Caption(TFormPtr<TSampleForm>(MakeForm<TSampleForm>())->cancelButton), "Zrušit");
    tables.PutTranslator(
        R"([{"id": 30001, "lang": "CZ", "data": {"n": "btn_cancel", "t": "Storno", "h": "", "e": "", "typ": "2"},)"
        R"( "indexchar": "btn_cancel"}])");
    EXPECT_EQ(Caption(TFormPtr<TSampleForm>(MakeForm<TSampleForm>())->cancelButton), "Storno");
  }
  TSeedTables english("EN");
  EXPECT_EQ(Caption(TFormPtr<TSampleForm>(MakeForm<TSampleForm>())->cancelButton), "Cancel");
}

TEST(FormTranslation, WithoutRowsTheBuiltInTextsStay) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());  // no tables at all
  EXPECT_FALSE(form->Translated());
  EXPECT_EQ(Caption(form->cancelButton), "Vestavěné zrušit");
  TSeedTables empty("XX");  // a language without rows
  EXPECT_FALSE(TranslateForm(form.get(), empty.Translator()));
  EXPECT_EQ(form->searchEdit->LabelText().toStdString(), "Vestavěný popis");
  EXPECT_FALSE(TranslateForm(nullptr, empty.Translator(), {}));
}

TEST(FormTranslation, NotTranslatedOnRequestAndTheNextWindowIsAgain) {
  TSeedTables tables("EN");
  TFormPtr<TSampleForm> plain(MakeFormTranslated<TSampleForm>(false));
  EXPECT_FALSE(plain->Translated());
  EXPECT_EQ(Caption(plain->cancelButton), "Vestavěné zrušit");
  TFormPtr<TSampleForm> next(MakeForm<TSampleForm>());
  EXPECT_EQ(Caption(next->cancelButton), "Cancel");
}

namespace {

// A subclass no table names: translated as the button it is.
class TMyButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
};

}  // namespace

TEST(FormTranslation, KeysAndClassRules) {
  TSeedTables tables("XX", R"([
    {"id":1,"data":{"n":"btn_full2","t":"Full name","typ":"2"}},
    {"id":2,"data":{"n":"7","t":"Seven","typ":2}},
    {"id":3,"data":{"n":"grp_box","t":"Word","typ":"2"}},
    {"id":4,"data":{"n":"cmb_list","t":"List","h":"Pick one","typ":"2"}},
    {"id":5,"data":{"n":"btn_hintonly","t":"","h":"Only a hint","typ":"2"}},
    {"id":6,"data":{"n":"btn_sub","t":"Subclass","typ":"2"}},
    {"id":7,"data":{"n":"btn_msg","t":"Not a control text","typ":"4"}},
    {"id":8,"data":{"n":"mnu_open","t":"Open","h":"Opens a file","typ":"2"}},
    {"id":9,"data":{"n":"edt_find","t":"no label","h":"Type a name","e":"Search ...","typ":"2"}}])");
  QWidget form;
  auto* full1 = new QPushButton("one", &form);
  full1->setObjectName("btn_full1");
  auto* full2 = new QPushButton("two", &form);
  full2->setObjectName("btn_full2");
  auto* seven = new QLabel("digit", &form);
  seven->setObjectName("7");
  auto* group = new TOfficeGroupBox("group", &form);
  group->setObjectName("grp_box");
  auto* combo = new TListCombo(&form);
  combo->setObjectName("cmb_list");
  auto* hintOnly = new QPushButton("caption stays", &form);
  hintOnly->setObjectName("btn_hintonly");
  auto* sub = new TMyButton("sub", &form);
  sub->setObjectName("btn_sub");
  auto* msg = new QPushButton("msg", &form);
  msg->setObjectName("btn_msg");
  auto* action = new QAction("action", &form);
  action->setObjectName("mnu_open");
  auto* find = new TSearchEdit(&form);
  find->setObjectName("edt_find");

  ASSERT_TRUE(TranslateForm(&form, tables.Translator()));
  EXPECT_EQ(full1->text().remove(QLatin1Char('&')), "one");  // only the full name of the other button has a row
  EXPECT_EQ(full2->text().remove(QLatin1Char('&')), "Full name");
  EXPECT_EQ(seven->text(), "Seven");
  EXPECT_EQ(group->title(), "  Word  ");
  EXPECT_EQ(combo->LabelText(), "List");
  EXPECT_EQ(combo->toolTip(), "Pick one");
  EXPECT_EQ(hintOnly->text().remove(QLatin1Char('&')), "caption stays");
  EXPECT_EQ(hintOnly->toolTip(), "Only a hint");
  EXPECT_EQ(sub->text(), "Subclass");  // any subclass of a button is a button
  EXPECT_EQ(msg->text().remove(QLatin1Char('&')), "msg");
  EXPECT_EQ(action->text(), "Open");
  EXPECT_EQ(action->toolTip(), "Opens a file");
  EXPECT_EQ(find->placeholderText(), "Search ...");
  EXPECT_EQ(find->toolTip(), "Type a name");
  EXPECT_TRUE(find->text().isEmpty());
  EXPECT_EQ(find->accessibleName(), "no label");  // an edit has no caption: "t" names it

  // Only the given controls when a list is passed.
  full1->setText("again");
  seven->setText("again");
  ASSERT_TRUE(TranslateForm(nullptr, tables.Translator(), {seven}));
  EXPECT_EQ(full1->text(), "again");
  EXPECT_EQ(seven->text(), "Seven");
}

namespace {
class TMainSample : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  TMainSample() {
    setObjectName("MainForm");
    auto* tabs = new TOfficeTabSet(this);
    tabs->setObjectName("TabSet");
  }
};
}  // namespace

TEST(FormTranslation, RibbonHintsOfTheMainWindow) {
  TSeedTables tables("XX", R"([{"id":1,"data":{"n":"ribbon_hints","t":"[\"a\",\"b\",\"Close file\"]","typ":"2"}}])");
  TFormPtr<TMainSample> form(MakeForm<TMainSample>());
  EXPECT_EQ(form->findChild<TOfficeTabSet*>("TabSet")->property("closeHint").toString(), "Close file");
  EXPECT_EQ(form->HelpButton()->text(), "Nápověda");  // three elements: no fourth for the help button
}

#include "form_translation_test.moc"
