// The sort, view, filter and order dialog: what each mode turns its rows
// into, typed numbers with either separator and their refusal, the column
// lists of several rows, removing and dragging rows, and the pure rules
// behind them (filter kinds, offered operations, captions, presets).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <boost/json.hpp>
#include <cmath>

#include "foundation/error_presenter.h"
#include "foundation/tolva_exception.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/filter_panel.h"
#include "ui/dialogs/filter_rule_logic.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_compare.h"
#include "ui/dialogs/message_dialogs.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace {

// A table of five columns: text, number, date, yes/no and a hidden text.
class FilterDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    SetErrorPresenter(&presenter_);
    seeds_ = std::make_unique<TSeedTables>("CZ");
    seeds_->Tables().AddTable(ldProducer);
    // A plain pointer into the tables that seeds_ owns. It dangles as soon as seeds_ is reset, so
    // a test that rebuilds seeds_ must fetch it again.
    table_ = seeds_->Tables().GetObject(ldProducer);
    // The place in this list is the column number the tests expect in rules: 0 for "Název", 1 for
    // "Počet", 2 for "Datum", 3 for "Aktivní", 4 for "Poznámka". Inserting a column anywhere but
    // at the end shifts those numbers.
    table_->SetColumnsInfo({TestColumn("nazev", "Název", 0), TestColumn("pocet", "Počet", 4), TestColumn("datum", "Datum", 9),
                            TestColumn("aktivni", "Aktivní", 5), TestColumn("poznamka", "Poznámka", 0, false)});
  }
  void TearDown() override {
    // The tables go while the presenter is still installed. The global presenter pointer is
    // cleared next, because presenter_ dies with the fixture and the pointer would outlive it.
    seeds_.reset();
    SetErrorPresenter(nullptr);
  }

  // The -1 and the empty string stand for "no preset"; a form with a preset is made directly in
  // FooterButtonsAreGlowButtonsThatStillApply. The form works on table_, so it has to be gone
  // before seeds_ is reset.
  TFormPtr<TAdvFilterForm> Open(int mode, const TAdvFilterArg& arg = {}) {
    return TFormPtr<TAdvFilterForm>(MakeForm<TAdvFilterForm>(nullptr, -1, std::string(), arg, mode, table_));
  }
  // Fills the rows (adding rows as needed): column caption, second item value, value text.
  struct TRowInput {
    // Null leaves the row without a chosen column; Fill still adds the row if it is missing.
    const char* column;
    // The operation in filter mode and the sort type in sort mode, since both use the row's second
    // list. It is the item's value, not its index.
    int second;
    // Used only where the row's value control is a text or date edit; dates are written as
    // 2024-03-15. Sort rows pass "" because their value control is a list.
    const char* value;
  };
  // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
  // the calling test carries on with half-filled rows. Each row is filled from left to right: the
  // column decides which operations are offered and which kind of value control appears.
  static void Fill(TAdvFilterForm& form, const std::vector<TRowInput>& inputs) {
    TFilterPanel* panel = form.Panel();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::vector<QFrame*> rows = panel->RowsByTop();
      if (i >= rows.size()) {
        // One new row per pass is enough, as i grows by one. With one row and three inputs, rows
        // are added at i = 1 and i = 2. Clicking the last row's button puts the new one at the
        // end, and the list is read again because the old vector doesn't contain it.
        panel->AddRowClick(TFilterPanel::RowControl(rows.back(), ftAdd));
        rows = panel->RowsByTop();
      }
      QFrame* row = rows[i];
      QComboBox* column = panel->RowCombo(row, ftColumn);
      if (!inputs[i].column) continue;
      column->setCurrentIndex(column->findText(QString::fromUtf8(inputs[i].column)));
      // findText gives -1 for a caption that is not offered, for example one already chosen in
      // another row, and setCurrentIndex(-1) then just clears the list. This check turns that into
      // a clear failure.
      ASSERT_GE(column->currentIndex(), 0) << inputs[i].column;
      ASSERT_TRUE(TFilterPanel::SelectByValue(panel->RowCombo(row, ftOperation), inputs[i].second))
          << inputs[i].column << " " << inputs[i].second;
      // Fetched only now, after the column and operation are set, as the control depends on them.
      // For other control types both casts below give null and the value is left alone.
      QWidget* value = TFilterPanel::RowControl(row, ftValue);
      if (auto* edit = qobject_cast<TEditBtn*>(value)) edit->setText(QString::fromUtf8(inputs[i].value));
      if (auto* date = qobject_cast<TDateEdit*>(value)) date->setDate(QDate::fromString(inputs[i].value, Qt::ISODate));
    }
  }

  TRecordingPresenter presenter_;
  std::unique_ptr<TSeedTables> seeds_;
  TBasicData* table_ = nullptr;
};

