// The table kinds' rules that the screens give the generic record editor:
// fields that follow other fields, what a record needs, what makes it a
// copy, the upload of each kind and the fields derived before the save. The
// editor itself names no table kind (checked on its sources at the end).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "fake_window_services.h"
#include "foundation/error_presenter.h"
#include "foundation/tolva_exception.h"
#include "foundation/typed_number.h"
#include "screens/consignments/cmr_line_rules.h"
#include "screens/screen_rules.h"
#include "screens/substances/substance_save_rules.h"
#include "screens/workplaces/workplace_row_rules.h"
#include "seed_file.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/editor_registry.h"
#include "ui/editor/record_editor.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

class TableRulesPresenter final : public IErrorPresenter {
 public:
  int ShowTextMessage(const TErrorBox& box) override {
    messages.push_back(box.message);
    return 0;
  }
  void ShowSystemBox(const TErrorBox& box) override { messages.push_back(box.message); }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> messages;
};

void PutRuleRows(TBasicData* table, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

TColumnInfo RuleColumn(const std::string& field, std::uint8_t type, int maxLength = 20) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = "Pole " + field;
  c.TypeCode = type;
  c.PerLanguage = type == 2;
  c.MaxLength = maxLength;
  return c;
}

// One store with the languages and the template rows; the screens' rules registered.
class TableRules : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    t.AddTable(ldTableInfo);
    t.AddTable(ldLang);
    PutRuleRows(t.GetObject(ldLang), SeedFile("languages.json"));
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
    rules_ = std::make_unique<TScreenRules>(RecordEditors());
  }
  void TearDown() override {
    rules_.reset();
    SetErrorPresenter(previous_);
  }
  // A new store and registration for the next case of a table.
  void Fresh() {
    TearDown();
    SetUp();
  }
  TBasicData* Table(LoadData ld) {
    TAllData& t = seed_->Tables();
    if (!t.GetObject(ld)) t.AddTable(ld);
    return t.GetObject(ld);
  }
  void Template(const std::string& name, json::object templ) {
    PutRuleRows(Table(ldTableInfo),
            json::array{json::object{{"id", 900 + templates_++}, {"data", json::object{{"n", name}, {"template", templ}}}}});
  }
  // A table of text fields with a template row.
  TBasicData* TextTable(LoadData ld, const std::string& name, const std::vector<std::string>& fields,
                        int maxLength = 20) {
    json::object templ;
    TColumnsInfo cols;
    for (const std::string& f : fields) {
      templ[f] = "";
      cols.push_back(RuleColumn(f, 1, maxLength));
    }
    Template(name, templ);
    Table(ld)->SetColumnsInfo(cols);
    return Table(ld);
  }
  std::unique_ptr<TvtEditDetailForm> Open(LoadData ld, std::int64_t id = -1, std::uint16_t flags = 0,
                                          const std::string& key = "demo") {
    return std::make_unique<TvtEditDetailForm>(nullptr, flags, Table(ld), QStringLiteral("Test"), key, id);
  }
  static void Type(QWidget* control, const QString& text) {
    auto* edit = qobject_cast<TEditBtn*>(control);
    ASSERT_NE(edit, nullptr);
    edit->Edit()->setFocus();
    edit->Edit()->selectAll();
    QTest::keyClicks(edit->Edit(), text);
    if (text.isEmpty()) QTest::keyClick(edit->Edit(), Qt::Key_Delete);
  }
  static QString Text(const TvtEditDetailForm& form, const char* field) {
    return TvtEditDetailForm::ControlText(form.ControlOf(field));
  }

  TFakeWindowServices services_;
  std::unique_ptr<TSeedTables> seed_;
  TableRulesPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
  std::unique_ptr<TScreenRules> rules_;
  int templates_ = 0;
};

// --- fields that follow other fields

