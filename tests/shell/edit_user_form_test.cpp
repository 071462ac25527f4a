// The user editor: what a user of each kind may change, the checks of Ok in
// their order, the "userlevel" and companies written per user type, and the
// password change that goes with the save as hashes only. The record copy
// dialog: the proposed free name, the exact name check and the copy's save.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <boost/json.hpp>
#include <algorithm>

#include "client/password_hash.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "screens/screen_rules.h"
#include "shell/setup/copy_record_form.h"
#include "shell/setup/edit_user_form.h"
#include "shell/setup/user_record.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "records/list_rows.h"
#include "store/record_saver.h"
#include "store/update_record.h"
#include "ui/controls/edit_btn.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Keeps what a save sent; answers with the status the test sets.
class UserSaver final : public IRecordSaver {
 public:
  // Belongs to the test and outlives the savers, so what was sent can still be read after a save
  // is over. The status works the other way: the test sets it to choose the answer of the next
  // send.
  struct Sent {
    int status = 200;
    int sends = 0;
    std::string body, uploads;
  };
  // Keeps a reference only, so the Sent must live longer than the saver.
  explicit UserSaver(Sent& sent) : sent_(sent) {}
  bool Reachable(bool) override { return true; }
  // Records the request before deciding the result, so a refused save can be inspected too. Only
  // the last body and uploads are kept, while the counter runs on over all sends. Any status but
  // 200 is a failure.
  bool Send(const std::string&, const std::string& body, const std::string& uploads, bool) override {
    ++sent_.sends;
    sent_.body = body;
    sent_.uploads = uploads;
    return sent_.status == 200;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override { return "[]"; }
  std::string LastError() const override { return "refused"; }
  int HttpStatus() const override { return sent_.status; }
  // Writes to the shared record, so a status set through one saver also decides the sends of those
  // made after it.
  void SetHttpStatus(int status) override { sent_.status = status; }
  TServiceResult State() const override { return sent_.status == 200 ? TServiceResult::Ok : TServiceResult::Error; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Sent& sent_;
  TWindowHandle window_;
};

// The userlevel is a sum of right bits: 255 has the lowest eight set, 7 is 1 + 2 + 4, and 64 is
// the single bit of a user administrator. All three users belong to company 2000001.
constexpr const char* kUserRows =
    R"([{"id":2000001,"lang":"A","data":{"username":"admin","mail":"admin@demo.example","userlevel":255,"firmy":[2000001]}},)"
    R"({"id":2000002,"lang":"A","data":{"username":"jana","mail":"jana@demo.example","userlevel":7,"firmy":[2000001]}},)"
    R"({"id":2000004,"lang":"A","data":{"username":"petr","mail":"petr@demo.example","userlevel":64,"firmy":[2000001]}}])";

// Runs the user editor and the record copy dialog over seeded tables, with saves and error
// messages caught in members instead of reaching a service or a window.
class EditUserForm : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    seed_->PutSeedFile(ldTableInfo, "tableinfo.json");
    t.AddTable(ldUser);
    t.AddTable(ldCompany);
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    t.GetObject(ldUser)->MergeRows(kUserRows, stamp, actions, TMergeMode::Insert);
    t.GetObject(ldCompany)->MergeRows(R"([{"id":2000001,"lang":"A","data":{"n":"Demo Chemie s.r.o."}}])", stamp,
                                      actions, TMergeMode::Insert);
    t.State().CustomerCode = "demo";
    // The default login is an administrator without a company list; tests that depend on rights
    // log in again before they build their form.
    LogIn(2000001, "admin", 255, {});
    // A new saver is made whenever one is asked for, and all of them write into the one record.
    // The factory captures the fixture, which is why TearDown has to clear it.
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<UserSaver>(sent_); });
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  void TearDown() override {
    SetErrorPresenter(previous_);
    SetRecordSaverFactory({});
  }
  // Writes the login straight into the application state, without a password or a service. The
  // level number is turned into the rights set, and an empty company list means no restriction to
  // companies.
  void LogIn(std::int64_t id, const char* name, std::uint16_t level, std::vector<std::int32_t> companies) {
    TUser& user = seed_->Tables().State().User;
    user.Active = true;
    user.Id = id;
    user.UserName = name;
    user.UserRights = TUserRights::FromNumber(level);
    user.Company = std::move(companies);
  }
  // Accepts the row, and the data within it, either as a plain object or wrapped in an array, and
  // takes the first element. The result is returned as a copy because the parsed body ends with
  // this function.
  json::object SavedData() const {
    const json::value body = json::parse(sent_.body);
    const json::value& row = body.is_array() ? body.as_array().at(0) : body;
    const json::value& data = row.at("data");
    return (data.is_array() ? data.as_array().at(0) : data).as_object();
  }

  std::unique_ptr<TSeedTables> seed_;
  UserSaver::Sent sent_;
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
};

