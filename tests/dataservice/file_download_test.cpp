// Several service files fetched at once through the download list, and the
// notification package completed with the downloaded documentation.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/file_text.h"
#include "service_client_fixture.h"
#include "store/documentation_xml.h"
#include "store/file_download.h"

namespace service_client_test {
namespace {

namespace fs = std::filesystem;

// Runs the download list against a live service and checks the files it leaves on disk, then hands
// the list to the routine that puts documentation into an XML package. Files are added with an id
// chosen by the caller, Start begins the transfers, and results arrive as messages to the list's
// handle. Those are handled only while Finish pumps events, so a test has to call it before
// reading the records.
class FileDownloads : public ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    ServiceClientEndToEnd::SetUp();
    // Set after the base SetUp, and with a slash at the end because targets are formed by
    // appending to it, as in "other/setup.version".
    state_.DataPath = (dir_ / "client").string() + "/";
  }
  // Waits until every file is done (or the time is up).
  static bool Finish(const TFileDownload& list) {
    // Gives false if the limit is reached first, which is why callers assert on it.
    return testing_support::PumpEventsUntil([&] { return list.AllDone(); }, 20000);
  }
  // The service's own copy of a file, to compare a download with.
  fs::path Seed(const std::string& kind, const std::string& name) const {
    return fs::path(TOLVA_SEED_DIR) / "files" / "tolva" / kind / name;
  }
};

TEST_F(FileDownloads, FilesArriveWithTheirProgressAndAMissingOneFails) {
  TFileDownload list(*client_);
  EXPECT_TRUE(list.AllDone()) << "an empty list";
  list.Add(TServiceFileKind::Other, "setup.version", "", 11, "tolva");
  list.Add(TServiceFileKind::Other, "setup.version", "", 99, "tolva");  // the same file: kept once
  list.Add(TServiceFileKind::Template, "ReportError.xlsx", "a", 12, "tolva");
  list.Add(TServiceFileKind::Template, "ReportError.xlsx", "b", 13, "tolva");  // another key: fetched again
  list.Add(TServiceFileKind::Template, "missing.xlsx", "", 14, "tolva");
  // Five calls, four records: the second setup.version is dropped together with its id 99, while
  // the same template under keys "a" and "b" counts as two.
  ASSERT_EQ(list.Count(), 4);
  EXPECT_FALSE(list.AllDone()) << "not started";
  EXPECT_EQ(list.Files()[0].Key.rfind("setup.version", 0), 0u);
  // The list's key is the file name plus 36 characters, here 13 + 36 = 49.
  EXPECT_EQ(list.Files()[0].Key.size(), std::string("setup.version").size() + 36);
  EXPECT_EQ(list.Files()[0].Target, state_.DataPath + "other/setup.version");

  std::vector<int> percents;
  list.OnProgress = [&](const TFileDownload&, const TDownloadFileRecord*, int percent) { percents.push_back(percent); };
  list.Start();
  ASSERT_TRUE(Finish(list));
  // 1 reports the start, then each of the four files adds a quarter. The missing file counts too,
  // otherwise the list would stop at 75.
  EXPECT_EQ(percents, (std::vector<int>{1, 25, 50, 75, 100}));
  EXPECT_EQ(list.DoneCount(), 4);

  const TDownloadFileRecord version = list.GetFile(11);
  ASSERT_TRUE(version.Done);
  EXPECT_EQ(testing_support::ReadFileText(version.Target), testing_support::ReadFileText(Seed("other", "setup.version")));
  for (std::int64_t id : {12, 13}) {
    const TDownloadFileRecord readme = list.GetFile(id);
    ASSERT_TRUE(readme.Done) << id;
    EXPECT_EQ(testing_support::ReadFileText(readme.Target), testing_support::ReadFileText(Seed("template", "ReportError.xlsx"))) << id;
  }
  // Done means that the attempt is over, not that it worked; a failed file is recognised by its
  // empty Target.
  const TDownloadFileRecord missing = list.GetFile(14);
  EXPECT_TRUE(missing.Done);
  EXPECT_EQ(missing.Target, "");
  // An unknown id yields a blank record rather than an error.
  EXPECT_FALSE(list.GetFile(77).Done) << "no such record";

  // The package keeps the documentation of downloaded files only.
  const std::string xml =
      R"(<?xml version="1.0" encoding="utf-8"?><balicek>)"
      R"(<nel><id>1</id><dokumentace><soubornazev>11</soubornazev></dokumentace></nel>)"
      R"(<nel><id>2</id><dokumentace><soubornazev>14</soubornazev></dokumentace></nel>)"
      R"(<nel><id>3</id><dokumentace><soubornazev>x</soubornazev></dokumentace></nel>)"
      R"(<nel><id>4</id></nel></balicek>)";
  std::string filled;
  ASSERT_TRUE(FillDocumentationXml(xml, list, filled));
  // Expected for id 11: the number gives way to the file name and the content follows in Base64.
  // The failed file 14 and the non-numeric "x" lose their whole dokumentace element, but their nel
  // stays, as does the one that had none.
  const QByteArray content = QByteArray::fromStdString(testing_support::ReadFileText(Seed("other", "setup.version"))).toBase64();
  EXPECT_EQ(filled, R"(<?xml version="1.0" encoding="utf-8"?><balicek>)"
                    R"(<nel><id>1</id><dokumentace><soubornazev>setup.version</soubornazev><souborobsah>)" +
                        content.toStdString() +
                        R"(</souborobsah></dokumentace></nel><nel><id>2</id></nel><nel><id>3</id></nel>)"
                        R"(<nel><id>4</id></nel></balicek>)");
}

