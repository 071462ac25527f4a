// ETolvaException: message building over the translation rows, logging and
// showing through a presenter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/error_presenter.h"
#include "foundation/tolva_exception.h"
#include "foundation/translation_source.h"

namespace fs = std::filesystem;

namespace {

// Builds error messages from a code, a list of texts and translation rows keyed "e" plus the code,
// then logs them and shows them through a presenter. The two fakes stand at either end: one
// supplies rows and counts refreshes, the other records what was shown. Message and detail are
// fixed when the exception is created, so a source may be unregistered afterwards. Showing depends
// on earlier steps: a report is offered if the error was logged first, and the dialog is used if
// the translation table exists.
class FakeTranslations : public ITranslationSource {
 public:
  bool exists = true;
  // The transparent comparison lets find take a string_view without building a std::string for
  // each lookup.
  std::map<std::string, std::string, std::less<>> rows;
  int refreshes = 0;
  bool TranslationTableExists() const override { return exists; }
  std::string TranslationText(std::string_view key) const override {
    auto it = rows.find(key);
    // An empty string stands for a missing row; the message then falls back to the texts or the
    // code's name.
    return it == rows.end() ? std::string() : it->second;
  }
  void RefreshDefinitions() override { ++refreshes; }
};

// Keeps the order of calls and the latest box, and gives back a preset answer as if the user had
// chosen it.
class FakePresenter : public IErrorPresenter {
 public:
  int answer = 0;
  std::vector<std::string> calls;
  TErrorBox last;
  int ShowTextMessage(const TErrorBox& box) override {
    calls.push_back("dialog");
    last = box;
    return answer;
  }
  void ShowSystemBox(const TErrorBox& box) override {
    calls.push_back("system");
    last = box;
  }
  void SendErrorReport(const ETolvaException&) override { calls.push_back("report"); }
};

// A file that cannot be opened reads as an empty string, so a missing log fails the searches in it
// instead of throwing.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

// The numbering has gaps, such as 1, and ends at 77. Codes outside it, including -1 and HTTP
// statuses, give an empty name.
TEST(TolvaException, CodeNamesFollowTheNumbering) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{0, "Err_Unique_Value"}, {1, ""},  {6, "Err_data_parse"},
               {76, "Err_UnableDeleteAou"}, {77, "Err_LabelDoesNotFit"}, {78, ""}, {503, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(ErrorName(c.code), c.name) << c.code;
}

TEST(TolvaException, BuildMessageOverTheCodes) {
  FakeTranslations t;
  // The "ecaption" row is the detail used when a code has no better one of its own.
  t.rows = {{"ecaption", "Chyba programu"},
            {"e5", "Server neodpovídá"},
            {"e6", "Chybná data"},
            {"e9", "Lze otevřít nejvýše %d souborů"},
            {"e21", "Firma % nenalezena"},
            {"e22", "Neplatná hodnota"},
            {"e23", "Chybí šablona"},
            {"e25", "chybí logo"},
            {"e46", "Mail nebyl odeslán"},
            {"e49", "Více hodnot"},
            {"e50", "Nejvýše"},
            {"e54", "Chybí údaje ADR"},
            {"e61", "Soubor % již existuje"},
            {"e73", "Konfigurace"}};
  // The code decides how the row and the texts combine. For 21 the text replaces the % in the row;
  // for 25 the second text goes before the row; for 54 the joined texts are the message and the
  // row becomes the detail. For 9 the %d becomes 50.
  struct Case {
    int code;
    std::vector<std::string> texts;
    std::string message, detail;
    int boxKind;
  } cases[] = {
      {6, {}, "Chybná data", "Chyba programu", kBoxKindInfo},
      {6, {"a.json"}, "Chybná data", "a.json", kBoxKindInfo},
      {5, {"x"}, "Server neodpovídá", "Chyba programu", kBoxKindError},
      {9, {}, "Lze otevřít nejvýše 50 souborů", "Chyba programu", kBoxKindInfo},
      {21, {"12345678"}, "Firma 12345678 nenalezena", "ARES", kBoxKindInfo},
      {22, {"Pole", "abc"}, "Neplatná hodnota abc", "Pole", kBoxKindInfo},
      {23, {"report.xlsx"}, "Chybí šablona report.xlsx", "Chyba programu", kBoxKindInfo},
      {25, {"x", "Firma A"}, "Firma A chybí logo", "x", kBoxKindInfo},
      {46, {"smtp"}, "Mail nebyl odeslán", "E-mail", kBoxKindInfo},
      {49, {"CAS", "50-00-0"}, "Více hodnot CAS 50-00-0.", "Chyba programu", kBoxKindInfo},
      {50, {"3", "hodnoty", "Zkraťte seznam"}, "Nejvýše 3 hodnoty.", "Zkraťte seznam", kBoxKindInfo},
      {54, {"UN ", "1993", " chybí"}, "UN 1993 chybí", "Chybí údaje ADR", kBoxKindInfo},
      {61, {"a.pdf"}, "Soubor a.pdf již existuje", "Chyba programu", kBoxKindInfo},
      {73, {"tolva.ini"}, "Konfigurace", "tolva.ini", kBoxKindError},
      // No row: the texts (or the code's name) stand in for the message.
      {22, {"Pole", "abc"}, "Pole\r\nabc", "Pole", kBoxKindInfo},
      {17, {}, "Err_Empty", "Chyba programu", kBoxKindInfo},
      {10, {"Start"}, "Start", "Chyba programu", kBoxKindError},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto& c = cases[i];
    // The first 14 cases need their rows, and the later ones run without. Code 22 appears in both
    // groups, so its row may be erased only after the earlier case; a case added to the first
    // group must raise this number.
    if (i >= 14) t.rows.erase("e" + std::to_string(c.code));
    const auto e = ETolvaException::Create(c.texts, nullptr, &t, static_cast<TError>(c.code));
    EXPECT_EQ(std::string(e.what()), c.message) << c.code;
    EXPECT_EQ(e.Detail(), c.detail) << c.code;
    EXPECT_EQ(e.BoxKind(), c.boxKind) << c.code;
    auto named = c.texts;
    // Texts keeps the first text with the code's name in front, as in "Error: Err_data_parse
    // a.json", while the message stays free of it. An empty list stays empty.
    if (!named.empty()) named[0] = "Error: " + e.ErrorName() + " " + named[0];
    EXPECT_EQ(e.Texts(), named) << c.code;
    EXPECT_EQ(e.Level(), TLogLevel::Error);
  }
}

// Without the table the rows must not be read even if present: the message is the texts joined by
// line ends, or the code's name when there are none.
TEST(TolvaException, WithoutTranslationTable) {
  FakeTranslations t;
  t.exists = false;
  t.rows = {{"e6", "never read"}, {"ecaption", "never read"}};
  const auto e = ETolvaException::Create({"first", "second"}, nullptr, &t, TError::Err_data_parse);
  EXPECT_STREQ(e.what(), "first\r\nsecond");
  EXPECT_EQ(e.Detail(), "first");
  const auto config = ETolvaException::Create({}, nullptr, &t, TError::Err_write_configfile);
  // This code brings its own built-in detail, as no caption row can be read yet.
  EXPECT_EQ(config.Detail(), "Nelze uložit konfigurační soubor");
  EXPECT_EQ(config.BoxKind(), kBoxKindError);
  EXPECT_STREQ(config.what(), "Err_write_configfile");
  EXPECT_EQ(t.refreshes, 0);
  EXPECT_EQ(ETolvaException::Create({}, nullptr, &t, TError::Err_table_headers).Code(), 13);
  EXPECT_EQ(t.refreshes, 0);  // nothing to refresh before the translations exist
}

TEST(TolvaException, ThreadExceptionsAreNotTranslated) {
  FakeTranslations t;
  t.rows = {{"e6", "Chybná data"}};
  // Registered so that the thread form has a default source it could use; its message must still
  // be made of the given texts.
  SetDefaultTranslationSource(&t);
  const auto e = ETolvaException::CreateForThread({"THTTPStaticThread ", "LastError: x"},
                                                  TLogLevel::HTTP, 503);
  // The registry keeps a plain pointer to the local t, so it is cleared before t goes out of
  // scope.
  SetDefaultTranslationSource(nullptr);
  EXPECT_STREQ(e.what(), "THTTPStaticThread \r\nLastError: x");
  EXPECT_EQ(e.Detail(), "THTTPStaticThread ");
  EXPECT_EQ(e.Level(), TLogLevel::HTTP);
  EXPECT_EQ(e.ErrorName(), "");
  // No name for an HTTP status: the prefix stands with an empty name.
  EXPECT_EQ(e.Texts().front(), "Error:  THTTPStaticThread ");
  EXPECT_EQ(e.LogLines(), e.Texts());
  // With neither texts nor a name, the number itself becomes the message.
  EXPECT_STREQ(ETolvaException::CreateForThread({}, TLogLevel::SQL, 513).what(), "513");
}

TEST(TolvaException, ShortFormUsesTheDefaultRegistry) {
  // Relies on no default source being registered, which is why the tests that set one also clear
  // it.
  EXPECT_STREQ(ETolvaException(TError::Err_data_parse, {"raw"}).what(), "raw");
  FakeTranslations t;
  t.rows = {{"e6", "Chybná data"}};
  SetDefaultTranslationSource(&t);
  const ETolvaException e(TError::Err_data_parse, {"raw"});
  SetDefaultTranslationSource(nullptr);
  // Read after the source was cleared: the message was built in the constructor and is not looked
  // up again here.
  EXPECT_STREQ(e.what(), "Chybná data");
  EXPECT_EQ(e.Detail(), "raw");
  EXPECT_EQ(e.Texts().at(0), "Error: Err_data_parse raw");
}

TEST(TolvaException, EmptyLinesAndBlanksAreRemoved) {
  // Empty texts are dropped before joining, and blanks at both ends of the message are cut off.
  const ETolvaException e(TError::Err_invalid_value, {"  first", "", "", "second\t", ""});
  EXPECT_STREQ(e.what(), "first\r\nsecond");
  FakeTranslations t;
  // The same cleaning applies to a translated row, which may contain empty lines of its own.
  t.rows = {{"e22", "\r\nJedna\r\n\r\nDvě \r\n"}};
  EXPECT_STREQ(ETolvaException::Create({}, nullptr, &t, TError::Err_invalid_value).what(),
               "Jedna\r\nDvě");
}

TEST(TolvaException, Code13RefreshesTheDefinitions) {
  FakeTranslations t;
  // The result is dropped on purpose, since creating the exception is what triggers the refresh.
  ETolvaException::Create({}, nullptr, &t, TError::Err_table_headers);
  EXPECT_EQ(t.refreshes, 1);
  ETolvaException::Create({}, nullptr, &t, TError::Err_table_template);
  ETolvaException::CreateForThread({}, TLogLevel::HTTP, 13);
  // Still 1: the next code does not refresh, and neither does the thread form even with code 13.
  EXPECT_EQ(t.refreshes, 1);
}

// The class name is taken when the exception is created, so it outlives the owner, while Owner
// turns null once the object is deleted. Without an owner the exception's own class name is used.
TEST(TolvaException, OwnerNamesTheScopeAndMayGo) {
  auto owner = std::make_unique<QTimer>();
  const auto e = ETolvaException::Create({"x"}, owner.get(), nullptr, TError::Err_paste);
  EXPECT_EQ(e.Owner(), owner.get());
  EXPECT_EQ(e.OwnerName(), "QTimer");
  owner.reset();
  EXPECT_EQ(e.Owner(), nullptr);
  EXPECT_EQ(e.OwnerName(), "QTimer");
  EXPECT_EQ(ETolvaException(TError::Err_paste).OwnerName(), "ETolvaException");
}

class TolvaExceptionLogTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("tolva_exception_log_" + std::to_string(::getpid()));
    // Removes what an earlier run with the same process id may have left, so searches see this
    // test's lines alone.
    fs::remove_all(folder_);
    TLogOptions o;
    o.folder = folder_;
    ASSERT_TRUE(TTolvaLog::Start(o));
  }
  void TearDown() override {
    // The presenter was a local of the test body and is already destroyed here, so the pointer
    // must not reach the next test.
    SetErrorPresenter(nullptr);
    // Stopped before the folder is removed, so that the log no longer writes into it.
    TTolvaLog::Stop();
    fs::remove_all(folder_);
  }
  std::string Log() {
    // Lines still waiting to be written would otherwise be missing from the file.
    TTolvaLog::Flush();
    return ReadAll(TTolvaLog::CurrentFile());
  }
  fs::path folder_;
};