TEST_F(EditUserForm, GroupsAndTypesFollowTheLoggedInUsersRights) {
  struct Case {
    const char* who;
    std::uint16_t level;
    std::int64_t edited;
    bool typeGroup;    // type and rights groups shown
    int types;         // user types offered
    bool restricted;
    bool readOnly;
  };
  const Case cases[] = {
      {"administrator on a user", 255, 2000002, true, 3, false, false},
      {"administrator on an administrator", 255, 2000001, true, 3, false, false},
      {"user administrator on a user", 64, 2000002, true, 2, true, false},
      {"user administrator on an administrator", 64, 2000001, true, 3, true, true},
      {"user on their own row", 7, 2000002, false, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    LogIn(2000004, "petr", c.level, {2000001});
    TEditUserForm form(nullptr, c.edited);
    ASSERT_TRUE(form.Ready());
    // The panel is never shown, and a child of a hidden widget counts as not visible. Only
    // isHidden tells whether the form hid the group itself.
    EXPECT_EQ(!form.TypeGroup()->isHidden(), c.typeGroup);
    EXPECT_EQ(!form.RightsGroup()->isHidden(), c.typeGroup);
    // A user administrator is offered two of the three types. On an administrator's row all three
    // are there, so that the row's own type can be displayed, but the form is read-only.
    EXPECT_EQ(form.TypeBox()->count(), c.types);
    EXPECT_EQ(form.RestrictedAdmin(), c.restricted);
    EXPECT_EQ(form.ReadOnly(), c.readOnly);
    EXPECT_EQ(form.UserEdit()->Edit()->isReadOnly(), c.readOnly);
    // Filling the fields from the row must not count as an edit.
    EXPECT_FALSE(form.Changed());
    if (c.readOnly) {
      // Setting text from code gets past the read-only state, so the form does hold a different
      // value, and Accept still has to close without sending. The counter spans all cases, none of
      // which saves.
      form.MailEdit()->setText(QStringLiteral("x@demo.example"));
      EXPECT_TRUE(form.Accept()) << "closes";
      EXPECT_EQ(sent_.sends, 0) << "and saves nothing";
    }
  }
}

// The form narrows the shared company table while it is open. The limit applies to a user
// administrator with a company list; with an empty list, or with full administrator rights, every
// company is offered.
TEST_F(EditUserForm, CompanyLookupOffersOnlyAUserAdministratorsOwnCompanies) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  TBasicData* companies = seed_->Tables().GetObject(ldCompany);
  companies->MergeRows(R"([{"id":2000003,"lang":"A","data":{"n":"Druhá s.r.o."}},)"
                       R"({"id":2000005,"lang":"A","data":{"n":"Třetí a.s."}}])",
                       stamp, actions, TMergeMode::Insert);
  // The rows are read through column "n", so the table gets that column here if it has no column
  // information yet.
  if (companies->ColumnsInfo().empty()) companies->SetColumnsInfo({TestColumn("n", "Název")});
  struct Case {
    const char* who;
    std::uint16_t level;
    std::vector<std::int32_t> own;
    std::vector<std::int64_t> offered;  // the rows the company lookup lists
  };
  const Case cases[] = {
      {"user administrator of two companies", 64, {2000001, 2000005}, {2000001, 2000005}},
      {"user administrator of every company (no list)", 64, {}, {2000001, 2000003, 2000005}},
      {"administrator with a list", 255, {2000001}, {2000001, 2000003, 2000005}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    LogIn(2000004, "petr", c.level, c.own);
    // A copy taken before the form puts its filter into the same column information, for the
    // comparison after it has closed.
    const TColumnsInfo before = companies->ColumnsInfo();
    {
      // The inner block ends the form's life before the checks that follow it: the filter has to
      // be gone once the form is destroyed, or other company lists would stay narrowed.
      TEditUserForm form(nullptr, 2000002);
      ASSERT_TRUE(form.Ready());
      // The rows the company list window reads under its fixed filter.
      auto rows = ListRows(*companies, {"n"}, 0);
      std::vector<std::int64_t> offered;
      // Rows of the result are numbered from 1, so the loop includes RowCount itself.
      for (int r = 1; r <= rows->RowCount(); ++r) offered.push_back(rows->IDColumnHiddenValue(r));
      // The list comes in its own order; sorting by id makes the comparison independent of it.
      std::sort(offered.begin(), offered.end());
      EXPECT_EQ(offered, c.offered);
    }
    EXPECT_TRUE(GetColumnsFilterFields(companies->ColumnsInfo()).empty()) << "the company list is whole again";
    EXPECT_EQ(companies->ColumnsInfo().size(), before.size());
  }
}

// Validate returns the field to focus at the first failed check, or null when all pass. The cases
// show the order: name, password, repeated password, e-mail, companies. Each fills in what the
// earlier checks want, so the named field is the first that can fail.
TEST_F(EditUserForm, OkChecksInOrderAndFocusesTheField) {
  struct Case {
    const char* what;
    std::function<void(TEditUserForm&)> type;
    const char* refusedAt;  // nullptr: accepted
  };
  auto text = [](TEditBtn* edit, const char* value) { edit->setText(QString::fromUtf8(value)); };
  const Case cases[] = {
      {"empty name", [&](TEditUserForm& f) { text(f.UserEdit(), "  "); }, "edt_user"},
      {"name of another user", [&](TEditUserForm& f) { text(f.UserEdit(), "jana"); }, "edt_user"},
      {"login right without a password",
       [&](TEditUserForm& f) { text(f.UserEdit(), "karel"); text(f.MailEdit(), "k@demo.example"); }, "edt_password"},
      {"the two passwords differ",
       [&](TEditUserForm& f) {
         // The name is free and the e-mail is still empty, so the refusal at the second password
         // shows that the passwords are compared before the e-mail is looked at.
         text(f.UserEdit(), "karel");
         text(f.PasswordEdit(), "heslo1");
         text(f.NewPasswordEdit(), "heslo2");
       },
       "edt_newpassword"},
      {"login right without e-mail",
       [&](TEditUserForm& f) {
         text(f.UserEdit(), "karel");
         text(f.PasswordEdit(), "heslo1");
         // The spaces around the repeated password are ignored: the two count as equal and the
         // refusal moves on to the e-mail.
         text(f.NewPasswordEdit(), " heslo1 ");
       },
       "edt_usermail"},
      {"no login right needs neither password nor e-mail",
       [&](TEditUserForm& f) {
         text(f.UserEdit(), "karel");
         // Box 0 is the login right. With it off, a new user may be saved with just a name.
         f.RightBox(0)->setChecked(false);
       },
       nullptr},
      {"a user administrator without companies",
       [&](TEditUserForm& f) {
         text(f.UserEdit(), "karel");
         f.RightBox(0)->setChecked(false);
         // Type 1 is the user administrator. The password and e-mail are filled in below so that
         // the missing company is the only thing left to refuse.
         f.TypeBox()->setCurrentIndex(1);
         text(f.PasswordEdit(), "heslo1");
         text(f.NewPasswordEdit(), "heslo1");
         text(f.MailEdit(), "k@demo.example");
       },
       "edt_company"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The id -1 opens the form for a new user, whose fields start without a password, e-mail or
    // company.
    TEditUserForm form(nullptr, -1);
    ASSERT_TRUE(form.Ready());
    c.type(form);
    QWidget* refused = form.Validate();
    if (c.refusedAt) {
      ASSERT_NE(refused, nullptr);
      EXPECT_EQ(refused->objectName().toStdString(), c.refusedAt);
    } else {
      EXPECT_EQ(refused, nullptr);
    }
  }
  // A user saved unchanged under their own name passes.
  TEditUserForm own(nullptr, 2000002);
  // The row's own name is not taken for a duplicate, and no password is asked for although the
  // user may log in, since this is not a new user.
  own.MailEdit()->setText(QStringLiteral("Jana@Demo.example"));
  EXPECT_EQ(own.Validate(), nullptr);
}

TEST_F(EditUserForm, TypeDecidesLevelAndCompanies) {
  struct Case {
    int type;
    std::int64_t level;
    const char* firms;
  };
  // Type 0 adds up the ticked rights: bits 0, 2 and 8 give 1 + 4 + 256 = 261. Types 1 and 2 ignore
  // the boxes and store the fixed levels 64 and 128, and type 2 also empties the company list.
  for (const Case& c : {Case{0, 1 | 4 | 256, "[2000001]"}, Case{1, 64, "[2000001]"}, Case{2, 128, "[]"}}) {
    SCOPED_TRACE(c.type);
    TEditUserForm form(nullptr, 2000002);
    form.TypeBox()->setCurrentIndex(c.type);
    // Sets every box, on or off, so nothing is left of the row's old level 7, whose bit 1 would
    // otherwise add 2. Bits 6 and 7 are left out because they are the levels of types 1 and 2.
    for (int bit : {0, 1, 2, 3, 4, 5, 8}) form.RightBox(bit)->setChecked(bit == 0 || bit == 2 || bit == 8);
    // The address is saved in lower case, whatever way it was typed.
    form.MailEdit()->setText(QStringLiteral("JANA@demo.example"));
    ASSERT_TRUE(form.SaveUser());
    const json::object data = SavedData();
    EXPECT_EQ(data.at("userlevel").to_number<std::int64_t>(), c.level);
    EXPECT_EQ(json::serialize(data.at("firmy")), c.firms);
    EXPECT_EQ(data.at("mail"), "jana@demo.example");
    EXPECT_TRUE(sent_.uploads.empty()) << "a change without a password sends no password entry";
  }
}

TEST_F(EditUserForm, PasswordChangeSendsHashesAndAWrongOldOneKeepsTheDialogOpen) {
  LogIn(2000002, "jana", 7, {2000001});
  TEditUserForm form(nullptr, 2000002);
  form.PasswordEdit()->setText(QStringLiteral(" jana123 "));
  form.NewPasswordEdit()->setText(QStringLiteral("nové heslo"));
  // The service refuses the old password. Accept then returns false and shows one error, so the
  // dialog stays open with its fields.
  sent_.status = 401;
  EXPECT_FALSE(form.Accept());
  EXPECT_EQ(form.LastStatus(), 401);
  ASSERT_EQ(errors_.shown.size(), 1u);

  // The password entry travels in the uploads, apart from the user's row, and can be read here
  // because the saver records refused sends too.
  const json::object entry = json::parse(sent_.uploads).as_array().at(0).as_object();
  EXPECT_EQ(entry.at("typ"), "user");
  EXPECT_EQ(entry.at("cmd"), "r");
  EXPECT_EQ(entry.at("lic"), "demo");
  EXPECT_EQ(entry.at("comp"), 2000002);
  // The old password goes in two digests, the MD5 of its CP1250 bytes and the PBKDF2 form, both
  // made from the text without the typed spaces. The new one is checked in its PBKDF2 form.
  EXPECT_EQ(std::string(entry.at("uf").as_array().at(0).as_string()), PasswordMD5Cp1250("jana123")) << "the trimmed text, as the login sends it";
  EXPECT_EQ(std::string(entry.at("uf").as_array().at(1).as_string()), PasswordPBKDF2("jana123"));
  EXPECT_EQ(std::string(entry.at("nf").as_array().at(0).as_string()), PasswordPBKDF2("nové heslo"));
  EXPECT_EQ(sent_.uploads.find("jana123"), std::string::npos) << "never the password itself";

  // The same form is accepted on the second try without typing anything again.
  sent_.status = 200;
  EXPECT_TRUE(form.Accept());
}

TEST(PasswordDigests, Cp1250FormOfTheMd5) {
  // "ž" is 0x9E in CP1250: the digest differs from the UTF-8 one; ASCII is the same.
  EXPECT_EQ(PasswordMD5Cp1250("heslo"), PasswordMD5("heslo"));
  // These are the four CP1250 bytes of the word: 9E, l, u and 9D. In UTF-8 the two accented
  // letters take two bytes each, which would give another digest.
  EXPECT_EQ(PasswordMD5Cp1250("žluť"), PasswordMD5("\x9E" "lu\x9D"));
  EXPECT_EQ(PasswordMD5Cp1250("日"), PasswordMD5("?")) << "a character the code page lacks";
}

}  // namespace

namespace {

TEST(UserEditorScreens, NewAndOwnRecordInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    TSeedTables seed(language);
    seed.PutSeedFile(ldTableInfo, "tableinfo.json");
    TAllData& t = seed.Tables();
    t.AddTable(ldUser);
    t.AddTable(ldCompany);
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    t.GetObject(ldUser)->MergeRows(kUserRows, stamp, actions, TMergeMode::Insert);
    t.State().CustomerCode = "demo";
    t.State().User.Active = true;
    t.State().User.Id = 2000001;
    t.State().User.UserRights = TUserRights::FromNumber(255);
    {
      // This form is closed by its block before the rights are lowered for the second picture, so
      // the two never share a login state.
      TEditUserForm form(nullptr, -1);
      form.Panel()->show();
      ShootAndCheck(form.Panel(), QString::fromStdString("user_editor_new_" + language + ".png"));
    }
    t.State().User.UserRights = TUserRights::FromNumber(7);
    TEditUserForm own(nullptr, 2000002);
    own.Panel()->show();
    ShootAndCheck(own.Panel(), QString::fromStdString("user_editor_own_" + language + ".png"));
  }
}

}  // namespace