TEST_F(FileDownloads, UnknownKeyEndsEveryFileAndBadXmlStaysAsItWas) {
  // This list is never started; its progress comes only from the two messages posted by hand.
  TFileDownload list(*client_);
  list.Add(TServiceFileKind::Other, "a.txt", "a", 1, "tolva");
  list.Add(TServiceFileKind::Other, "b.txt", "b", 2, "tolva");
  std::vector<int> percents;
  list.OnProgress = [&](const TFileDownload&, const TDownloadFileRecord* entry, int percent) {
    EXPECT_EQ(entry, nullptr);
    percents.push_back(percent);
  };
  TThreadProgressInfo running;
  // "other" is the key of neither file, so the messages cannot be matched to a record.
  running.Detail = "other";
  running.State = static_cast<std::uint8_t>(TServiceResult::Request);
  TThreadProgressInfo stray = running;
  stray.State = static_cast<std::uint8_t>(TServiceResult::Ok);
  stray.Caption = "/tmp/other";
  ASSERT_TRUE(PostProgressInfo(list.Handle(), WM_DOWNLOAD_PROGRESS, running));
  ASSERT_TRUE(PostProgressInfo(list.Handle(), WM_DOWNLOAD_PROGRESS, stray));
  ASSERT_TRUE(Finish(list));
  // The running message causes no report. The finished one ends both files at once, with a null
  // entry and a single 100, and its path is not taken over as a Target.
  EXPECT_EQ(percents, std::vector<int>{100}) << "a running record is no answer";
  for (const auto& f : list.Files()) EXPECT_EQ(f.Target, "") << f.Key;

  std::string out;
  // On failure the output receives the input text unchanged, so the caller still has a package to
  // work with.
  EXPECT_FALSE(FillDocumentationXml("<balicek><nel>", list, out));
  EXPECT_EQ(out, "<balicek><nel>");
  // An empty list gives false as well, even though this XML is well formed.
  TFileDownload empty(*client_);
  EXPECT_FALSE(FillDocumentationXml("<a/>", empty, out));
  EXPECT_EQ(out, "<a/>");
}

}  // namespace
}  // namespace service_client_test
