// The company editor: fields by mode, the checks of Ok, the register lookup,
// the picture uploads with their transparency check and what the save sends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <boost/json.hpp>

#include "client/service_result.h"
#include "foundation/log_masking.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "shell/setup/company_form.h"
#include "shell/setup/gps_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/update_record.h"
#include "ui/controls/edit_btn.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Stands in for the saver that would talk to the service. It keeps nothing of the request itself:
// everything goes into a Sent owned by the fixture, so a test can read it after the form has
// dropped its saver.
class CompanySaver final : public IRecordSaver {
 public:
  // The first three members are written by the saver and read by the tests. The other two work the
  // other way: a test sets them before saving to choose how the service behaves.
  struct Sent {
    int sends = 0;
    std::string body, uploads;
    bool reachable = true;
    int status = 200;  // the service's answer
  };
  // Only a reference is kept, so the Sent must outlive every saver made with it.
  explicit CompanySaver(Sent& sent) : sent_(sent) {}
  bool Reachable(bool) override { return sent_.reachable; }
  // The call is counted and its texts are kept even when the status makes it fail. A later send
  // overwrites the texts, so they belong to the last one.
  bool Send(const std::string&, const std::string& body, const std::string& uploads, bool) override {
    ++sent_.sends;
    sent_.body = body;
    sent_.uploads = uploads;
    return sent_.status == 200;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override { return "[]"; }
  std::string LastError() const override { return {}; }
  // Without a connection the answer is 503, whatever status the test has set.
  int HttpStatus() const override { return sent_.reachable ? sent_.status : 503; }
  void SetHttpStatus(int) override {}
  TServiceResult State() const override { return sent_.status == 200 ? TServiceResult::Ok : TServiceResult::Error; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Sent& sent_;
  TWindowHandle window_;
};

// The first company has an empty branch "p" and none of the register's own fields, so register
// mode has to propose values from the plain ones. The second, "Sklad Jih" in Brno, is what the
// duplicate check runs into.
constexpr const char* kCompanyRows =
    R"([{"id":2000001,"lang":"A","data":{"n":"Demo Chemie s.r.o.","p":"","ic":"12345678","dic":"CZ12345678",)"
    R"("street":"Průmyslová 12","city":"Pardubice","psc":"53002","tel":"","mail":"","gps":"","o1":"","o2":"",)"
    R"("doc":"","doctel":"","flag":0,"lic":0}},)"
    R"({"id":2000002,"lang":"A","data":{"n":"Sklad Jih","p":"Brno","ic":"","dic":"","street":"","city":"",)"
    R"("psc":"","tel":"","mail":"","gps":"","o1":"","o2":"","doc":"","doctel":"","flag":1,"lic":0}}])";

// Rows of other windows' files the window tests' loader does not read.
std::string CompanyBorrowedRows(const std::string& language) {
  // Every language other than "EN" gets the Czech texts.
  const bool en = language == "EN";
  return std::string(R"([{"id":46101,"data":{"n":"btn_company","t":")") + (en ? "Company" : "Společnost") +
         R"(","typ":"2"}},{"id":60004,"data":{"n":"gb_other","t":")" + (en ? "Other" : "Ostatní") +
         R"(","typ":"2"}}])";
}

// Fills what the editor reads before it is built: the table descriptions, the two companies, the
// customer code and an active user. The customer code matters later, since it is what a save
// writes as "lic".
void PutCompanyTables(TSeedTables& seed) {
  seed.PutSeedFile(ldTableInfo, "tableinfo.json");
  TAllData& t = seed.Tables();
  t.AddTable(ldCompany);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  t.GetObject(ldCompany)->MergeRows(kCompanyRows, stamp, actions, TMergeMode::Insert);
  t.State().CustomerCode = "demo";
  t.State().User.Active = true;
  // 255 sets all eight low bits of the rights number.
  t.State().User.UserRights = TUserRights::FromNumber(255);
}