namespace {

// Counts up from 1 and takes the first number not in use, so a gap is filled: with only "A (2)"
// taken the answer is "A (1)". The bare "A" is not proposed even when nothing is taken.
TEST(CopyRecordName, FirstFreeNumberFromOne) {
  struct Case {
    std::vector<std::string> taken;
    const char* proposal;
  };
  const Case cases[] = {
      {{}, "A (1)"},
      {{"A (1)", "A (2)"}, "A (3)"},
      {{"A (2)"}, "A (1)"},
  };
  for (const Case& c : cases) {
    const auto taken = [&c](const std::string& name) {
      return std::find(c.taken.begin(), c.taken.end(), name) != c.taken.end();
    };
    EXPECT_EQ(ProposeUniqueName("A", taken), c.proposal);
  }
}

TEST_F(EditUserForm, ACopyIsNamedByTheFieldItsScreenGives) {
  TAllData& t = seed_->Tables();
  // No later line reads this object, but it has to live through the loop: the expected fields come
  // from the rules of the screens it is built from.
  const TScreenRules screens(RecordEditors());
  const struct {
    LoadData kind;
    const char* field;
  } cases[] = {{ldProducer, "vyrobce"}, {ldMSDS, "nazev_prod"}, {ldAddon, "description"},
               {ldDocTemplate, "description"}, {ldAccident, "v1"}, {ldMSDSTemplateData, "name"},
               {ldAddonCategory, "atyp"}, {ldTranslator, "n"}, {ldView, "n"},
               // No rule: "t" when the table has it, else its first column.
               {ldAouPerson, "person"}};
  for (const auto& c : cases) {
    if (!t.GetObject(c.kind)) t.AddTable(c.kind);
    TBasicData* table = t.GetObject(c.kind);
    ASSERT_NE(table, nullptr) << c.kind;
    // This kind has no rule and its columns have no "t", so the choice falls to the first column,
    // "person".
    if (c.kind == ldAouPerson) table->SetColumnsInfo({TestColumn("person", "Osoba"), TestColumn("tel", "Telefon")});
    EXPECT_EQ(CopyNameField(*table), c.field) << c.kind;
  }
}

TEST_F(EditUserForm, CopyOfAPersonTakesAFreeExactName) {
  TAllData& t = seed_->Tables();
  t.AddTable(ldAouPerson);
  TBasicData* people = t.GetObject(ldAouPerson);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // The raw strings carry the delimiter j because the names contain a closing bracket followed by
  // a quote, as in "Petr (1)", which would end a plain raw string early.
  people->MergeRows(R"j([{"id":2000001,"lang":"A","data":{"person":"Petr","tel":"1"}},)j"
                    R"j({"id":2000002,"lang":"A","data":{"person":"Petr (1)","tel":"2"}},)j"
                    R"j({"id":2000003,"lang":"A","data":{"person":"Petr (2)","tel":"3"}}])j",
                    stamp, actions, TMergeMode::Insert);
  people->SetColumnsInfo({TestColumn("person", "Osoba"), TestColumn("tel", "Telefon")});
  TCopyItemForm form(nullptr, *people, 2000001);
  ASSERT_TRUE(form.RowExists());
  EXPECT_EQ(form.NameField(), "person");
  EXPECT_FALSE(form.OffersFiles());
  // The source is "Petr" and numbers 1 and 2 are taken, so the proposal is 3.
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Petr (3)"));
  struct Case {
    const char* typed;
    bool accepted;
  };
  // The name is trimmed before it is compared, so " Petr (1) " is refused as a duplicate. The
  // comparison respects case, which lets "petr (1)" through, and an empty name is refused.
  for (const Case& c : {Case{"Petr", false}, Case{" Petr (1) ", false}, Case{"", false}, Case{"petr (1)", true}}) {
    form.NameEdit()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(form.CheckName(), c.accepted) << c.typed;
  }
  EXPECT_FALSE(TCopyItemForm(nullptr, *people, 2000099).RowExists());

  // Replaces the name left over from the loop; the save below must carry this text and not the one
  // first proposed.
  form.NameEdit()->setText(QStringLiteral("Petr nový"));
  ASSERT_TRUE(form.CopyRecord(false));
  const json::object data = SavedData();
  EXPECT_EQ(data.at("person"), "Petr nový");
  EXPECT_EQ(data.at("tel"), "1") << "the other fields are the source's";
  const json::value body = json::parse(sent_.body);
  const json::object& row = (body.is_array() ? body.as_array().at(0) : body).as_object();
  // An id of zero or less marks a row that has no number yet, so the save cannot overwrite the
  // source, 2000001.
  EXPECT_LE(row.at("id").to_number<std::int64_t>(), 0) << "the copy is a new record";
  EXPECT_EQ(row.at("s"), "demo");
}

}  // namespace
