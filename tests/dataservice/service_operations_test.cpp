// End to end: transfers, register files and every service operation of the
// client against the stand-in service.
#include <filesystem>
#include <fstream>

#include "client/transfer_threads.h"
#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "service_client_fixture.h"
#include "store/error_report.h"
#include "store/translator_lookup.h"
#include "store/register_files.h"
#include "store/account_routines.h"
#include "store/result_table.h"
#include "store/service_files.h"
#include "store/service_operations.h"
#include "store/table_data.h"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace service_client_test;

namespace {

// Drives the client's store routines against a running service and compares what they return, put
// into tables or write to disk with known data. Tests that need an account sign in first, and
// tables a routine fills or reads, such as ldTemp or ldTemplate, are added before the call. Some
// routines answer directly; others post messages or finish later, and their tests pump events
// until the result shows up or a time limit ends the wait. Files live under dir_. The client's
// routines depend on state_, so several tests put changed fields back.
class ServiceOperations : public ServiceClientEndToEnd {
 protected:
  // The letters repeat every 26 bytes and 262144 is not a multiple of 26, so a second part starts
  // with g, not a. A part stored in the wrong place therefore changes the content.
  std::string WriteFile(const std::string& name, std::size_t size) {
    const fs::path path = dir_ / ("local-" + name);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // out before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  static std::string Read(const fs::path& path) {
    // A file that can't be opened reads as an empty string. Binary mode keeps line ends as they
    // are.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ServiceOperations, UploadsInPartsWithConflictsResent) {
  SignIn("admin", "admin123");
  struct Case {
    std::size_t size;
    int conflicts;
    std::size_t parts;
    bool stored;
  } cases[] = {
      {0, 0, 0, false},            // nothing to send: fails at once
      {262144, 0, 1, true},        // exactly one part
      {262145, 2, 2, true},        // two parts, two conflicts resent
      {262145, 3, 2, false},       // the third conflict ends it
  };
  for (const Case& c : cases) {
    // Set before the upload thread exists, so that its first part already meets the conflicts.
    conflicts_ = c.conflicts;
    const std::string local = WriteFile(std::to_string(c.size) + "-" + std::to_string(c.conflicts) + ".bin", c.size);
    TUploadThread upload(*client_, true, {}, 7, local);
    EXPECT_EQ(upload.PartCount(), c.parts);
    const std::string remote = upload.WaitResult();
    if (!c.stored) {
      EXPECT_EQ(remote, "") << c.size;
      // Both failures return an empty name, so the state tells them apart: Error for the empty
      // file, Conflict once the resends are used up.
      EXPECT_EQ(upload.State(), c.size ? TServiceResult::Conflict : TServiceResult::Error) << c.size;
      continue;
    }
    ASSERT_EQ(remote, upload.RemoteName()) << c.size;
    EXPECT_EQ(remote.rfind("demo.", 0), 0u);
    EXPECT_EQ(Read(service_->Uploads().PathOf("demo", remote)), Read(local)) << c.size;
  }
  conflicts_ = 0;
}

TEST_F(ServiceOperations, DownloadsWriteFilesAndMissingOnesFail) {
  const fs::path target = dir_ / "client" / "other" / "setup.version";
  TDownloadThread found(*client_, false, {}, target.string(),
                        R"({"typ":"other","file":"setup.version","lic":"tolva","id":0})");
  EXPECT_EQ(found.WaitResult(), target.string());
  EXPECT_EQ(Read(target), Read(fs::path(TOLVA_SEED_DIR) / "files" / "tolva" / "other" / "setup.version"));

  TDownloadThread missing(*client_, false, {}, (dir_ / "client" / "nothing.xlsx").string(),
                          R"({"typ":"template","file":"nothing.xlsx","lic":"tolva","id":0})");
  EXPECT_EQ(missing.WaitResult(), "");
  EXPECT_EQ(missing.State(), TServiceResult::Error);
  // A failed download must not leave an empty or partial file, which a later check for a local
  // copy could take for a real one.
  EXPECT_FALSE(fs::exists(dir_ / "client" / "nothing.xlsx"));
}

TEST_F(ServiceOperations, RegisterFilesOpenUpToFifty) {
  SignIn("admin", "admin123");
  tables_->SetColumnsLoader([](TAllData&, const std::string&, const std::string&) {
    TColumnInfo name;
    name.FieldName = "nazev_prod";
    return TColumnsInfo{name};
  });
  TFileSlots first;
  ASSERT_EQ(OpenRegisterFileByName(*client_, "t2000001", first), kFileOpened);
  EXPECT_EQ(first.items, ldtable0);
  EXPECT_EQ(first.list, ldaou0);
  EXPECT_GT(tables_->GetObject(first.items)->Count(), 0);
  EXPECT_EQ(FileCompanyByName(*tables_, "t2000001"), 1);
  TFileSlots unknown;
  EXPECT_EQ(OpenRegisterFileByName(*client_, "t9999999", unknown), kFileUnknown);

  // Fill every slot, then one more.
  TFileSlots fileSlots;
  // Starts at 1 because first already holds a slot. Opening t2000002 again takes a new slot each
  // time, so 49 more opens bring the count to 50; fileSlots keeps only the last pair.
  for (int n = 1; n < kDataFileSlots; ++n) {
    ASSERT_EQ(OpenRegisterFileByName(*client_, "t2000002", fileSlots), kFileOpened) << n;
  }
  EXPECT_EQ(OpenRegisterFileCount(*tables_), 50);
  EXPECT_EQ(OpenRegisterFileByName(*client_, "t2000002", fileSlots), kFileTooMany);
  // Closing reports success with the same code as opening. The count then drops from 50 to 49,
  // which also shows that the refused open took no slot.
  EXPECT_EQ(CloseRegisterFile(*tables_, first), kFileOpened);
  EXPECT_EQ(OpenRegisterFileCount(*tables_), 49);
  CloseRegisterFiles(*tables_);
  EXPECT_EQ(OpenRegisterFileCount(*tables_), 0);
}

// An editor pauses the pull while a record is open; a data file opened then
// still gets its rows, and the pause holds afterwards.
TEST_F(ServiceOperations, RegisterFileOpensWhileAnEditorPausedThePull) {
  SignIn("admin", "admin123");
  tables_->SetColumnsLoader([](TAllData&, const std::string&, const std::string&) {
    TColumnInfo name;
    name.FieldName = "nazev_prod";
    return TColumnsInfo{name};
  });
  THTTPUpdateThread& pull = *client_->UpdateThread();
  pull.Pause();
  TFileSlots fileSlots;
  ASSERT_EQ(OpenRegisterFileByName(*client_, "t2000001", fileSlots), kFileOpened);
  EXPECT_GT(tables_->GetObject(fileSlots.items)->Count(), 0);
  // Opening the file had to fetch rows, yet it must not switch the pull back on, or the record
  // being edited could change under the editor.
  EXPECT_FALSE(pull.Active());
  pull.SetActive(true);
}

TEST_F(ServiceOperations, OperationsAnswerThroughTheirThreads) {
  SignIn("admin", "admin123");
  // SearchFiles puts its hits into ldTemp, so the table must exist before the searches below.
  ASSERT_EQ(tables_->AddTable(ldTemp), ldTemp);

  EXPECT_EQ(TranslateText(*client_, nullptr, "voda", "", {}, "EN", "CZ"), "water");
  EXPECT_EQ(TranslateText(*client_, nullptr, "neznámé", "", {}, "EN", "CZ"), "");

  const json::value company = json::parse(LookupCompanyRegistry(*client_, nullptr, nullptr, "12345678", {}));
  EXPECT_EQ(company.as_object().at("n"), "Demo Chemie s.r.o.");
  // An unknown number is an answer of its own, not a failed lookup.
  EXPECT_EQ(json::parse(LookupCompanyRegistry(*client_, nullptr, nullptr, "99999999", {})).at("Status"), "NotFound");

  // Geocoding: the street's place before the city's; an unknown place is an answer too.
  struct GpsCase { const char* address; const char* status; const char* found; };
  // The first two differ only in the street: a known one gives the full street address, an unknown
  // one falls back to the city. Atlantis has neither, and the asked text comes back as the
  // address.
  for (const GpsCase& c : {GpsCase{"53002 Pardubice, Průmyslová 12", "Ok", "Průmyslová 12, 530 02 Pardubice, Česko"},
                           GpsCase{"53002 Pardubice, Jiná 1", "Ok", "Pardubice, Česko"},
                           GpsCase{"Atlantis", "NotFound", "Atlantis"}}) {
    SCOPED_TRACE(c.address);
    const json::value place = json::parse(GeocodeAddress(*client_, nullptr, c.address));
    EXPECT_EQ(place.at("Status"), c.status);
    EXPECT_EQ(place.at("address"), c.found);
    if (std::string_view(c.status) == "Ok") {
      EXPECT_GT(place.at("Latitude").to_number<double>(), 49.0);
      // The map page comes escaped and fetches nothing from outside.
      const std::string html(place.at("HTML").as_string());
      EXPECT_NE(html.find("&lt;svg"), std::string::npos);
      EXPECT_EQ(html.find("http"), std::string::npos);
    }
  }
  EXPECT_EQ(GeocodeAddress(*client_, nullptr, ""), "") << "no address: no request";

  const json::value answer = json::parse(FindInFiles(*client_, nullptr, "producer_id", "demo", {}, 10, 5));
  ASSERT_GT(answer.at("Count").to_number<int>(), 0);
  // Data is JSON text inside the JSON answer, so it takes a second parse.
  const json::value found = json::parse(answer.at("Data").as_string());
  EXPECT_EQ(found.as_array()[0].as_object().at("n"), "t2000001");
  EXPECT_EQ(FindInFiles(*client_, nullptr, "producer_id", "", {}, 10, 5), "") << "no account: no request";

  // 1: a part of the name is enough.
  EXPECT_TRUE(SearchFiles(*client_, nullptr, "nazev_prod", "aceton", {}, 1));
  EXPECT_GT(tables_->GetObject(ldTemp)->Count(), 0);
  EXPECT_FALSE(SearchFiles(*client_, nullptr, "nazev_prod", "aceton", {"t2000001", "t2000002"}, 1));

  const json::value adr = json::parse(RequestADRInfo(*client_, nullptr, "1,2", "EN"));
  ASSERT_EQ(adr.as_array().size(), 2u);
  EXPECT_EQ(adr.as_array()[0].as_object().at("t"), "ETHANOL (ETHYL ALCOHOL)");
  EXPECT_EQ(RequestADRInfo(*client_, nullptr, "0", "EN"), "");
  // Identifiers given, or none at all: nothing is asked.
  EXPECT_EQ(ADRDataForIDs(*client_, nullptr, nullptr, nullptr, "EN", ""), "");
  const auto both = ADRDataForIDs(*client_, nullptr, nullptr, nullptr, "CZ", "1,2");
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(json::parse(*both).as_array()[1].as_object().at("t"), "ACETON");

  // Import two rows into a file, then the package of its items.
  ImportTable(*client_, nullptr, {}, "t2000002", "demo", TFillStart::Append,
              R"([{"prod_id":"90","nazev_prod":"Import A"},{"prod_id":"91","nazev_prod":"Import B"}])");
  // The import finishes in its own time, so the search is repeated until both names containing
  // Import are found, for 10 seconds at most. The count is checked as well, because the search
  // could succeed with only one row stored.
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] {
    return SearchFiles(*client_, nullptr, "nazev_prod", "Import", {}, 1) &&
           tables_->GetObject(ldTemp)->Count() == 2;
  }, 10000));
}