class RecordEditorFields : public TableRules {
 protected:
  void SetUp() override {
    TableRules::SetUp();
    seed_->PutSeedFile(ldClass, "class.json");
    seed_->PutSeedFile(ldHGHS, "hghs.json");
    seed_->PutSeedFile(ldHGHS, "hghs.repr.json");
    seed_->PutSeedFile(ldGHSHP, "ghshp.json");
    seed_->PutInfo(json::serialize(SeedFile("info.classes.json")));
  }
  // A value picked in a lookup list, as the list hands it back.
  static void Pick(QWidget* control, const std::string& value, int result = 1) {
    TControlData* entry = TvtEditDetailForm::EntryOf(control);
    entry->Value = value;
    entry->ResultCode = result;
    ASSERT_TRUE(entry->OnValueChanged);
    entry->OnValueChanged(control);
  }
};

// A grid that only records which rows it was told to hide.
class HidingGrid final : public TGridBinding {
 public:
  explicit HidingGrid(std::vector<std::int64_t>& hidden) : hidden_(hidden) {}
  void HideIDs(const std::vector<std::int64_t>& ids) override { hidden_ = ids; }

 private:
  std::vector<std::int64_t>& hidden_;
};

TEST_F(RecordEditorFields, AHazardClassDecidesTheMFactorAndTheStatementsOffered) {
  Template("classi", json::object{{"cl", ""}, {"m", 0}, {"h", ""}});
  Table(ldClassI)->SetColumnsInfo({RuleColumn("cl", 3), RuleColumn("m", 4), RuleColumn("h", 3)});
  auto form = Open(ldClassI);
  ASSERT_TRUE(form->Loaded());
  QWidget* cl = form->ControlOf("cl");
  auto* h = qobject_cast<TEditBtn*>(form->ControlOf("h"));
  QWidget* m = form->ControlOf("m");
  EXPECT_EQ(TvtEditDetailForm::EntryOf(cl)->LookupTable, ldClass);
  EXPECT_FALSE(m->isEnabled());  // no class yet
  EXPECT_FALSE(h->isEnabled());

  struct Case {
    const char* classCode;
    bool mFactor;       // the class is listed in "eccsinfoclass"
    bool choice;        // more than one statement to choose from
    const char* first;  // the statement set with the class
  } cases[] = {{"[76]", false, true, "H360"}, {"[90]", true, false, "H400"}, {"[91]", true, false, "H410"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classCode);
    TvtEditDetailForm::SetControlText(m, QStringLiteral("3"));
    Pick(cl, c.classCode);
    EXPECT_EQ(m->isEnabled(), c.mFactor);
    EXPECT_EQ(TvtEditDetailForm::ControlText(m), QStringLiteral("0"));
    EXPECT_EQ(h->isEnabled(), c.choice);
    EXPECT_EQ(h->text(), QString::fromUtf8(c.first));
    EXPECT_EQ(TvtEditDetailForm::EntryOf(h)->Value, "[\"" + std::string(c.first) + "\"]");
  }

  // Back to a class with a choice: the list offers only its statements.
  Pick(cl, "[76]");
  TControlData* hEntry = TvtEditDetailForm::EntryOf(h);
  EXPECT_TRUE(hEntry->ListOptionsAdd & 0x0080);
  std::vector<std::int64_t> hidden;
  auto* statements = dynamic_cast<TVisualData*>(Table(ldGHSHP));
  ASSERT_NE(statements, nullptr);
  statements->AddWrap(std::make_unique<HidingGrid>(hidden));
  ASSERT_TRUE(hEntry->OnPick);
  hEntry->OnPick(nullptr);
  auto all = statements->Select({}, {}, {"veta"}, 0, "");
  ASSERT_TRUE(all && all->RowCount() > 6);
  std::set<std::string> shown;
  for (int r = 1; r <= all->RowCount(); ++r)
    if (std::find(hidden.begin(), hidden.end(), all->IDColumnHiddenValue(r)) == hidden.end())
      shown.emplace(all->GetU(r, 0));
  EXPECT_EQ(shown, (std::set<std::string>{"H360", "H360D", "H360F", "H360FD", "H360Fd", "H360Df"}));

  // Clearing the statement brings the class's first one back.
  h->setText({});
  Pick(h, "", 3);
  EXPECT_EQ(h->text(), QStringLiteral("H360"));
  EXPECT_EQ(hEntry->Value, "[\"H360\"]");
}