class CompanyForm : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    PutCompanyTables(*seed_);
    // Every saver the form asks for writes into the same sent_, so a test finds the request there
    // without access to the saver.
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<CompanySaver>(sent_); });
    // The former presenter is remembered before it is replaced, because TearDown has to put it
    // back.
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
    services_.upload = [this](const std::string& path, std::uint8_t kind, const TWindowHandle& window) {
      uploads_.push_back({path, kind});
      window_ = window;
      return true;
    };
  }
  void TearDown() override {
    // Both hooks outlive the fixture, while the presenter and the factory's captured pointer
    // belong to it. They are taken out here, before those members are destroyed.
    SetErrorPresenter(previous_);
    SetRecordSaverFactory({});
  }
  // Writes a picture of 8 by 8 pixels into the fixture's temporary folder. Format ARGB32 gives a
  // fully transparent one; every other format is filled with white.
  QString Png(const char* name, QImage::Format format) {
    QImage image(8, 8, format);
    image.fill(format == QImage::Format_ARGB32 ? QColor(0, 0, 0, 0) : QColor(Qt::white));
    const QString path = dir_.filePath(QLatin1String(name));
    image.save(path, "PNG");
    return path;
  }
  // The upload thread's last message for the form.
  void Finish(std::uint8_t kind, TServiceResult state, const std::string& storedName) {
    // State, kind and stored name travel as the JSON text of one window message. ChooseUpload must
    // have succeeded before, because that call is what sets window_.
    TThreadProgressInfo info;
    info.State = static_cast<std::uint8_t>(state);
    info.Event = kind;
    info.Caption = storedName;
    ASSERT_TRUE(SendWindowMessage(window_, {WM_UPLOAD_PROGRESS, 0, 0, ProgressInfoToJson(info)}));
  }
  // Takes the saved record out of the sent body, whether the row and its data come as plain
  // objects or as the first entry of an array. It returns a copy, since the parsed body ends with
  // this function.
  json::object SavedData() const {
    const json::value body = json::parse(sent_.body);
    const json::value& row = body.is_array() ? body.as_array().at(0) : body;
    const json::value& data = row.at("data");
    return (data.is_array() ? data.as_array().at(0) : data).as_object();
  }

  std::unique_ptr<TSeedTables> seed_;
  CompanySaver::Sent sent_;
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
  TFakeWindowServices services_;
  // One entry for each upload the form really started; a picture refused beforehand leaves no
  // trace here.
  std::vector<std::pair<std::string, std::uint8_t>> uploads_;
  TWindowHandle window_;
  QTemporaryDir dir_;
};