TEST_F(TolvaExceptionLogTest, LogErrorWritesTextsInAScope) {
  ETolvaException none(TError::Err_data_parse);
  EXPECT_EQ(none.Detail(), "");
  EXPECT_FALSE(none.LogExists());
  none.LogError();
  EXPECT_TRUE(none.Logged());
  EXPECT_TRUE(none.LogExists());
  // The third text is a request body with a password, to show that its value is masked in the log
  // while the user name stays.
  auto thread = ETolvaException::CreateForThread(
      {"THTTPStaticThread ", "Request:", R"({"user":"a","password":"tajne"})"}, TLogLevel::HTTP, 500);
  thread.LogError();
  const std::string log = Log();
  EXPECT_NE(log.find("error   ETolvaException  Error: Err_data_parse"), std::string::npos) << log;
  EXPECT_NE(log.find("enter   ETolvaException"), std::string::npos);
  EXPECT_NE(log.find("HTTP    ETolvaException Error:  THTTPStaticThread"), std::string::npos) << log;
  EXPECT_NE(log.find(R"({"user":"a","password":"***"})"), std::string::npos) << log;
  // The value must be absent from the whole log, not just masked in the one line found above.
  EXPECT_EQ(log.find("tajne"), std::string::npos);
}

TEST_F(TolvaExceptionLogTest, LoggingOffLeavesItUnlogged) {
  // With the log stopped, LogError must not mark the exception as logged, or ShowError would later
  // offer a report with no log behind it.
  TTolvaLog::Stop();
  ETolvaException e(TError::Err_data_parse, {"x"});
  e.LogError();
  EXPECT_FALSE(e.Logged());
  EXPECT_FALSE(e.LogExists());
}