TEST_F(ServiceOperations, ClassificationAndDossierReachTheResultWindow) {
  SignIn("admin", "admin123");
  // Only the address of target matters: it travels with the request and is compared with the
  // thread's ResultTarget later. Its value is never read.
  int target = 0;
  // The first item holds 60 of an H319 substance and the second 0.05 of an H350 one. Only H319 is
  // expected in the answer, because 0.05 lies below the 0.1 % limit for H350.
  RequestClassification(*client_, nullptr, &target,
                        R"({"lang":"EN","items":[{"hmotnost":60,"classforcalculation":[[67,"H319",0,0,100,0,"",""]]},)"
                        R"({"hmotnost":0.05,"classforcalculation":[[74,"H350",0,0,100,0,"",""]]}]})",
                        inbox_.window.Handle());
  RequestClassification(*client_, nullptr, &target, "{}", inbox_.window.Handle());  // nothing asked
  RequestDossier(*client_, nullptr, "", inbox_.window.Handle(), 0, TDossierFetch::Normal, 1);
  RequestDossier(*client_, nullptr, "", inbox_.window.Handle(), 0, TDossierFetch::Normal, 0);  // nothing asked
  std::vector<TThreadProgressInfo> results;
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] {
    // The results outlive a single call of this condition: each call moves the new messages over
    // and clears the inbox, so no message is counted twice. Other states are collected too, but
    // only Ok counts, and the wait ends when there are two: one for the classification and one for
    // the dossier.
    for (auto& m : inbox_.messages)
      if (m.message == WM_ASYNC_RESULT) {
        TThreadProgressInfo info;
        ReadProgressMessage(m, info);
        results.push_back(info);
      }
    inbox_.messages.clear();
    int ended = 0;
    for (const auto& r : results) ended += r.State == static_cast<int>(TServiceResult::Ok);
    return ended == 2;
  }, 15000));
  for (const auto& r : results) {
    // The message names its thread by index, so the thread must still be in the pool when its
    // result is read.
    auto* thread = dynamic_cast<THTTPPendingThread*>(client_->Pool().FindById(r.ThreadIndex));
    ASSERT_NE(thread, nullptr) << r.Caption;
    if (r.Caption == "classification" && r.State == static_cast<int>(TServiceResult::Ok)) {
      EXPECT_EQ(thread->ResultTarget(), &target);
      const json::value answer = json::parse(thread->GetResult());
      const auto& classes = answer.at("class").as_array();
      ASSERT_EQ(classes.size(), 1u) << "H350 stays below 0.1 %: " << thread->GetResult();
      EXPECT_EQ(classes[0].at("code"), 67);
      EXPECT_EQ(classes[0].at("h"), json::parse(R"(["H319"])"));
    }
    if (r.Caption == "dossier" && r.State == static_cast<int>(TServiceResult::Ok)) {
      EXPECT_NE(thread->PartialResults().find("acute toxicity"), std::string::npos);
      // The answer names the substance it is for, with the dossier and its studies.
      const json::value dossier = json::parse(GetResultValue(*thread, "result"));
      EXPECT_EQ(dossier.at("eccsid"), 1);
      EXPECT_EQ(dossier.at("Dossier").at("registration"), "01-2119457610-43");
      EXPECT_FALSE(dossier.at("Study").as_array().empty());
    }
  }
  // Two pending operations plus the update thread; nothing for the empty requests.
  EXPECT_EQ(client_->Pool().Count(), 3);
}