TEST_F(RecordEditorFields, AnExistingClassRowKeepsItsValues) {
  PutRuleRows(Table(ldClassI), json::array{json::object{
                               {"id", 2000007}, {"data", json::object{{"cl", "[76]"}, {"m", 0}, {"h", "[\"H360F\"]"}}}}});
  Template("classi", json::object{{"cl", ""}, {"m", 0}, {"h", ""}});
  Table(ldClassI)->SetColumnsInfo({RuleColumn("cl", 3), RuleColumn("m", 4), RuleColumn("h", 3)});
  auto form = Open(ldClassI, 2000007);
  ASSERT_TRUE(form->Loaded());
  auto* h = qobject_cast<TEditBtn*>(form->ControlOf("h"));
  EXPECT_EQ(TvtEditDetailForm::EntryOf(h)->Value, "[\"H360F\"]");
  EXPECT_TRUE(h->isEnabled());
  EXPECT_FALSE(form->Modified());
}

TEST_F(RecordEditorFields, APictogramNarrowsTheStatementLookupOfAHazardRow) {
  Template("hghs", json::object{{"h", ""}, {"ghstyp", ""}, {"ghs", ""}});
  Table(ldHGHS)->SetColumnsInfo({RuleColumn("h", 3), RuleColumn("ghstyp", 10), RuleColumn("ghs", 3)});
  auto form = Open(ldHGHS);
  ASSERT_TRUE(form->Loaded());
  auto* type = qobject_cast<TListCombo*>(form->ControlOf("ghstyp"));
  QWidget* ghs = form->ControlOf("ghs");
  ASSERT_NE(type, nullptr);
  EXPECT_FALSE(ghs->isEnabled());  // no pictogram chosen
  TControlData* entry = TvtEditDetailForm::EntryOf(ghs);
  entry->Value = "[\"H220\"]";
  TvtEditDetailForm::SetControlText(ghs, QStringLiteral("H220"));
  type->Combo()->setCurrentIndex(type->Combo()->findText(QStringLiteral("GHS02")));
  EXPECT_TRUE(ghs->isEnabled());
  EXPECT_EQ(entry->Text, "GHS02");
  // The statement chosen for another pictogram is dropped.
  EXPECT_EQ(entry->Value, "");
  EXPECT_EQ(TvtEditDetailForm::ControlText(ghs), QString());
  type->Combo()->setCurrentIndex(0);
  EXPECT_FALSE(ghs->isEnabled());
}