TEST_F(TolvaExceptionLogTest, ShowErrorGoesThroughThePresenter) {
  FakeTranslations t;
  t.rows = {{"e4", "Soubor je otevřen"}, {"elog", "Odeslat hlášení"}};
  FakePresenter p;
  SetErrorPresenter(&p);

  // Logged first: the dialog offers the report; ticking it sends one.
  auto e = ETolvaException::Create({"a.xlsx"}, nullptr, &t, TError::Err_File_used);
  // Logging has to come before showing here: the offer text from the "elog" row appears in the box
  // only for a logged error.
  e.LogError();
  p.answer = kDialogAnswerReport;
  e.ShowError();
  // The report follows the dialog, because it depends on the answer the dialog returns.
  EXPECT_EQ(p.calls, (std::vector<std::string>{"dialog", "report"}));
  EXPECT_EQ(p.last.message, "Soubor je otevřen");
  EXPECT_EQ(p.last.detail, "a.xlsx");
  EXPECT_EQ(p.last.reportOffer, "Odeslat hlášení");

  // A refusal is no fault: logged, it offers no report and shows no request.
  p.calls.clear();
  t.rows["e33"] = "K této akci nemáte oprávnění.";
  auto refused = ETolvaException::Create({"Update HttpError:403 refused", "table: eccs"}, nullptr, &t,
                                         TError::Err_user_rights);
  // Logged on purpose, so that the empty offer below comes from the error code and not from a
  // missing log entry.
  refused.LogError();
  refused.ShowError();
  EXPECT_EQ(p.last.message, "K této akci nemáte oprávnění.");
  EXPECT_EQ(p.last.reportOffer, "");
  EXPECT_EQ(p.last.detail.find("403"), std::string::npos) << p.last.detail;

  // Not logged: no offer; an ordinary answer sends nothing.
  p.calls.clear();
  // An answer other than kDialogAnswerReport just closes the dialog.
  p.answer = 1;
  ETolvaException::Create({"b"}, nullptr, &t, TError::Err_File_used).ShowError();
  EXPECT_EQ(p.calls, (std::vector<std::string>{"dialog"}));
  EXPECT_EQ(p.last.reportOffer, "");

  // Before the translations: the system box.
  p.calls.clear();
  // Without the translation table the system box is used, and the message falls back to the text
  // "c".
  t.exists = false;
  ETolvaException::Create({"c"}, nullptr, &t, TError::Err_File_used).ShowError();
  EXPECT_EQ(p.calls, (std::vector<std::string>{"system"}));
  EXPECT_EQ(p.last.message, "c");
}

TEST_F(TolvaExceptionLogTest, ShowErrorNeverThrowsAndHeadlessOnlyLogs) {
  struct Throwing : FakePresenter {
    int ShowTextMessage(const TErrorBox&) override { throw std::runtime_error("broken"); }
  } broken;
  FakeTranslations t;
  SetErrorPresenter(&broken);
  // The presenter throws from its dialog, and ShowError has to absorb that because it may be
  // running while another error is handled.
  EXPECT_NO_THROW(ETolvaException::Create({"x"}, nullptr, &t, TError::Err_paste).ShowError());

  SetErrorPresenter(nullptr);
  ETolvaException headless(TError::Err_paste, {"shown headless"});
  // LogError is not called here: with no presenter, ShowError writes the log entry itself, so the
  // error is not lost.
  headless.ShowError();
  EXPECT_TRUE(headless.Logged());
  EXPECT_NE(Log().find("Error: Err_paste shown headless"), std::string::npos);
}