// Checks the chain the dialog relies on: the column gives a filter kind, and the kind gives the
// operations. The sort types come from the definition alone. Whole vectors are compared, so the
// order in which items are offered counts too.
TEST(FilterRuleLogic, KindsOperationsAndSortTypesFollowTheColumn) {
  struct Case {
    TColumnInfo def;
    // The column's value in the list: 0 for an ordinary column here, or kPseudoColumn plus an
    // offset. With the same definition, offset 0 gives fkMarked and offset 3 gives fkSubstance for
    // ldMSDS.
    int value;
    LoadData table;
    std::uint8_t kind;
    std::vector<int> operations;
    std::vector<int> sortTypes;
  };
  // Two columns can share a type code and still differ: "nazev" and "datum_bl" both have code 0
  // and count as text for filtering, but "datum_bl" is offered soDate only. The field name
  // therefore matters for sorting.
  const std::vector<Case> cases = {
      {TestColumn("nazev", "", 0), 0, ldProducer, fkText, {0, 1, 4, 5, 2, 3}, {soString, soHP, soKod}},
      {TestColumn("pocet", "", 4), 0, ldProducer, fkNumber, {6, 7, 8, 9, 2, 3}, {soMFloat, soInt}},
      {TestColumn("datum", "", 9), 0, ldProducer, fkDate, {6, 7, 8}, {soDate}},
      {TestColumn("aktivni", "", 5), 0, ldProducer, fkYesNo, {4, 5}, {soString, soHP, soKod}},
      {TestColumn("dodavatel", "", 3), 0, ldProducer, fkLookup, {4, 5}, {soString, soHP, soKod}},
      {TestColumn("datum_bl", "", 0), 0, ldProducer, fkText, {0, 1, 4, 5, 2, 3}, {soDate}},
      {TestColumn("rsp", "", kComputedTypeCode), 0, ldProducer, fkAmount, {6, 7, 8, 9, 2, 3}, {soMFloat, soInt}},
      {TestColumn("x", "", 0), kPseudoColumn, ldMSDS, fkMarked, {10, 11}, {soString, soHP, soKod}},
      {TestColumn("x", "", 0), kPseudoColumn + 3, ldMSDS, fkSubstance, {14}, {soString, soHP, soKod}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def.FieldName + " " + std::to_string(c.value));
    const std::uint8_t kind = FilterKind(&c.def, c.value, c.table);
    EXPECT_EQ(kind, c.kind);
    std::vector<int> operations, sortTypes;
    for (const auto& item : OperationsFor(kind)) operations.push_back(item.value);
    for (const auto& item : SortTypesFor(&c.def)) sortTypes.push_back(item.value);
    EXPECT_EQ(operations, c.operations);
    EXPECT_EQ(sortTypes, c.sortTypes);
  }
  // A column without a definition counts as text.
  EXPECT_EQ(FilterKind(nullptr, 3, ldProducer), fkText);
}