TEST_F(RecordEditorFields, AConsignmentLineTakesTheChosenProduct) {
  seed_->PutSeedFile(ldAdr, "adr.json");
  PutRuleRows(Table(ldStorage), json::array{json::object{{"id", 2000001}, {"data", json::object{{"t", "Sud 200 l"}}}}});
  TBasicData* products = Table(ldtable0);
  if (!products) GTEST_SKIP() << "this store makes no data-file table through AddTable";
  PutRuleRows(products,
          json::array{json::object{{"id", 2000002},
                                   {"data", json::object{{"prod_id", "2"}, {"nazev_prod", "Líh technický"}, {"adr", 1},
                                                         {"zpusob_skladovani", "[2000001]"}, {"jn", "l"},
                                                         {"baleni", 5}, {"hustota", 0.81}}}}});
  json::object templ;
  TColumnsInfo cols;
  for (const auto& [field, type] :
       std::vector<std::pair<const char*, std::uint8_t>>{{"prod_id", 3}, {"nazev_prod", 1}, {"zpusob_skladovani", 3},
                                                         {"baleni", 6}, {"jn", 11}, {"hustota", 6}, {"un", 1},
                                                         {"cbz", 1}, {"obsk", 1}, {"adrname", 1}, {"lq1", 1},
                                                         {"adrid", 1}, {"statno", 1}, {"ammount", 1}, {"mnozstvi", 6}}) {
    cols.push_back(RuleColumn(field, type, field == std::string("nazev_prod") ? 300 : 20));
    templ[field] = "";
  }
  Template("cmr", templ);
  Table(ldCMR)->SetColumnsInfo(cols);
  auto form = Open(ldCMR);
  ASSERT_TRUE(form->Loaded());
  form->show();
  QWidget* product = form->ControlOf("prod_id");
  EXPECT_EQ(TvtEditDetailForm::EntryOf(product)->LookupTable, ldtable0);
  EXPECT_TRUE(TvtEditDetailForm::EntryOf(product)->ListOptionsAdd & 0x0080);
  EXPECT_TRUE(TvtEditDetailForm::EntryOf(product)->ListOptionsRemove & 0x0004);
  Pick(product, "[2000002]");
  auto text = [&](const char* f) { return TvtEditDetailForm::ControlText(form->ControlOf(f)); };
  EXPECT_EQ(text("prod_id"), QStringLiteral("2"));
  EXPECT_EQ(text("nazev_prod"), QStringLiteral("Líh technický"));
  EXPECT_EQ(text("zpusob_skladovani"), QStringLiteral("Sud 200 l"));
  EXPECT_EQ(TvtEditDetailForm::EntryOf(form->ControlOf("zpusob_skladovani"))->Value, "[2000001]");
  EXPECT_EQ(text("jn"), QStringLiteral("l"));
  EXPECT_EQ(ReadTypedNumber(text("baleni").toStdString()), 5.0);
  EXPECT_EQ(ReadTypedNumber(text("hustota").toStdString()), 0.81);
  EXPECT_EQ(text("un"), QStringLiteral("1170"));
  EXPECT_EQ(text("cbz"), QStringLiteral("3"));
  EXPECT_EQ(text("obsk"), QStringLiteral("II"));
  EXPECT_EQ(text("lq1"), QStringLiteral("1 L"));
  EXPECT_EQ(text("adrid"), QStringLiteral("1"));
  EXPECT_FALSE(text("adrname").isEmpty());
  EXPECT_TRUE(form->Modified());
  // With a storage method set the user goes on with the line's own text.
  EXPECT_TRUE(form->ControlOf("statno")->isAncestorOf(QApplication::focusWidget()));
  // Short fields share one width.
  EXPECT_EQ(form->InputWidthOf(form->ControlOf("un")), 180);

  // A product that is not in the file changes nothing.
  Pick(product, "[999]");
  EXPECT_EQ(text("nazev_prod"), QStringLiteral("Líh technický"));
}

// --- window-free rules

TEST(TableRulesValues, Amounts) {
  // Packaging 5 g, total 10: 2000 pieces; 3 pieces of 5 kg: total 15.
  EXPECT_DOUBLE_EQ(CMRAmounts(TCMRChanged::Total, 5, QStringLiteral("g"), 10, 0).pieces, 2000);
  EXPECT_DOUBLE_EQ(CMRAmounts(TCMRChanged::Pieces, 5, QStringLiteral("kg"), 0, 3).total, 15);
  EXPECT_DOUBLE_EQ(CMRAmounts(TCMRChanged::Total, 0, QStringLiteral("l"), 4, 0).pieces, 4);  // packaging 0 counts as 1
  const TAouAmounts a = AouFromStoredPieces(10, 2);
  EXPECT_DOUBLE_EQ(a.skl, 20);
  EXPECT_DOUBLE_EQ(a.prmnKs, 6);
  EXPECT_DOUBLE_EQ(a.prmn, 12);
}

TEST(TableRulesValues, SVHCMarksAvoidTakenOnesAndGiveUpWhenAllAreTaken) {
  std::mt19937 rng(7);
  std::set<char> taken;
  for (char c = 'A'; c < 'Z'; ++c) taken.insert(c);
  EXPECT_EQ(GenerateSVHCMark(true, taken, rng), 'Z');
  taken.insert('Z');
  EXPECT_EQ(GenerateSVHCMark(true, taken, rng), std::nullopt);
  // C and D name kinds of lists: never given out, as the list's own marks.
  taken.erase('C');
  taken.erase('D');
  EXPECT_EQ(GenerateSVHCMark(true, taken, rng), std::nullopt);
  for (int i = 0; i < 50; ++i) {
    const auto m = GenerateSVHCMark(false, {}, rng);
    ASSERT_TRUE(m);
    EXPECT_TRUE((*m >= 'a' && *m <= 'z') || (*m >= '0' && *m <= '9'));
  }
}