// Opens the same company in both modes and compares what is hidden. Neither form is shown, so the
// test asks isHidden, which is true only for what was hidden explicitly; isVisible would be false
// for everything.
TEST_F(CompanyForm, ModesShowTheirGroupsAndTheRegisterProposesTheCompanysOwnIdentity) {
  TCompanyForm normal(nullptr, TCompanyFormMode::Normal, 2000001);
  ASSERT_TRUE(normal.Ready());
  EXPECT_FALSE(normal.Group("gb_bk")->isHidden());
  EXPECT_TRUE(normal.Group("gb_contact")->isHidden());
  EXPECT_TRUE(normal.EditOf("chcu")->isHidden());
  EXPECT_TRUE(normal.EditOf("telpoh")->isHidden()) << "no such field in the company's record";
  EXPECT_EQ(normal.EditOf("city")->text(), QStringLiteral("Pardubice"));
  // Filling the fields from the record must not count as an edit.
  EXPECT_FALSE(normal.Changed());

  TCompanyForm ches(nullptr, TCompanyFormMode::Register, 2000001);
  ASSERT_TRUE(ches.Ready());
  EXPECT_TRUE(ches.Group("gb_bk")->isHidden());
  EXPECT_TRUE(ches.Group("gb_other")->isHidden());
  EXPECT_FALSE(ches.Group("gb_contact")->isHidden());
  EXPECT_TRUE(ches.EditOf("gps")->isHidden());
  EXPECT_TRUE(ches.EditOf("p")->isHidden());
  // The record has no register name of its own, so the field starts with the company's name.
  EXPECT_EQ(ches.EditOf("n")->text(), QStringLiteral("Demo Chemie s.r.o.")) << "proposed from the company";
  EXPECT_EQ(ches.EditOf("chcp")->Edit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ches.EditOf("chcp")->Edit()->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_FALSE(ches.EditOf("chcp")->ButtonVisible()) << "no unmasking, so no copying";
}

// Each case opens a new form, types its texts and calls Validate, which returns the field that
// failed or null. The id -1 stands for a new company.
TEST_F(CompanyForm, OkChecksByMode) {
  struct Case {
    const char* what;
    TCompanyFormMode mode;
    std::int64_t id;
    std::vector<std::pair<const char*, const char*>> typed;
    const char* failingField;  // nullptr: all pass
  };
  // The duplicate check compares name and branch together: "Sklad Jih" with "Brno" is already in
  // the table, with "Olomouc" it is not. The phone and e-mail may be empty in normal mode, but a
  // text that is there has to be complete.
  const std::vector<Case> cases = {
      {"a new company without a name", TCompanyFormMode::Normal, -1, {}, "n"},
      {"a second company of the same name and branch", TCompanyFormMode::Normal, -1, {{"n", "Sklad Jih"}, {"p", "Brno"}}, "n"},
      {"same name, another branch", TCompanyFormMode::Normal, -1, {{"n", "Sklad Jih"}, {"p", "Olomouc"}}, nullptr},
      {"empty phone and e-mail pass", TCompanyFormMode::Normal, 2000001, {{"tel", ""}, {"mail", ""}}, nullptr},
      {"a wrong e-mail", TCompanyFormMode::Normal, 2000001, {{"mail", "info@"}}, "mail"},
      {"a half typed position", TCompanyFormMode::Normal, 2000001, {{"gps", "50°30'"}}, "gps"},
      {"register: empty register data refused", TCompanyFormMode::Register, 2000001, {}, "chst"},
      {"register: an empty e-mail refused", TCompanyFormMode::Register, 2000001,
       {{"chst", "CZ"}, {"chfax", "+420466000001"}, {"chtel", "+420466000000"}, {"chmail", "reg@demo.example"},
        {"chcname", "Jana"}, {"chcsur", "Nováková"}, {"chctel", "+420466000002"}, {"chcmail", "x"}},
       "chcmail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the count below belongs to this case alone.
    errors_.shown.clear();
    TCompanyForm form(nullptr, c.mode, c.id);
    ASSERT_TRUE(form.Ready());
    for (const auto& [field, text] : c.typed) form.EditOf(field)->setText(QString::fromUtf8(text));
    QWidget* failed = form.Validate();
    if (c.failingField) {
      EXPECT_EQ(failed, form.EditOf(c.failingField));
      // One message only, even where several fields are empty, as in the register case with
      // nothing typed: the check stops at the first field that fails.
      EXPECT_EQ(errors_.shown.size(), 1u);
    } else {
      // The list can be empty here, and front() on an empty vector is undefined, so the text is
      // picked with a condition.
      EXPECT_EQ(failed, nullptr) << (errors_.shown.empty() ? std::string() : errors_.shown.front());
    }
  }
}

TEST_F(CompanyForm, RegisterLookupFillsTheIdentityOnlyOnAnOkAnswer) {
  TCompanyForm form(nullptr, TCompanyFormMode::Normal, -1);
  ASSERT_TRUE(form.Ready());
  // Only one number is known to this register; every other gets a readable answer whose status is
  // not Ok.
  services_.lookupCompany = [](const std::string& number) -> std::optional<std::string> {
    if (number == "27074358")
      return R"({"Status":"Ok","ico":"27074358","dic":"CZ27074358","company":"Laboratoře Morava a.s.",)"
             R"("street":"Vídeňská 96","city":"Brno","psc":"63900"})";
    return R"({"Status":"NotFound","ico":"1"})";
  };
  // The refused answer carries an "ico" as well, yet the name stays empty and one message appears.
  form.EditOf("ic")->setText(QStringLiteral("1"));
  EXPECT_FALSE(form.LookupRegistry(form.EditOf("ic")));
  EXPECT_EQ(form.EditOf("n")->text(), QString());
  EXPECT_EQ(errors_.shown.size(), 1u);
  form.EditOf("ic")->setText(QStringLiteral("27074358"));
  EXPECT_TRUE(form.LookupRegistry(form.EditOf("ic")));
  // The register's "company" goes into the field "n", while "psc" keeps its name.
  EXPECT_EQ(form.EditOf("n")->text(), QStringLiteral("Laboratoře Morava a.s."));
  EXPECT_EQ(form.EditOf("psc")->text(), QStringLiteral("63900"));
  // The third lookup finds no service behind it. It adds the second message, the successful one
  // having added none, and the values filled in before must stay.
  services_.lookupCompany = nullptr;  // no service
  EXPECT_FALSE(form.LookupRegistry(form.EditOf("ic")));
  EXPECT_EQ(errors_.shown.size(), 2u);
  EXPECT_EQ(form.EditOf("n")->text(), QStringLiteral("Laboratoře Morava a.s."));
}

TEST_F(CompanyForm, OnlyATransparentPictureGoesUpAndTravelsWithTheSave) {
  TCompanyForm form(nullptr, TCompanyFormMode::Normal, 2000001);
  ASSERT_TRUE(form.Ready());
  // RGB32 has no alpha channel, so the picture is refused before the upload is called: one
  // message, and the form still unchanged.
  EXPECT_FALSE(form.ChooseUpload(kCompanyLogoUpload, Png("flat.png", QImage::Format_RGB32)));
  EXPECT_TRUE(uploads_.empty()) << "a picture without transparency is not uploaded";
  EXPECT_EQ(errors_.shown.size(), 1u);
  EXPECT_FALSE(form.Changed());

  ASSERT_TRUE(form.ChooseUpload(kCompanyLogoUpload, Png("logo.png", QImage::Format_ARGB32)));
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(uploads_[0].second, kCompanyLogoUpload);
  // The first upload has been started but not finished, so a second logo is turned away although
  // the picture itself would pass.
  EXPECT_FALSE(form.ChooseUpload(kCompanyLogoUpload, Png("logo2.png", QImage::Format_ARGB32)))
      << "one upload of a kind at a time";
  // The finished upload alone makes the form changed; no field has been edited so far.
  Finish(kCompanyLogoUpload, TServiceResult::Ok, "up_2000001.png");
  EXPECT_TRUE(form.Changed());
  // An empty position is accepted and saved as an empty text, unlike a half typed one.
  form.EditOf("gps")->setText(QString());
  ASSERT_TRUE(form.Accept());
  ASSERT_EQ(sent_.sends, 1);
  // Three pictures were offered, but only the one that was uploaded travels. Its entry names the
  // kind, the stored file name from the upload's last message, the company and the customer code.
  const json::array files = json::parse(sent_.uploads).as_array();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].at("typ"), "logo");
  EXPECT_EQ(files[0].at("uf"), "up_2000001.png");
  EXPECT_EQ(files[0].at("comp"), 2000001);
  EXPECT_EQ(files[0].at("lic"), "demo");
  const json::object saved = SavedData();
  EXPECT_EQ(saved.at("gps"), "");
  // The stored row has 0 in "lic"; the save replaces it with the customer code of the program's
  // state.
  EXPECT_EQ(saved.at("lic"), "demo") << "the customer code as the settings hold it";
}