TEST(FilterRuleLogic, TypedNumbersReadWithEitherSeparator) {
  struct Case {
    const char* text;
    std::optional<double> number;
    // A single number is also a range whose two ends are equal, so "1,5" reads as 1.5 to 1.5. The
    // reverse does not hold: "1-5" is a range but no number.
    std::optional<std::pair<double, double>> range;
  };
  // A minus can be a sign or the separator. In "-5--1" the first belongs to the lower end, the
  // second separates, and the third belongs to the upper end, giving -5 to -1. One unreadable end,
  // as in "1-x", refuses the whole range.
  const std::vector<Case> cases = {
      {"1,5", 1.5, std::make_pair(1.5, 1.5)},
      {" 2.25 ", 2.25, std::make_pair(2.25, 2.25)},
      {"-3", -3.0, std::make_pair(-3.0, -3.0)},
      {"1-5", std::nullopt, std::make_pair(1.0, 5.0)},
      {"1,5 - 2.5", std::nullopt, std::make_pair(1.5, 2.5)},
      {"-5--1", std::nullopt, std::make_pair(-5.0, -1.0)},
      {"abc", std::nullopt, std::nullopt},
      {"1-x", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      // Too large to be finite: refused like any unreadable number, never taken as 0.
      {"1e999", std::nullopt, std::nullopt},
      {"1-1e999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Exact comparison is fine here, because the expected values such as 1.5 and 2.25 have an
    // exact binary form.
    EXPECT_EQ(ReadTypedNumber(c.text), c.number);
    EXPECT_EQ(ReadTypedRange(c.text), c.range);
  }
}

TEST(FilterRuleLogic, CaptionsQuotesAndPresets) {
  // One record is changed step by step, so fields not set again keep their earlier value. The
  // order of the checks matters.
  TFilterRecord r;
  r.Active = true;
  r.ColumnCaption = "Počet";
  r.Kind = fkNumber;
  r.Operator = foInRange;
  r.Classes = "1-5";
  // For a number range the operator word passed in is replaced by a sign: "v rozmezí" does not
  // appear in the caption.
  EXPECT_EQ(FilterCaption(r, "v rozmezí"), "Počet \u220A \"1-5\"");
  r.Kind = fkLookup;
  r.Operator = foOneOf;
  // A JSON array in Classes is shown as its plain items joined by a comma and a space, inside one
  // pair of quotes.
  r.Classes = R"(["GHS 01","GHS 02"])";
  EXPECT_EQ(FilterCaption(r, "je jedním z"), "Počet je jedním z \"GHS 01, GHS 02\"");
  r.Kind = fkMarked;
  // For this kind the operator word comes first and the value is dropped, though Classes still
  // holds the array from above.
  EXPECT_EQ(FilterCaption(r, "označené"), "označené Počet");
  r.Kind = fkText;
  r.Classes = "";  // a blank value leaves no empty quotes behind
  EXPECT_EQ(FilterCaption(r, "je prázdné"), "Počet je prázdné");
  r.Active = false;
  EXPECT_EQ(FilterCaption(r, "x"), "");
  EXPECT_EQ(QuoteValue("  "), "");
  // An array passes through unchanged. A comma list becomes one, with numbers left bare and words
  // quoted, and the spaces after the commas are dropped.
  EXPECT_EQ(PresetToJSON("[1,2]"), "[1,2]");
  EXPECT_EQ(PresetToJSON("3, 4"), "[3,4]");
  EXPECT_EQ(PresetToJSON("GHS01, GHS02"), R"(["GHS01","GHS02"])");
  TColViewItems view(2);
  view[0].FieldName = "datum_bl";
  view[0].SortType = soDate;
  view[1].FieldName = "rsp";
  view[1].Sum = true;
  view[1].SortType = soMFloat;
  // The two entries differ in the name, the sum flag in third place (0 and 1) and the sort type in
  // fourth place (2 and 7).
  EXPECT_EQ(ViewColumnsJSON(view), R"([["datum_bl",0,0,2,0],["rsp",0,1,7,0]])");
}

TEST_F(FilterDialogTest, FilterModeBuildsTheRulesOfItsRows) {
  struct Case {
    const char* name;
    std::vector<TRowInput> rows;
    std::vector<TFilterRecord> expected;  // Column, Kind, Operator, Number, Range, Text, Caption
    int result;
  };
  // Sets just the fields the loop below compares. Active is left out, because the loop expects it
  // to be true for every rule.
  const auto rule = [](int column, std::uint8_t kind, std::uint8_t op, double number, double low, double high,
                       const char* text, const char* caption) {
    TFilterRecord r;
    r.Column = column;
    r.Kind = kind;
    r.Operator = op;
    r.Number = number;
    r.RangeLow = low;
    r.RangeHigh = high;
    r.Text = text;
    r.Caption = caption;
    return r;
  };
  // Columns of the filter dialog: all captions, valued by their place in the definitions.
  const std::vector<Case> cases = {
      {"text contains, folded", {{"Název", foContains, "Kůň"}}, {rule(0, fkText, foContains, 0, 0, 0, "kun", "Název obsahuje \"Kůň\"")}, mrOk},
      {"comma number", {{"Počet", foEqual, "1,5"}}, {rule(1, fkNumber, foEqual, 1.5, 0, 0, "1,5", "Počet = \"1,5\"")}, mrOk},
      {"point number", {{"Počet", foLess, "2.25"}}, {rule(1, fkNumber, foLess, 2.25, 0, 0, "2.25", "Počet < \"2.25\"")}, mrOk},
      {"range", {{"Počet", foInRange, "1-5"}}, {rule(1, fkNumber, foInRange, 0, 1, 5, "1-5", "Počet \u220A \"1-5\"")}, mrOk},
      {"yes/no without value", {{"Aktivní", foOneOf, ""}}, {rule(3, fkYesNo, foOneOf, 0, 0, 0, "", "Aktivní je jedním z")}, mrOk},
      {"empty kept without value", {{"Název", foEmpty, ""}}, {rule(0, fkText, foEmpty, 0, 0, 0, "", "Název je prázdné")}, mrOk},
      {"date", {{"Datum", foGreater, "2024-03-15"}}, {rule(2, fkDate, foGreater, 45366, 0, 0, "", "")}, mrOk},
      {"empty value skipped", {{"Název", foContains, ""}}, {}, mrCancel},
      {"no column chosen", {{nullptr, 0, ""}}, {}, mrCancel},
      {"two rows in top order",
       {{"Poznámka", foNotContains, "x"}, {"Počet", foGreater, "3"}},
       {rule(4, fkText, foNotContains, 0, 0, 0, "x", "Poznámka neobsahuje \"x\""), rule(1, fkNumber, foGreater, 3, 0, 0, "3", "Počet > \"3\"")},
       mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, so rows and rules of one case cannot leak into the next.
    auto form = Open(afFilter);
    Fill(*form, c.rows);
    form->OkClick();
    // When no row yields a rule, OkClick ends with mrCancel and an empty list. Rows without a
    // column or a needed value are passed over silently, while "is empty" needs no value and
    // yes/no may go without one.
    EXPECT_EQ(form->ModalResult(), c.result);
    // Must be an ASSERT: the loop indexes both lists and would read past the end of the shorter
    // one.
    ASSERT_EQ(form->FilterRules().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const TFilterRecord& got = form->FilterRules()[i];
      const TFilterRecord& want = c.expected[i];
      EXPECT_TRUE(got.Active);
      EXPECT_EQ(got.Column, want.Column);
      EXPECT_EQ(got.Kind, want.Kind);
      EXPECT_EQ(got.Operator, want.Operator);
      // A date travels in Number as a count of days: 2024-03-15 is 45366 days after 30 December
      // 1899. The comparison allows for a tiny rounding difference.
      EXPECT_DOUBLE_EQ(got.Number, want.Number);
      EXPECT_DOUBLE_EQ(got.RangeLow, want.RangeLow);
      EXPECT_DOUBLE_EQ(got.RangeHigh, want.RangeHigh);
      if (want.Kind != fkDate) {
        // Text holds the form used for matching, lower case and without accents, while the caption
        // keeps what was typed: "Kůň" gives "kun" and "Název obsahuje \"Kůň\"". The date case
        // leaves both blank in its expected rule, so neither is compared there.
        EXPECT_EQ(got.Text, want.Text);
        EXPECT_EQ(got.Caption, want.Caption);
      }
    }
  }
  // Checked once for all the cases: neither the accepted nor the skipped rows may report an error.
  EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(FilterDialogTest, UnreadableNumberIsRefusedAndKeepsTheRulesGiven) {
  TAdvFilterArg arg;
  TFilterRecord given;
  // The rule the dialog starts with. A refused entry must leave it untouched, so that the caller
  // never sees a half-built list.
  given.Active = true;
  given.Column = 0;
  given.Caption = "Název obsahuje \"a\"";
  arg.filterRules = {given};
  // One text for each way of reading: "1,5x" as a single number and "1-abc" as a range whose upper
  // end cannot be read.
  for (const auto& [op, text] : std::vector<std::pair<int, const char*>>{{foEqual, "1,5x"}, {foInRange, "1-abc"}}) {
    SCOPED_TRACE(text);
    // The presenter belongs to the fixture and collects over all passes, so without this the
    // second pass would count two messages.
    presenter_.shown.clear();
    auto form = Open(afFilter, arg);
    Fill(*form, {{"Počet", op, text}});
    form->OkClick();
    EXPECT_EQ(form->ModalResult(), 0);  // stays open
    ASSERT_EQ(presenter_.shown.size(), 1u);
    // The message has to contain the text as typed, so the user can tell which row is meant.
    EXPECT_NE(presenter_.shown.front().find(text), std::string::npos);
    ASSERT_EQ(form->FilterRules().size(), 1u);
    EXPECT_EQ(form->FilterRules().front(), given);
  }
}

TEST_F(FilterDialogTest, SortModeGivesTheChosenValuesInRowOrder) {
  // Sort mode lists the visible columns only (the hidden "Poznámka" is not offered).
  auto form = Open(afSort);
  QComboBox* first = form->Panel()->RowCombo(form->Panel()->RowsByTop().front(), ftColumn);
  EXPECT_EQ(first->findText(QStringLiteral("Poznámka")), -1);
  Fill(*form, {{"Počet", soInt, ""}, {"Název", soKod, ""}});
  // In sort mode the value control is a list for the direction, which Fill leaves alone. Index 1
  // here is what comes back as direction 1 below; the second row stays at 0.
  form->Panel()->RowCombo(form->Panel()->RowsByTop()[0], ftValue)->setCurrentIndex(1);
  form->OkClick();
  EXPECT_EQ(form->ModalResult(), mrOk);
  ASSERT_EQ(form->SortRules().size(), 2u);
  // Column numbers are places in the table definition, but the rules follow the rows. "Počet" (1)
  // therefore comes before "Název" (0).
  EXPECT_EQ(form->SortRules()[0].column, 1);
  EXPECT_EQ(form->SortRules()[0].sortType, soInt);
  EXPECT_EQ(form->SortRules()[0].direction, 1);
  EXPECT_EQ(form->SortRules()[1].column, 0);
  EXPECT_EQ(form->SortRules()[1].sortType, soKod);
  EXPECT_EQ(form->SortRules()[1].direction, 0);

  // No column chosen: the rules given stay; Ok only when some were given.
  TAdvFilterArg arg;
  // Column 2 is "Datum", direction 0, sorted as a date. The restore step at the end checks that
  // the row shows this column and sort type.
  arg.sortRules = {{2, 0, soDate}};
  auto withRules = Open(afSort, arg);
  withRules->OkClick();
  EXPECT_EQ(withRules->ModalResult(), mrOk);
  EXPECT_EQ(withRules->SortRules().size(), 1u);
  auto without = Open(afSort);
  without->OkClick();
  EXPECT_EQ(without->ModalResult(), mrCancel);
  // Restore rebuilds the rows from the rules given.
  withRules->RestoreSortRows();
  QFrame* row = withRules->Panel()->RowsByTop().front();
  EXPECT_EQ(withRules->Panel()->RowCombo(row, ftColumn)->currentText(), QStringLiteral("Datum"));
  EXPECT_EQ(TFilterPanel::SelectedValue(withRules->Panel()->RowCombo(row, ftOperation)), soDate);
}

TEST_F(FilterDialogTest, RowsOfferUnusedColumnsAndRemovedRowsGoAfterTheEvent) {
  auto form = Open(afSort);  // four visible columns
  TFilterPanel* panel = form->Panel();
  // Takes three of the four visible columns, so "Aktivní" is the only one left for any row to
  // switch to.
  Fill(*form, {{"Název", soString, ""}, {"Počet", soInt, ""}, {"Datum", soDate, ""}});
  std::vector<QFrame*> rows = panel->RowsByTop();
  ASSERT_EQ(rows.size(), 3u);
  for (QFrame* r : rows) {
    QComboBox* c = panel->RowCombo(r, ftColumn);
    QStringList offered;
    for (int i = 0; i < c->count(); ++i) offered << c->itemText(i);
    // Its own column and the one nobody chose.
    EXPECT_EQ(offered.size(), 2) << c->currentText().toStdString() << ": " << offered.join(',').toStdString();
    EXPECT_TRUE(offered.contains(c->currentText()));
    EXPECT_TRUE(offered.contains(QStringLiteral("Aktivní")));
  }
  // The first row's remove button is never shown; the others' are.
  EXPECT_FALSE(TFilterPanel::RowControl(rows[0], ftRemove)->isVisibleTo(rows[0]));
  EXPECT_TRUE(TFilterPanel::RowControl(rows[1], ftRemove)->isVisibleTo(rows[1]));

  // Removing the middle row closes the gap at once and frees its column; the
  // frame itself goes once the click's event is over.
  QPointer<QFrame> removed = rows[1];
  panel->RemoveRowClick(TFilterPanel::RowControl(rows[1], ftRemove));
  // The clicked button is a child of this frame. Deleting the frame inside the click would destroy
  // the button while its own signal is still being handled.
  EXPECT_FALSE(removed.isNull());
  EXPECT_FALSE(removed->isVisible());
  rows = panel->RowsByTop();
  ASSERT_EQ(rows.size(), 2u);
  // No hole where the removed row stood: the second follows the first by less than a row.
  EXPECT_GT(rows[1]->y(), rows[0]->geometry().bottom());
  EXPECT_LT(rows[1]->y() - rows[0]->geometry().bottom(), rows[0]->height());
  // The remaining rows offer the freed column again, without having been touched themselves.
  EXPECT_GE(panel->RowCombo(rows[0], ftColumn)->findText(QStringLiteral("Počet")), 0);
  // Deferred deletes normally wait for the event loop, which does not run here, so they are
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(removed.isNull());

  // With every column in a row the add buttons go.
  Fill(*form, {{"Název", soString, ""}, {"Datum", soDate, ""}, {"Počet", soInt, ""}, {"Aktivní", soString, ""}});
  for (QFrame* r : panel->RowsByTop()) EXPECT_FALSE(TFilterPanel::RowControl(r, ftAdd)->isVisibleTo(r));
}

// The rows stand in a column of the panel, shown or not: a new row goes right
// below the one whose add button was clicked, no row covers another, and each
// list has its caption above it.
TEST_F(FilterDialogTest, RowsStandInOrderWithoutCoveringEachOther) {
  // Both states are tried because Qt may put off layout work for a window that is not shown, and
  // the row positions must be right in either case.
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "out of sight");
    auto form = Open(afFilter);
    if (shown) {
      form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    TFilterPanel* panel = form->Panel();
    Fill(*form, {{"Název", foContains, "a"}, {"Počet", foEqual, "1"}});
    QFrame* first = panel->RowsByTop()[0];
    QFrame* last = panel->RowsByTop()[1];
    // The button of the first row is used, not the last one's, so the new row has to land in the
    // middle: the old first and last must end up at 0 and 2.
    panel->AddRowClick(TFilterPanel::RowControl(first, ftAdd));
    const std::vector<QFrame*> rows = panel->RowsByTop();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[2], last);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      // bottom() is the last pixel row inside the frame (top + height - 1), so the next row must
      // start strictly below it.
      EXPECT_GT(rows[i]->y(), rows[i - 1]->geometry().bottom()) << i;
      EXPECT_GT(rows[i]->height(), 0);
    }
    for (QFrame* row : rows) {
      QComboBox* column = panel->RowCombo(row, ftColumn);
      QLabel* caption = nullptr;
      for (QLabel* l : row->findChildren<QLabel*>())
        if (l->property("labelOf").value<QObject*>() == column) caption = l;
      ASSERT_NE(caption, nullptr);
      EXPECT_LE(caption->geometry().bottom(), column->geometry().top());
      // The value edit stands right of the lists.
      if (QWidget* value = TFilterPanel::RowControl(row, ftValue)) {
        EXPECT_GT(value->geometry().left(), panel->RowCombo(row, ftOperation)->geometry().right());
      }
    }
  }
}

TEST_F(FilterDialogTest, OrderModeListsTheRowsInTheirDraggedOrder) {
  // The ids 11, 22 and 33 are separate from the cells. The missing name in the second row shows
  // that its caption is "B2" alone, with no trailing space.
  auto rows = TSQLTolvaTableDB::CreateForRows({"kod", "nazev"}, {11, 22, 33},
                                              {{"A1", "Aceton"}, {"B2", std::nullopt}, {"C3", "Cín"}});
  TAdvFilterArg arg;
  // The form gets a plain pointer. rows is declared before form and is therefore destroyed after
  // it.
  arg.orderTable = rows.get();
  auto form = Open(afOrder, arg);
  TFilterPanel* panel = form->Panel();
  ASSERT_EQ(panel->RowCount(), 3);
  EXPECT_EQ(panel->RowsByTop()[0]->findChild<QLabel*>()->text(), QStringLiteral("A1 Aceton"));
  EXPECT_EQ(panel->RowsByTop()[1]->findChild<QLabel*>()->text(), QStringLiteral("B2"));
  // The first row dropped below the last; a drop over another row is refused.
  QFrame* first = panel->RowsByTop()[0];
  panel->SetDragRow(first);
  // A refused drop changes nothing and keeps the dragged row, so the next drop works without
  // calling SetDragRow again.
  EXPECT_FALSE(panel->RowDragDrop(panel->RowsByTop()[1]->y() + 5));
  EXPECT_TRUE(panel->RowDragDrop(panel->RowsByTop()[2]->geometry().bottom() + 5));
  form->OkClick();
  EXPECT_EQ(form->ModalResult(), mrOk);
  // The ids come in row order, from 11, 22, 33 to 22, 33, 11 once the first row has moved to the
  // end.
  EXPECT_EQ(form->IDOrder(), (std::vector<std::int64_t>{22, 33, 11}));
}

TEST_F(FilterDialogTest, ViewNameMustBeGivenAndUnique) {
  seeds_->PutSeedFile(ldTableInfo, "tableinfo.json");
  seeds_->Tables().AddTable(ldView);
  TBasicData* views = seeds_->Tables().GetObject(ldView);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  views->MergeRows(R"([{"id":2000001,"data":{"n":"Sklad","cols":[["prod_id",0,0,6,0]]}},)"
                   R"({"id":2000002,"data":{"n":"Nákup","cols":[]}}])",
                   stamp, actions, TMergeMode::Insert);
  TAdvFilterArg arg;
  // The dialog edits the view called "Sklad". That name is therefore its own and accepted, while
  // "Nákup" belongs to the other view and is refused.
  arg.viewId = 2000001;
  auto form = TFormPtr<TAdvFilterForm>(MakeForm<TAdvFilterForm>(nullptr, -1, std::string(), arg, afView, nullptr));
  ASSERT_NE(form->Panel()->NameEdit(), nullptr);
  struct Case {
    const char* name;
    bool accepted;
  };
  // The same form takes all the names in turn, as CheckViewName only judges the name in the edit.
  // The last one contains SQL text and must count as an ordinary name.
  for (const Case& c : {Case{"  ", false}, Case{"Nákup", false}, Case{"Sklad", true}, Case{"Jiný", true},
                        Case{"x'); drop table TSQLVIEW; --", true}}) {
    SCOPED_TRACE(c.name);
    presenter_.shown.clear();
    form->Panel()->NameEdit()->setText(QString::fromUtf8(c.name));
    EXPECT_EQ(form->CheckViewName(), c.accepted);
    EXPECT_EQ(presenter_.shown.size(), c.accepted ? 0u : 1u);
  }
  // Still the two merged views: checking the names neither added nor removed a row.
  EXPECT_EQ(views->Count(), 2);
}

// A list window for lookups that "picks" the rows the test names (the pool frees it).
class PickingList final : public QWidget, public IPooledListForm {
 public:
  // The table is only borrowed and must outlive the list; the picked ids are moved in.
  PickingList(TBasicData* table, std::vector<std::int64_t> picked) : table_(table), picked_(std::move(picked)) {}
  QWidget* PoolWindow() override { return this; }
  LoadData PoolTable() const override { return table_->GetLoadData(); }
  std::int64_t PoolRowCount() const override { return table_->Count(); }
  void PoolRebind(std::uint32_t, std::uint16_t, const TSQLTolvaTableDB*) override {}
  bool PoolCanPick() const override { return true; }
  // Returns at once without opening a window or running an event loop, so the test doesn't block.
  // The dialog takes the result 1 as a confirmed choice and goes on to ask for the chosen rows.
  int PoolShowModal() override { return 1; }
  std::unique_ptr<TSQLTolvaTableDB> PoolChosenRows() const override {
    std::vector<std::vector<std::optional<std::string>>> cells;
    // One cell per row, holding the id as text. The ids are also passed as the row ids, so both
    // lists have the same length and order.
    for (std::int64_t id : picked_) cells.push_back({std::to_string(id)});
    return TSQLTolvaTableDB::CreateForRows({"id"}, picked_, cells);
  }

 private:
  TBasicData* table_;
  std::vector<std::int64_t> picked_;
};

TEST_F(FilterDialogTest, PictogramRowPicksFromTheNinePictograms) {
  seeds_->PutSeedFile(ldTableInfo, "tableinfo.json");
  seeds_->Tables().AddTable(ldGHSHP);
  // The new column goes at the end, so the earlier columns keep their numbers. Type code 3 makes
  // it a lookup column, whose value button opens a list.
  TColumnsInfo cols = table_->ColumnsInfo();
  cols.push_back(TestColumn("ghs", "Piktogramy", 3));
  table_->SetColumnsInfo(cols);
  LoadData listed = ldNone;
  std::int64_t rows = 0;
  std::uint32_t options = 0;
  TFakeWindowServices services;
  // The lambda writes to locals by reference, so they are declared before services. It copies what
  // the checks need while the table is at hand, and the checks below do not touch the table again.
  services.makeListForm = [&](TBasicData* table, std::uint32_t o, std::uint16_t, const TSQLTolvaTableDB*) {
    listed = table->GetLoadData();
    rows = table->Count();
    options = o;
    return OwnedList(std::make_unique<PickingList>(table, std::vector<std::int64_t>{1, 3}));
  };
  auto form = Open(afFilter);
  Fill(*form, {{"Piktogramy", foOneOf, ""}});
  auto* value = qobject_cast<TEditBtn*>(TFilterPanel::RowControl(form->Panel()->RowsByTop().front(), ftValue));
  ASSERT_NE(value, nullptr);
  // Stands for a click on the edit's button. The whole pick runs inside this call: the list is
  // made, "shown" and read, and the text is set before the next line.
  emit value->ButtonClicked();
  services.makeListForm = nullptr;
  // The list shows a temporary table of nine rows, not the ldGHSHP table itself.
  EXPECT_EQ(listed, ldTemp);
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(options & 0x0004u, 0u);  // no history command
  EXPECT_NE(options & 0x0040u, 0u);  // several rows
  EXPECT_EQ(value->text(), QStringLiteral("GHS 01, GHS 03"));
  form->OkClick();
  ASSERT_EQ(form->FilterRules().size(), 1u);
  const TFilterRecord& rule = form->FilterRules().front();
  EXPECT_EQ(rule.Kind, fkLookup);
  // The rule carries the choice twice: Classes as the text shown in the edit, Values as a JSON
  // array with one entry for each picked row.
  EXPECT_EQ(rule.Classes, "GHS 01, GHS 03");
  EXPECT_EQ(rule.LookupLD, ldTemp);
  const boost::json::value codes = boost::json::parse(rule.Values);
  ASSERT_TRUE(codes.is_array());
  EXPECT_EQ(codes.as_array().size(), 2u);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(presenter_.shown.empty()) << presenter_.shown.front();
}

// Each mode opens at its own width (the filter rows want more room), also
// right after another mode was closed; at the default font offscreen the
// sort dialog is 592 pixels wide, the filter dialog 800 as it always was.
TEST_F(FilterDialogTest, EachModeOpensAtItsOwnWidthWhateverModeClosedBefore) {
  TKeptPlacements placements;
  auto openAndClose = [this](int mode) {
    auto form = Open(mode);
    form->show();
    // Lets pending layout and resize events run first; the size read before them might not be the
    // final one.
    QApplication::processEvents();
    const QSize size = form->size();
    // Closes through the keyboard like a user would, so whatever the dialog stores on closing is
    // stored before the next mode opens.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    return size;
  };
  const QSize sort = openAndClose(afSort);
  const QSize filter = openAndClose(afFilter);
  EXPECT_EQ(sort.width(), 592);
  EXPECT_EQ(filter.width(), 800);
  EXPECT_EQ(filter.height(), sort.height());
  // Opened right after the filter dialog, the sort dialog must return to its own size and not take
  // over the width of 800.
  EXPECT_EQ(openAndClose(afSort), sort);
}

TEST_F(FilterDialogTest, FooterButtonsAreGlowButtonsThatStillApply) {
  for (const char* language : {"CZ", "EN"}) {
    // Reset first, because a plain assignment would build the new tables while the old ones still
    // exist. The form of the previous pass is already gone by then.
    seeds_.reset();
    seeds_ = std::make_unique<TSeedTables>(language);
    seeds_->Tables().AddTable(ldProducer);
    // The pointer from SetUp died with the old tables, and so did their column definitions, which
    // are set again below.
    table_ = seeds_->Tables().GetObject(ldProducer);
    table_->SetColumnsInfo({TestColumn("nazev", "Název", 0), TestColumn("pocet", "Počet", 4)});
    TAdvFilterArg arg;
    TFilterRecord given;
    given.Active = true;
    given.Caption = "given";
    arg.filterRules = {given};
    auto form = Open(afFilter, arg);
    TFilterPanel* panel = form->Panel();
    for (QPushButton* old : {panel->RestoreButton(), panel->ApplyButton(), panel->ClearButton()}) {
      SCOPED_TRACE(old->objectName().toStdString());
      EXPECT_TRUE(old->isHidden());
      // The glow button has the plain button's name without the five letters "Plain", which is how
      // the pair is matched.
      const QString name = old->objectName().chopped(5);  // without "Plain"
      auto* glow = form->findChild<TTolvaGlowButton*>(name);
      ASSERT_NE(glow, nullptr);
      EXPECT_FALSE(glow->isHidden());
      EXPECT_EQ(glow->text(), QString(old->text()).remove(u'&'));  // the plain one carries a mnemonic
    }
    Fill(*form, {{"Počet", foGreater, "3"}});
    form->resize(800, 400);
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QString::fromStdString(ScreenshotFolder()) + QStringLiteral("/filter_dialog_glow_") +
                                  QString::fromLatin1(language).toLower() + QStringLiteral(".png")));
    // Clicks the visible button, not OkClick, to prove that it is wired to the hidden one's
    // action.
    form->findChild<TTolvaGlowButton*>(QStringLiteral("btn_apply"))->click();
    EXPECT_EQ(form->ModalResult(), mrOk);
    // The new rule replaces the given one: still one rule, now with the number 3.
    ASSERT_EQ(form->FilterRules().size(), 1u);
    EXPECT_EQ(form->FilterRules().front().Number, 3);
  }
  // A preset applies at once: no buttons are made.
  auto preset = TFormPtr<TAdvFilterForm>(
      MakeForm<TAdvFilterForm>(nullptr, 0, std::string("x"), TAdvFilterArg{}, afFilter, table_));
  EXPECT_EQ(preset->findChild<TTolvaGlowButton*>(), nullptr);
}

}  // namespace

// --- pictures for a person to look at

TEST_F(FilterDialogTest, ScreenshotOfTheSortAndFilterRows) {
  struct Shot {
    int mode;
    std::vector<TRowInput> rows;
    const char* file;
  } shots[] = {
      {afSort, {{"Název", soString, ""}, {"Datum", soDate, ""}}, "filter_dialog_sort_CZ.png"},
      {afFilter, {{"Název", foContains, "voda"}, {"Počet", foEqual, "2"}, {"Datum", foGreater, "2024-03-01"}},
       "filter_dialog_filter_CZ.png"},
  };
  for (const Shot& s : shots) {
    auto form = Open(s.mode);
    // Shown before it is filled, so the added rows are laid out in a live window as they would be
    // for a user.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Fill(*form, s.rows);
    ShootAndCheck(form.get(), QString::fromLatin1(s.file));
  }
}