TEST_F(ServiceOperations, NotificationPackageOfSelectedItems) {
  SignIn("admin", "admin123");
  tables_->SetColumnsLoader([](TAllData&, const std::string&, const std::string&) {
    TColumnInfo name;
    name.FieldName = "nazev_prod";
    return TColumnsInfo{name};
  });
  TFileSlots fileSlots;
  ASSERT_EQ(OpenRegisterFileByName(*client_, "t2000001", fileSlots), kFileOpened);
  // The package takes its file name from state_, so the opened table has to be the current file
  // before the payload is built.
  state_.CurrentFile = dynamic_cast<TTableData*>(tables_->GetObject(fileSlots.items));
  auto items = tables_->GetObject(fileSlots.items)->Select({}, {}, {"id", "nazev_prod"}, 0, std::string());
  ASSERT_GT(items->RowCount(), 0);
  // The request as the service reads it.
  state_.CurrentCompany = 2000001;
  // The payload keeps the order of the IDs and writes them as strings, while the company stays a
  // number. Attached turns into addfile 1.
  EXPECT_EQ(CHESPackagePayload(state_, {2000006, 2000001}, TPackageFiles::Attached),
            R"({"lic":")" + state_.CustomerCode +
                R"(","company":2000001,"addfile":1,"file":"t2000001","ids":["2000006","2000001"]})");
  const std::string xml = SendCHESPackage(*client_, nullptr, *items, TPackageFiles::Attached);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<oznameni company=\"2000001\">", 0), 0u) << xml;
  // Each item with a sheet names it, by the sheet's record number.
  EXPECT_NE(xml.find("<nel>\n    <id>2000006</id>\n    <nazev>Methanol</nazev>\n    <dokumentace>\n      "
                     "<soubornazev>2000007</soubornazev>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<id>2000001</id>\n    <nazev>Aceton technický</nazev>\n    <dokumentace>\n      "
                     "<soubornazev>2000002</soubornazev>"),
            std::string::npos)
      << xml;
  // Without files no documentation at all.
  EXPECT_EQ(SendCHESPackage(*client_, nullptr, *items, TPackageFiles::Without).find("<dokumentace>"), std::string::npos);
  // CurrentFile is a plain pointer to a table that tables_ holds, so it is cleared before either
  // can go away.
  state_.CurrentFile = nullptr;
}

}  // namespace