// --- what a record needs and what makes it a copy

TEST_F(TableRules, EachKindDecidesWhatMakesACopy) {
  struct Case {
    LoadData kind;
    const char* name;
    std::vector<std::string> fields;
    json::object stored;                              // the row already there (id 7)
    std::vector<std::pair<const char*, const char*>> typed;
    bool unique;
  } cases[] = {
      // A substance is a copy when all four numbers match, not the first alone.
      {ldEccs, "eccs", {"e", "i", "c", "r"}, {{"e", "200-001-8"}, {"i", ""}, {"c", "50-00-0"}, {"r", ""}},
       {{"e", "200-001-8"}, {"c", "50-00-0"}}, false},
      {ldEccs, "eccs", {"e", "i", "c", "r"}, {{"e", "200-001-8"}, {"i", ""}, {"c", "50-00-0"}, {"r", ""}},
       {{"e", "200-001-8"}, {"c", "71-43-2"}}, true},
      // A storage place is its name in its hall.
      {ldStorage, "storage", {"t", "p"}, {{"t", "Sklad A"}, {"p", "Hala 1"}}, {{"t", "Sklad A"}, {"p", "Hala 1"}}, false},
      {ldStorage, "storage", {"t", "p"}, {{"t", "Sklad A"}, {"p", "Hala 1"}}, {{"t", "Sklad A"}, {"p", "Hala 2"}}, true},
      // Accident rows and report templates repeat on purpose.
      {ldAccident, "accident", {"n"}, {{"n", "Únik"}}, {{"n", "Únik"}}, true},
      {ldTemplate, "template", {"n"}, {{"n", "Štítek"}}, {{"n", "Štítek"}}, true},
      // Without rules of its own a kind compares its first field.
      {ldProducer, "producer", {"vyrobce"}, {{"vyrobce", "Acme"}}, {{"vyrobce", "Acme"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TextTable(c.kind, c.name, c.fields);
    PutRuleRows(Table(c.kind), json::array{json::object{{"id", 7}, {"data", c.stored}}});
    auto form = Open(c.kind);
    ASSERT_TRUE(form->Loaded());
    for (const auto& [field, text] : c.typed) TvtEditDetailForm::SetControlText(form->ControlOf(field), QString::fromUtf8(text));
    EXPECT_EQ(form->CheckUnique(), c.unique);
    form.reset();
  }
}

TEST_F(TableRules, EachKindDecidesWhichFieldsARecordNeeds) {
  struct Case {
    LoadData kind;
    const char* name;
    std::vector<std::string> fields;
    std::vector<std::pair<const char*, const char*>> typed;
    int empty;  // CheckEmpty: -1 nothing missing, 56 the upload, else the control
  } cases[] = {
      // Any one of a substance's four numbers names it.
      {ldEccs, "eccs", {"e", "i", "c", "r"}, {{"c", "50-00-0"}}, -1},
      {ldEccs, "eccs", {"e", "i", "c", "r"}, {}, 0},
      // Elsewhere the first field is needed.
      {ldProducer, "producer", {"vyrobce", "mesto"}, {{"mesto", "Brno"}}, 0},
      // A new document template needs its file.
      {ldDocTemplate, "doctemplate", {"n", "file"}, {{"n", "Návod"}}, 56},
      {ldMSDSI, "msdsi", {"n", "file"}, {{"n", "List"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TextTable(c.kind, c.name, c.fields);
    auto form = Open(c.kind);
    ASSERT_TRUE(form->Loaded());
    for (const auto& [field, text] : c.typed) TvtEditDetailForm::SetControlText(form->ControlOf(field), QString::fromUtf8(text));
    EXPECT_EQ(form->CheckEmpty(), c.empty);
    form.reset();
  }
}

TEST_F(TableRules, AnAddOnNeedsItsTypeAndItsFile) {
  Template("addon", json::object{{"description", ""}, {"atyp", ""}, {"fname", ""}});
  Table(ldAddon)->SetColumnsInfo({RuleColumn("description", 1), RuleColumn("atyp", 3), RuleColumn("fname", 1)});
  auto form = Open(ldAddon);
  ASSERT_TRUE(form->Loaded());
  TvtEditDetailForm::SetControlText(form->ControlOf("description"), QStringLiteral("Návod"));
  EXPECT_EQ(form->CheckEmpty(), 1);  // the type
  TvtEditDetailForm::EntryOf(form->ControlOf("atyp"))->Value = "[3]";
  EXPECT_EQ(form->CheckEmpty(), 56);  // then the file
}

// --- uploads

TEST_F(TableRules, TheChosenFileShowsWhereItsKindSaysAndTheListOfKindsLocks) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("list.pdf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4");
  file.close();
  struct Case {
    LoadData kind;
    const char* name;
    const char* pathField;  // where the path shows; null: nowhere
    bool fileTypeLocks;
  } cases[] = {{ldMSDSI, "msdsi", "file", true},
               {ldAddon, "addon", "fname", true},
               {ldDocTemplate, "doctemplate", "file", false},
               {ldTemplate, "template", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Template(c.name, json::object{{"n", ""}, {"file", ""}, {"fname", ""}, {"filetyp", ""}});
    seed_->PutTranslator(R"([{"id": 66001, "data": {"n": "cmb_filetyp", "t": "Typ souboru",
                              "v": ["Soubor na serveru", "Odkaz na soubor"]}}])");
    Table(c.kind)->SetColumnsInfo(
        {RuleColumn("n", 1), RuleColumn("file", 1, 400), RuleColumn("fname", 1, 400), RuleColumn("filetyp", 10)});
    auto form = Open(c.kind, -1, EditorFlag::efUpload);
    ASSERT_TRUE(form->Loaded());
    QWidget* fileType = form->ControlOf("filetyp");
    EXPECT_TRUE(fileType->isEnabled());  // a new record chooses its kind of file
    form->ChooseUploadFile(path);
    for (const char* f : {"file", "fname"})
      EXPECT_EQ(Text(*form, f), c.pathField && std::string(f) == c.pathField ? path : QString()) << f;
    EXPECT_EQ(fileType->isEnabled(), !c.fileTypeLocks);
    EXPECT_EQ(form->Uploads().size(), 1u);
    // Only a report template keeps the file's checksum for its record.
    EXPECT_EQ(form->UploadHash().empty(), c.kind != ldTemplate);
    form.reset();
  }
}

TEST_F(TableRules, AStoredSheetKeepsItsKindOfFile) {
  Template("msdsi", json::object{{"n", ""}, {"filetyp", ""}});
  Table(ldMSDSI)->SetColumnsInfo({RuleColumn("n", 1), RuleColumn("filetyp", 10)});
  PutRuleRows(Table(ldMSDSI), json::array{json::object{{"id", 4}, {"data", json::object{{"n", "List"}, {"filetyp", 1}}}}});
  auto form = Open(ldMSDSI, 4);
  ASSERT_TRUE(form->Loaded());
  EXPECT_FALSE(form->ControlOf("filetyp")->isEnabled());
}

// --- fields derived before the save

TEST_F(TableRules, DerivedFieldsBeforeTheSave) {
  struct Case {
    LoadData kind;
    const char* name;
    std::vector<std::string> fields;
    const char* field;     // the value written before the hook
    json::value value;
    const char* derived;   // the field the hook sets
    json::value expected;  // in the first record
  } cases[] = {
      // A dossier note is marked by its last character, not its last byte.
      {ldDossierNote, "dossiernote", {"note"}, "note", json::string("Pozn. ř"), "mark", json::string("ř")},
      // A sheet template text stores the one key picked.
      {ldMSDSTemplateText, "msds_templatetext", {"msdstkey"}, "msdstkey", json::string("[\"k12\"]"), "msdstkey",
       json::string("k12")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TextTable(c.kind, c.name, c.fields);
    auto form = Open(c.kind);
    ASSERT_TRUE(form->Loaded());
    const TEditorHooks* hooks = RecordEditors().HooksOf(c.kind);
    ASSERT_TRUE(hooks && hooks->beforeSave);
    form->Data()->SetValue(0, c.field, c.value);
    hooks->beforeSave(*form, *form->Data());
    EXPECT_EQ(form->Data()->Records[0].Document.at(c.derived), c.expected);
    form.reset();
  }
}

TEST_F(TableRules, AConsignmentLineStoresAnEmptyLimitCategoryAsNone) {
  TextTable(ldCMR, "cmr", {"prod_id", "podlimit"});
  auto form = Open(ldCMR);
  ASSERT_TRUE(form->Loaded());
  RecordEditors().HooksOf(ldCMR)->beforeSave(*form, *form->Data());
  EXPECT_TRUE(form->Data()->Records[0].Document.at("podlimit").is_null());
}

TEST_F(TableRules, ANewSubstanceOfVeryHighConcernGetsAFreeMark) {
  TextTable(ldSVHC, "svhc", {"n"});
  // A shared row holds "A" and an own row "a": each kind of mark is taken in its own rows.
  PutRuleRows(Table(ldSVHC), json::array{json::object{{"id", 3}, {"data", json::object{{"n", "Olovo"}, {"mark", "A"}}}},
                                         json::object{{"id", 2000003}, {"data", json::object{{"n", "Kadmium"}, {"mark", "a"}}}}});
  for (const char* key : {"demo", "tolva"}) {
    SCOPED_TRACE(key);
    auto form = Open(ldSVHC, -1, 0, key);
    ASSERT_TRUE(form->Loaded());
    RecordEditors().HooksOf(ldSVHC)->beforeSave(*form, *form->Data());
    const std::string mark(form->Data()->Records[0].Document.at("mark").as_string());
    ASSERT_EQ(mark.size(), 1u);
    // The shared rows' marks are capitals, the user's own are not; a taken one is not given again.
    EXPECT_EQ(std::isupper(static_cast<unsigned char>(mark[0])) != 0, std::string(key) == "tolva");
    EXPECT_NE(mark, std::string(key) == "tolva" ? "A" : "a");
  }
}

// --- placement

TEST_F(TableRules, AFieldSitsBesideItsPartnerOnlyInItsOwnKind) {
  for (LoadData kind : {ldAdr, ldProducer}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Fresh();
    // Wide fields: only the kind's partner rule can put two in a row.
    TextTable(kind, kind == ldAdr ? "adr" : "producer", {"un", "cbz", "obsk", "tunel", "o"}, 100);
    auto form = Open(kind, -1, EditorFlag::efPlaceBeside);
    ASSERT_TRUE(form->Loaded());
    auto* grid = qobject_cast<QGridLayout*>(form->MainBox()->layout());
    ASSERT_NE(grid, nullptr);
    auto rowOf = [grid](QWidget* w) {
      int row = -1, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(grid->indexOf(w), &row, &column, &rows, &columns);
      return row;
    };
    EXPECT_EQ(rowOf(form->ControlOf("o")) == rowOf(form->ControlOf("tunel")), kind == ldAdr);
    form.reset();
  }
}


// --- the generic editor knows no table kind

TEST(GenericEditorSources, NameNoTableKind) {
  namespace fs = std::filesystem;
  // A table kind's rule belongs to its screen: "ldNone" (no table) is the only name the editor may use.
  const std::regex kind(R"(\bld[A-Z]\w*)");
  std::vector<std::string> found;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SOURCE_DIR) / "src/ui/editor")) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    ++files;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // Comments may name a kind as an example.
    const std::string code = std::regex_replace(std::regex_replace(text.str(), std::regex(R"(//[^\n]*)"), ""),
                                                std::regex(R"(/\*[\s\S]*?\*/)"), "");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), kind); it != std::sregex_iterator(); ++it)
      if (it->str() != "ldNone") found.push_back(entry.path().filename().string() + ": " + it->str());
  }
  EXPECT_GT(files, 5);  // the sources were found
  EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
}

}  // namespace