// An upload the service refused or that failed is shown, naming the file; the form stays unchanged.
TEST_F(CompanyForm, AFailedUploadSaysWhyAndChangesNothing) {
  for (const TServiceResult state : {TServiceResult::Conflict, TServiceResult::Error}) {
    SCOPED_TRACE(ServiceResultWord(state));
    errors_.shown.clear();
    // A new form for each state. Its upload overwrites window_, so Finish reaches this form and
    // not the one of the round before.
    TCompanyForm form(nullptr, TCompanyFormMode::Normal, 2000001);
    ASSERT_TRUE(form.Ready());
    ASSERT_TRUE(form.ChooseUpload(kCompanyLogoUpload, Png("logo.png", QImage::Format_ARGB32)));
    Finish(kCompanyLogoUpload, state, "up_2000001.png");
    EXPECT_FALSE(form.Changed());
    ASSERT_EQ(errors_.shown.size(), 1u);
    // The message has to contain the name that came with the failed upload.
    EXPECT_NE(errors_.shown.back().find("up_2000001.png"), std::string::npos) << errors_.shown.back();
  }
}

// A save that fails says why and keeps the dialog: no service, or no right.
TEST_F(CompanyForm, AFailedSaveSaysWhyAndKeepsTheDialog) {
  // In the first case the status stays 200 and only the connection is missing, so the saver
  // reports 503. In the second the service is reached and answers 403.
  const struct {
    bool reachable;
    int status;
    const char* says;
  } cases[] = {{false, 200, "Err_no_connection"}, {true, 403, "Err_user_rights"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // Set before Accept: the saver holds a reference to sent_ and reads both values at the time of
    // the save.
    sent_.reachable = c.reachable;
    sent_.status = c.status;
    errors_.shown.clear();
    TCompanyForm form(nullptr, TCompanyFormMode::Normal, 2000001);
    ASSERT_TRUE(form.Ready());
    form.EditOf("tel")->setText(QStringLiteral("+420466000000"));
    // False means the dialog stays open, and exactly one message gives the reason.
    EXPECT_FALSE(form.Accept());
    ASSERT_EQ(errors_.shown.size(), 1u);
    EXPECT_NE(errors_.shown.back().find(c.says), std::string::npos) << errors_.shown.back();
  }
}

TEST_F(CompanyForm, RegisterSaveWritesOnlyTheRegisterFields) {
  TCompanyForm form(nullptr, TCompanyFormMode::Register, 2000001);
  ASSERT_TRUE(form.Ready());
  // The field "n" is filled too, although in this mode it stands for the register's name and not
  // the company's.
  const std::pair<const char*, const char*> typed[] = {
      {"n", "Demo Chemie (registr)"}, {"chst", "CZ"}, {"chfax", "+420466000001"}, {"chtel", "+420466000000"},
      {"chmail", "reg@demo.example"}, {"chcname", "Jana"}, {"chcsur", "Nováková"}, {"chctel", "+420466000002"},
      {"chcmail", "jana@demo.example"}, {"chcu", "demo-reg"}, {"chcp", "tajne heslo"}};
  for (const auto& [field, text] : typed) form.EditOf(field)->setText(QString::fromUtf8(text));
  ASSERT_EQ(form.Validate(), nullptr) << (errors_.shown.empty() ? std::string() : errors_.shown.front());
  ASSERT_TRUE(form.Accept());
  const json::object saved = SavedData();
  // The typed name is saved as "chn". The company's "n" keeps its old value in the same record, so
  // the register data cannot overwrite the company's identity.
  EXPECT_EQ(saved.at("chn"), "Demo Chemie (registr)");
  EXPECT_EQ(saved.at("n"), "Demo Chemie s.r.o.") << "the company's own name stays";
  // Nobody typed this number: it was proposed from the company's own "ic" and saved under the
  // register's key.
  EXPECT_EQ(saved.at("chic"), "12345678");
  // The password has to be in the sent body, otherwise the masking check below would pass without
  // proving anything.
  EXPECT_EQ(saved.at("chcp"), "tajne heslo");
  // Logged bodies never show the register password.
  EXPECT_EQ(MaskSecretsForLog(sent_.body).find("tajne heslo"), std::string::npos);
}

TEST_F(CompanyForm, MapButtonNeedsCityAndStreet) {
  TCompanyForm form(nullptr, TCompanyFormMode::Normal, 2000001);
  ASSERT_TRUE(form.Ready());
  QWidget* map = form.Panel()->findChild<QWidget*>(QStringLiteral("btn_gps"));
  ASSERT_NE(map, nullptr);
  // Asked relative to the panel, since the panel itself is not shown in this test.
  EXPECT_TRUE(map->isVisibleTo(form.Panel()));
  EXPECT_GT(map->sizeHint().width(), 0);
  // One field is emptied at a time and filled again at the end of the round, so the second round
  // fails because of the street alone. Any text that is not empty serves for the refill.
  for (const char* emptied : {"city", "street"}) {
    SCOPED_TRACE(emptied);
    errors_.shown.clear();
    form.EditOf(emptied)->setText(QString());
    EXPECT_FALSE(form.PickPosition()) << "no picker without an address";
    EXPECT_EQ(errors_.shown.size(), 1u);
    form.EditOf(emptied)->setText(QStringLiteral("Pardubice"));
  }
}

TEST_F(CompanyForm, PickerTakesOnlyAFoundPositionAndTheMarkersMoves) {
  struct Case {
    const char* what;
    std::string answer;
    const char* position;  // edt_gps afterwards
    const char* address;   // edt_address afterwards
  };
  // The address is put together as postal code, city, comma and street, although the picker takes
  // the street before the city.
  const std::string typed = "53002 Pardubice, Průmyslová 12";
  // Half a degree is 30 minutes, so 50.5 reads 50°30' N. The sign turns into a letter: -14.25
  // reads 14°15' W. An answer without an address leaves the typed one, and one without usable
  // coordinates leaves the position empty.
  const Case cases[] = {
      {"found, numbers", R"({"Status":"Ok","Latitude":50.5,"Longitude":-14.25,"address":"Nalezeno","HTML":""})",
       "50°30'00.000\"N, 14°15'00.000\"W", "Nalezeno"},
      {"found, texts with a decimal comma", R"({"Status":"Ok","Latitude":"50,5","Longitude":"14,25","HTML":" "})",
       "50°30'00.000\"N, 14°15'00.000\"E", typed.c_str()},
      {"not found", R"({"Status":"NotFound","address":"x"})", "", typed.c_str()},
      {"found without coordinates", R"({"Status":"Ok","Latitude":"north"})", "", typed.c_str()},
      {"no record", "<html>502</html>", "", typed.c_str()},
      {"failed request", "", "", typed.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGPSForm picker(nullptr, QStringLiteral("Město, Ulice"), "53002", "Průmyslová 12", "Pardubice");
    EXPECT_EQ(picker.AddressEdit()->text().toStdString(), typed);
    std::vector<std::string> asked;
    // The search goes to this function instead of a service, and the addresses asked for are kept.
    picker.SetGeocoder([&](const std::string& address) {
      asked.push_back(address);
      return c.answer;
    });
    picker.Search();
    // One search sends exactly one request, with the address as it stands in the field.
    EXPECT_EQ(asked, std::vector<std::string>{typed});
    EXPECT_EQ(picker.PositionText().toStdString(), c.position);
    EXPECT_EQ(picker.AddressEdit()->text().toStdString(), c.address);
    // The first answer has an empty page and the second a single blank; both count as no page.
    EXPECT_EQ(picker.Web(), nullptr) << "no page without its HTML";
  }
  TGPSForm picker(nullptr, QStringLiteral("Město, Ulice"), "", "", "");
  int asked = 0;
  // The comma counts the call first and then returns an empty answer.
  picker.SetGeocoder([&](const std::string&) { return ++asked, std::string(); });
  // Two blanks count as an empty address, so the geocoder is not called.
  picker.AddressEdit()->setText(QStringLiteral("  "));
  picker.Search();
  EXPECT_EQ(asked, 0) << "an empty address sends nothing";
  // The map's texts are "longitude,latitude": only the marker's click sets the position.
  picker.PointerMoved(QStringLiteral("14.25,50.5"));
  EXPECT_TRUE(picker.PositionText().isEmpty());
  // The map gives the longitude first, while the position text starts with the latitude:
  // "14.25,50.5" becomes 50°30' N, 14°15' E.
  picker.MarkerMoved(QStringLiteral("14.25,50.5"));
  EXPECT_EQ(picker.PositionText().toStdString(), "50°30'00.000\"N, 14°15'00.000\"E");
  // A text that cannot be read as a position leaves the last one in place.
  picker.MarkerMoved(QStringLiteral("nowhere"));
  EXPECT_EQ(picker.PositionText().toStdString(), "50°30'00.000\"N, 14°15'00.000\"E");
}

// Draws both modes with each language's own texts. It does without the fixture, because that is
// tied to Czech and the borrowed captions have to be handed over when the seed is built.
TEST(CompanyEditorScreens, BothModesInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    TSeedTables seed(language, CompanyBorrowedRows(language));
    PutCompanyTables(seed);
    TCompanyForm form(nullptr, TCompanyFormMode::Normal, 2000001);
    // The panel has to be shown before it is drawn, since the other tests work on forms that are
    // not shown.
    form.Panel()->show();
    ShootAndCheck(form.Panel(), QString::fromStdString("company_editor_" + language + ".png"));
    // The list of texts in the wrong language has to be empty; comparing it with an empty list
    // prints the offending ones when the check fails.
    EXPECT_EQ(LanguageFaults(form.Panel(), language), std::vector<std::string>());
    TCompanyForm ches(nullptr, TCompanyFormMode::Register, 2000001);
    ches.Panel()->show();
    ShootAndCheck(ches.Panel(), QString::fromStdString("company_editor_register_" + language + ".png"));
  }
}

}  // namespace