namespace {

TEST_F(ServiceOperations, TemplatesAreFetchedWhenMissingOrStale) {
  state_.DataPath = (dir_ / "data").string();
  ASSERT_EQ(tables_->AddTable(ldTemplate), ldTemplate);
  const std::string seed = Read(fs::path(TOLVA_SEED_DIR) / "files" / "tolva" / "template" / "ReportError.xlsx");
  const std::string path = (dir_ / "data" / "template" / "ReportError.xlsx").string();

  // With an empty template table any local copy counts as current.
  fs::create_directories(dir_ / "data" / "template");
  // Only the copy with the language suffix exists at this point, so asking for the plain name in
  // CZ has to find it.
  const std::string czech = (dir_ / "data" / "template" / "ReportError_CZ.xlsx").string();
  std::ofstream(czech) << "local";
  EXPECT_EQ(GetTemplateFile(*client_, nullptr, "ReportError.xlsx", "CZ", TWait::Wait, {}, "tolva"), czech);
  EXPECT_EQ(Read(czech), "local");
  // This copy's content doesn't match the MD5 in the row merged below, so it counts as stale and
  // has to be fetched again.
  std::ofstream(path) << "stale";
  json::array rows{json::object{{"id", 1},
                                {"data", json::object{{"n", "ReportError.xlsx"}, {"lic", "tolva"}, {"lang", "A"},
                                                      {"hash", FileOrTextMD5((fs::path(TOLVA_SEED_DIR) / "files" /
                                                                              "tolva" / "template" / "ReportError.xlsx")
                                                                                 .string())}}}},
                   json::object{{"id", 2000001},
                                {"data", json::object{{"n", "report_CZ.xlsx"}, {"lic", "demo"}, {"lang", "CZ"},
                                                      {"hash", "00"}}}}};
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  tables_->GetObject(ldTemplate)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);

  // "lang" "A": no language suffix; a stale copy is replaced.
  EXPECT_EQ(GetTemplateFile(*client_, nullptr, "ReportError.xlsx", "CZ", TWait::Wait, {}, "tolva"), path);
  // The local CZ copy is still there, but the merged row now decides which file is used.
  EXPECT_EQ(Read(path), seed);
  EXPECT_TRUE(IsTemplateCurrent(*tables_, path, "ReportError.xlsx", "ReportError.xlsx", "", "tolva"));

  // The row for report_CZ.xlsx names demo as its owner. ReportError_CZ.xlsx has no row, so the
  // next check falls back to the row of the plain name and its owner.
  EXPECT_EQ(TemplateOwner(*tables_, "report.xlsx", "report_CZ.xlsx", "demo"), "demo");
  EXPECT_EQ(TemplateOwner(*tables_, "ReportError.xlsx", "ReportError_CZ.xlsx", "demo"), "tolva");
  EXPECT_TRUE(TemplateExists(*tables_, "report.xlsx"));
  EXPECT_FALSE(TemplateExists(*tables_, "ReportError.xlsx"));
  EXPECT_EQ(GetLogoFile(*client_, nullptr, TServiceFileKind::Logo, TWait::Wait, 0), "");
  EXPECT_EQ(FetchSetupVersion(*client_, {}), Read(fs::path(TOLVA_SEED_DIR) / "files" / "tolva" / "other" / "setup.version"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "other" / "setup.version"));
}

}  // namespace

namespace {

TEST_F(ServiceOperations, DocumentTemplateFilesAndLogos) {
  SignIn("jana", "jana123");
  state_.DataPath = (dir_ / "data").string();
  // The sign-in may already have created the table, so it is added only when missing.
  if (!tables_->GetObject(ldDocTemplate)) {
    ASSERT_EQ(tables_->AddTable(ldDocTemplate), ldDocTemplate);
  }
  json::array rows{json::object{{"id", 1}, {"data", json::object{{"n", "letter"}, {"file", "pruvodni_dopis.txt"}}}},
                   json::object{{"id", 2}, {"data", json::object{{"n", "no file"}}}}};
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  tables_->GetObject(ldDocTemplate)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);

  const std::string path = (dir_ / "data" / "doctemplate" / "pruvodni_dopis.txt").string();
  EXPECT_EQ(GetRowFile(*client_, nullptr, TServiceFileKind::DocTemplate, TWait::Wait, 1), path);
  EXPECT_EQ(Read(path), Read(fs::path(TOLVA_SEED_DIR) / "files" / "tolva" / "doctemplate" / "pruvodni_dopis.txt"));
  // The changed content shows whether the next call downloads again: a second download would
  // overwrite it with the seed text.
  std::ofstream(path) << "kept";
  EXPECT_EQ(GetRowFile(*client_, nullptr, TServiceFileKind::DocTemplate, TWait::Wait, 1), path) << "a local copy is used";
  EXPECT_EQ(Read(path), "kept");
  // Nothing to deliver gives an empty path: row 2 has no file, row 99 doesn't exist, and ID 1
  // leads to no file for the Template kind.
  EXPECT_EQ(GetRowFile(*client_, nullptr, TServiceFileKind::DocTemplate, TWait::Wait, 2), "");
  EXPECT_EQ(GetRowFile(*client_, nullptr, TServiceFileKind::DocTemplate, TWait::Wait, 99), "");
  EXPECT_EQ(GetRowFile(*client_, nullptr, TServiceFileKind::Template, TWait::Wait, 1), "");

  // A logo asked for without waiting leaves logos on for the run; a waited
  // failure switches them off.
  EXPECT_EQ(GetLogoFile(*client_, nullptr, TServiceFileKind::Logo, TWait::NoWait, 2000001), "");
  // The empty result above means only that the file isn't here yet, so it must not be taken as
  // proof that there is no logo.
  EXPECT_TRUE(state_.LogoAvailable);
  EXPECT_EQ(GetLogoFile(*client_, nullptr, TServiceFileKind::Watermark, TWait::NoWait, 2000001), "");
  EXPECT_TRUE(state_.WatermarkAvailable);
  // (the demo company has a logo; this one has none)
  EXPECT_EQ(GetLogoFile(*client_, nullptr, TServiceFileKind::Logo, TWait::Wait, 2009999), "");
  EXPECT_FALSE(state_.LogoAvailable);
  state_.LogoAvailable = true;
}

TEST_F(ServiceOperations, ErrorReportGoesByServiceOrToTheMailProgram) {
  // The sender is made as the desktop start makes it: before anyone logs in.
  int sentMessages = 0;
  std::string screenshotBytes = "not allowed";
  TErrorReportSettings settings;
  // Both callbacks capture by reference, so a later change to screenshotBytes reaches the sender
  // made below, even if it keeps a copy of the settings.
  settings.screenshot = [&] { return screenshotBytes; };
  settings.sent = [&] { ++sentMessages; };
  const auto sendFromErrorBox = MakeErrorReportSender(*client_, settings);
  // The rights' captions come with the translations.
  ASSERT_EQ(tables_->AddTable(ldTranslator), ldTranslator);
  tables_->MarkPulledTables();
  SignIn("jana", "jana123");
  const std::string rights = UserRightsText(*tables_, state_.User.UserRights);
  // Must not be empty: the later search for the caption followed by these rights would otherwise
  // pass without them.
  ASSERT_FALSE(rights.empty());
  TLogOptions log;
  log.folder = dir_ / "log";
  ASSERT_TRUE(TTolvaLog::Start(log));
  TTolvaLog::Write(TLogLevel::Error, "test", "something failed");
  state_.AppSetting.ExtendedError = false;

  EXPECT_EQ(SendErrorReport(*client_, settings), TErrorReportResult::SentByService);
  ASSERT_TRUE(fs::exists(service_->OutboxDir()));
  std::string mail;
  // One report has been sent so far, so the loop reads a single file; with more, mail would keep
  // only the last one.
  for (const auto& f : fs::directory_iterator(service_->OutboxDir())) mail = Read(f.path());
  const json::object sent = json::parse(mail).as_object().at("mail").as_object();
  EXPECT_EQ(sent.at("subj"), kErrorReportSubject);
  EXPECT_EQ(sent.at("typ"), 3);
  const json::value content = json::parse(sent.at("content").as_string());
  EXPECT_EQ(content.as_object().at("u"), "jana");
  EXPECT_EQ(content.as_object().at("ur").as_string(), rights);
  EXPECT_FALSE(content.as_object().at("log").as_string().empty());
  EXPECT_NE(content.as_object().at("screen"), "bm90IGFsbG93ZWQ=") << "no picture without extended information";
  // The error box's sender sends the same report, with the setting as it is now.
  state_.AppSetting.ExtendedError = true;
  screenshotBytes = "PNG";
  sendFromErrorBox(ETolvaException(TError::Err_data_parse));
  EXPECT_EQ(sentMessages, 1) << "the user is told that the report went";
  EXPECT_EQ(std::distance(fs::directory_iterator(service_->OutboxDir()), fs::directory_iterator()), 2);
  bool withPicture = false;
  // Directory order isn't defined, so both reports are searched for the picture instead of taking
  // the second file.
  for (const auto& f : fs::directory_iterator(service_->OutboxDir())) {
    const json::value c =
        json::parse(json::parse(Read(f.path())).as_object().at("mail").as_object().at("content").as_string());
    withPicture = withPicture || c.as_object().at("screen") == "UE5H";
  }
  EXPECT_TRUE(withPicture);
  state_.AppSetting.ExtendedError = false;

  // The service is down: the report goes to the mail program (a stand-in that records its call).
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path calls = dir_ / "xdg-email.calls";
  // The script writes each argument on a line of its own, which is why the checks below look for
  // an option followed by a line break and its value.
  std::ofstream(bin / "xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                   << calls.string() << "'\n";
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The folder goes first in PATH so that this xdg-email is found before an installed one. The old
  // value was copied into a string, because a getenv pointer may not survive setenv.
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  server_->Stop();
  // Makes the pull run into the stopped server, so that the check below no longer reports a
  // connection.
  client_->UpdateThread()->ForceUpdate(true, 20000);
  EXPECT_FALSE(CheckConnection(*client_, TReport::Silent));
  EXPECT_EQ(SendErrorReport(*client_, settings), TErrorReportResult::HandedToMailProgram);
  setenv("PATH", oldPath.c_str(), 1);
  TTolvaLog::Stop();
  const std::string args = Read(calls);
  EXPECT_NE(args.find(std::string("--subject\n") + kErrorReportSubject + "\n"), std::string::npos) << args;
  EXPECT_NE(args.find("Uživatel: jana"), std::string::npos);
  EXPECT_NE(args.find("Uživ. práva: " + rights), std::string::npos);
  EXPECT_NE(args.find("--attach\n"), std::string::npos);
  EXPECT_NE(args.find("\nsupport@tolva.example\n"), std::string::npos);
  // The archive it attached is gone again.
  const auto attach = args.find("--attach\n") + 9;
  // Takes the archive's path from the line after --attach: the option and its line break are 9
  // characters, and the path ends at the next break.
  EXPECT_FALSE(fs::exists(args.substr(attach, args.find('\n', attach) - attach)));
}

}  // namespace
