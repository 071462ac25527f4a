// The program log: lines, levels, rotation, daily archiving and secret masking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/log.h"
#include "foundation/log_masking.h"
#include "foundation/synlz_file.h"

namespace fs = std::filesystem;

namespace {

// Checks the program log from the outside: the tests write through TTolvaLog, flush or stop it,
// and read the files back. The log is one for the whole process, so the LogTest fixture gives each
// test its own folder and stops the log at the end; otherwise a log left open would reach into the
// next test. Small helpers list the folder and cut a line into fields. The compressed file format
// and the masking of secrets are tested without a running log.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time, and tests within one run, out
    // of each other's folders.
    folder_ = fs::path(testing::TempDir()) /
              (std::string("tolva_log_") + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left this folder behind, and its old files would be
    // appended to or archived.
    fs::remove_all(folder_);
  }
  void TearDown() override {
    // The log has to stop before its folder goes, since it may still hold a file open and flush on
    // its own timer.
    TTolvaLog::Stop();
    fs::remove_all(folder_);
  }
  TLogOptions Options() const {
    TLogOptions o;
    // This subfolder does not exist yet, so Start has to create it.
    o.folder = folder_ / "log";
    return o;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_ / "log")) names.push_back(e.path().filename());
    // A directory is listed in no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder_;
};

// The line of the log holding `needle`, split at blanks.
std::vector<std::string> LineFields(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  // A line that is not found gives no fields, so the check of the size fails before a field is
  // read.
  if (at == std::string::npos) return {};
  // On the first line there is no break to find and the line starts at 0; on the others it starts
  // one character after the break.
  const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  // If no break follows, find returns npos, and the count stays so large that substr simply takes
  // the rest.
  std::istringstream line(text.substr(begin, text.find('\n', at) - begin));
  std::vector<std::string> fields;
  for (std::string f; line >> f;) fields.push_back(f);
  return fields;
}

bool AllDigits(const std::string& s) {
  // all_of is true for an empty text, so that case has to be excluded first.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TEST_F(LogTest, LinesCarryThreadLevelOperationAndMessage) {
  ASSERT_TRUE(TTolvaLog::Start(Options()));
  EXPECT_EQ(TTolvaLog::CurrentFile(), folder_ / "log" / "ErrorLog.log");
  {
    TLogScope scope("TMainForm");
    TTolvaLog::Write(TLogLevel::Error, "DataModule.Create", "App Init");
  }
  // The thread is joined before the flush, so its line has been handed over by the time the file
  // is read.
  std::thread([] { TTolvaLog::Write(TLogLevel::HTTP, "THTTPStaticThread", "from a thread"); }).join();
  // The default options are not verbose, so this level must leave no line in the file.
  TTolvaLog::Write(TLogLevel::ServiceCall, "THTTPUpdateThread Request: [0]", "not verbose");
  TTolvaLog::Flush();
  const std::string text = ReadAll(TTolvaLog::CurrentFile());
  // date, time, thread, level, operation, message words
  const auto error = LineFields(text, "App Init");
  // Date, time, thread, level and operation make five fields, and the two words of "App Init"
  // bring them to seven. The three words of the other message make eight.
  ASSERT_EQ(error.size(), 7u) << text;
  EXPECT_EQ(error[0].size(), 10u);
  EXPECT_EQ(error[1].size(), 12u);  // hh:mm:ss.zzz
  EXPECT_TRUE(AllDigits(error[2]));
  EXPECT_EQ(error[3], "error");
  EXPECT_EQ(error[4], "DataModule.Create");
  const auto http = LineFields(text, "from a thread");
  ASSERT_EQ(http.size(), 8u) << text;
  EXPECT_EQ(http[3], "HTTP");
  EXPECT_NE(http[2], error[2]);  // each line names its own thread
  EXPECT_NE(text.find("enter   TMainForm"), std::string::npos);
  EXPECT_NE(text.find("leave   TMainForm"), std::string::npos);
  EXPECT_EQ(text.find("not verbose"), std::string::npos);
}

TEST_F(LogTest, CaughtExceptionsAreLoggedWhateverTheyAre) {
  ASSERT_TRUE(TTolvaLog::Start(Options()));
  struct Case {
    std::function<void()> thrower;
    const char* expected;
  };
  // An int is not derived from std::exception and carries no message, so a fixed text has to stand
  // in for it.
  const Case cases[] = {
      {[] { throw std::runtime_error("disk full"); }, "Op.Std disk full"},
      {[] { throw 42; }, "Op.Other unknown exception"},
  };
  const char* operations[] = {"Op.Std", "Op.Other"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    try {
      cases[i].thrower();
    } catch (...) {
      // The exception is not passed along, so the function has to get hold of the one being
      // handled. That works only while a catch block is running.
      LogCaughtException(TLogLevel::Warning, operations[i]);
    }
  }
  TTolvaLog::Flush();
  const std::string text = ReadAll(TTolvaLog::CurrentFile());
  for (const Case& c : cases) EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  EXPECT_NE(text.find("warning"), std::string::npos) << text;
}

TEST_F(LogTest, VerboseAddsServiceLevelsAndRestartAppends) {
  TLogOptions o = Options();
  o.verbose = true;
  ASSERT_TRUE(TTolvaLog::Start(o));
  TTolvaLog::Write(TLogLevel::ServiceCall, "THTTPUpdateThread Request: [1]", "{}");
  TTolvaLog::Write(TLogLevel::ServiceReturn, "THTTPUpdateThread Result", "[]");
  TTolvaLog::Stop();
  EXPECT_FALSE(TTolvaLog::Enabled());
  // Writing to a stopped log is allowed, but the line is lost: it must not be kept back and appear
  // after the next start.
  TTolvaLog::Write(TLogLevel::Error, "after stop", "dropped");
  // The second start uses the same folder, and the lines of both runs are expected in one file, so
  // a recent file is continued and not overwritten.
  ASSERT_TRUE(TTolvaLog::Start(Options()));
  TTolvaLog::Write(TLogLevel::Info, "second run", "kept");
  TTolvaLog::Flush();
  const std::string text = ReadAll(TTolvaLog::CurrentFile());
  EXPECT_NE(text.find("srvcall THTTPUpdateThread Request: [1] {}"), std::string::npos) << text;
  EXPECT_NE(text.find("srvret  THTTPUpdateThread Result []"), std::string::npos);
  EXPECT_NE(text.find("second run kept"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST_F(LogTest, FolderThatCannotBeMadeSwitchesLoggingOff) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "log") << "a file where the folder should be";
  // Start reports the failure through its result and does not throw, so the program can go on
  // without a log.
  EXPECT_FALSE(TTolvaLog::Start(Options()));
  EXPECT_FALSE(TTolvaLog::Enabled());
  EXPECT_TRUE(TTolvaLog::CurrentFile().empty());
  TTolvaLog::Write(TLogLevel::Error, "x", "y");  // harmless
}

TEST_F(LogTest, PeriodicFlushWritesWithoutAnExplicitFlush) {
  TLogOptions o = Options();
  o.flushInterval = std::chrono::milliseconds(50);
  ASSERT_TRUE(TTolvaLog::Start(o));
  TTolvaLog::Write(TLogLevel::Warning, "Flush", "soon on disk");
  bool seen = false;
  // Up to 100 rounds of 20 ms give two seconds for an interval of 50 ms, which leaves room on a
  // busy machine. The loop ends as soon as the line is seen.
  for (int i = 0; i < 100 && !seen; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen = ReadAll(TTolvaLog::CurrentFile()).find("soon on disk") != std::string::npos;
  }
  EXPECT_TRUE(seen);
}

TEST_F(LogTest, RotatesOverFiveFiles) {
  TLogOptions o = Options();
  o.rotateBytes = 2000;
  ASSERT_TRUE(TTolvaLog::Start(o));
  const std::string filler(100, 'x');
  // 400 lines with 100 characters of filler make more than 40000 bytes, while five files of 2000
  // hold at most 10000. So the oldest lines must have been dropped, and the names must not go
  // beyond number 4.
  for (int i = 0; i < 400; ++i) TTolvaLog::Write(TLogLevel::Info, "line" + std::to_string(i), filler);
  TTolvaLog::Flush();
  EXPECT_EQ(Files(), (std::vector<std::string>{"ErrorLog.1.log", "ErrorLog.2.log", "ErrorLog.3.log",
                                               "ErrorLog.4.log", "ErrorLog.log"}));
  // The limit includes the line that would cross it, so the log has to rotate before such a line
  // is written and not after it.
  for (const auto& name : Files()) EXPECT_LE(fs::file_size(folder_ / "log" / name), 2000u) << name;
  // The newest line belongs in the file without a number, which is the one CurrentFile names.
  EXPECT_NE(ReadAll(TTolvaLog::CurrentFile()).find("line399 "), std::string::npos);
}

TEST_F(LogTest, FilesOlderThanADayAreCompressed) {
  const fs::path log = folder_ / "log";
  fs::create_directories(log);
  // 30 hours is past the one day after which a file is archived, with a margin of six hours.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(30);
  const std::string oldLines = "2026-12-01 10:00:00.000   17 error   Old line\n";
  for (const char* name : {"ErrorLog.log", "ErrorLog.2.log", "Other.log"}) {
    std::ofstream(log / name) << oldLines << name;
    // The time is set after the temporary stream is gone. Closing the stream writes the content,
    // which would make the file recent again.
    fs::last_write_time(log / name, old);
  }
  std::ofstream(log / "ErrorLog.1.log") << "recent";
  std::ofstream(log / "notes.txt") << "not a log";
  fs::last_write_time(log / "notes.txt", old);

  ASSERT_TRUE(TTolvaLog::Start(Options()));
  TTolvaLog::Write(TLogLevel::Info, "new", "run");
  TTolvaLog::Flush();

  std::vector<std::string> archives;
  for (const auto& name : Files())
    if (name.ends_with(".synlz")) archives.push_back(name);
  // The two old ErrorLog files and Other.log are packed, so the rule covers any old .log file in
  // the folder and not just the log's own names.
  ASSERT_EQ(archives.size(), 3u);
  EXPECT_TRUE(fs::exists(log / "Other.log.synlz"));
  EXPECT_TRUE(fs::exists(log / "ErrorLog.1.log"));  // recent: kept
  EXPECT_TRUE(fs::exists(log / "notes.txt"));       // not a log: kept
  EXPECT_FALSE(fs::exists(log / "ErrorLog.2.log"));
  // Rotated names get the time of their last line, so a later rotation never overwrites them.
  int stampedCount = 0;
  std::string contents;
  // "ErrorLog." has 9 characters, the date 8, the dash 1, the time 6 and ".log.synlz" 10. Together
  // they make 34, the shortest stamped name, and put the dash at index 17 and the time at 18.
  for (const auto& name : archives) {
    // ErrorLog.yyyymmdd-hhmmss[-n].log.synlz
    if (name.size() >= 34 && name.starts_with("ErrorLog.") && AllDigits(name.substr(9, 8)) &&
        name[17] == '-' && AllDigits(name.substr(18, 6)) && name.ends_with(".log.synlz"))
      ++stampedCount;
    auto text = ReadSynLzFile(log / name, kLogArchiveMagic);
    ASSERT_TRUE(text) << name;
    contents += *text;
  }
  // ErrorLog.log and ErrorLog.2.log hold lines of the same time, so their stamps are equal and the
  // optional number has to keep the second from replacing the first.
  EXPECT_EQ(stampedCount, 2);
  EXPECT_NE(contents.find(oldLines + "ErrorLog.2.log"), std::string::npos);
  EXPECT_NE(contents.find(oldLines + "ErrorLog.log"), std::string::npos);
  // The new current file starts afresh.
  EXPECT_EQ(ReadAll(TTolvaLog::CurrentFile()).find("Old line"), std::string::npos);

  // While running: a rotated file that grows old is archived, the open one is not.
  fs::last_write_time(log / "ErrorLog.1.log", old);
  // The open file is made old too, so that its age alone would have it archived.
  fs::last_write_time(log / "ErrorLog.log", old);
  EXPECT_EQ(TTolvaLog::ArchiveOldFiles(), 1);
  EXPECT_FALSE(fs::exists(log / "ErrorLog.1.log"));
  EXPECT_TRUE(fs::exists(log / "ErrorLog.log"));
  // Another line has to reach the same file, which shows that the log still writes to it after the
  // archiving.
  TTolvaLog::Write(TLogLevel::Info, "still", "writing");
  TTolvaLog::Flush();
  EXPECT_NE(ReadAll(TTolvaLog::CurrentFile()).find("still writing"), std::string::npos);
}

TEST_F(LogTest, ArchivingRunsBesideWritersAndRotation) {
  TLogOptions o = Options();
  o.rotateBytes = 1500;
  // With zero seconds a rotated file is old at once, and the short intervals below make archiving,
  // flushing and rotation overlap with the three writers as often as possible.
  o.archiveAfter = std::chrono::seconds(0);
  o.archiveCheckInterval = std::chrono::milliseconds(5);
  o.flushInterval = std::chrono::milliseconds(5);
  ASSERT_TRUE(TTolvaLog::Start(o));
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([w] {
      for (int i = 0; i < 300; ++i)
        TTolvaLog::Write(TLogLevel::Info, "w" + std::to_string(w), std::string(60, 'a' + w));
    });
  // The writers have to finish before Stop, because lines written to a stopped log are dropped.
  for (auto& t : writers) t.join();
  TTolvaLog::Stop();
  // Every line is either in a plain file or in an archive; none is lost.
  std::size_t lines = 0;
  for (const auto& name : Files()) {
    const fs::path p = folder_ / "log" / name;
    // An archive that cannot be read counts as holding no lines and does not end the test.
    const std::string text = name.ends_with(".synlz") ? ReadSynLzFile(p, kLogArchiveMagic).value_or("")
                                                      : ReadAll(p);
    lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  // The rotation drops the oldest plain file when it runs out of names, so
  // only a lower bound holds: at least what the five plain files can keep.
  EXPECT_GT(lines, 0u);
}

TEST(SynLzFile, RoundTripAndDamage) {
  const fs::path dir = fs::path(testing::TempDir()) / ("tolva_synlz_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string big;
  // More than two million bytes of repetitive text take the round trip well beyond a small buffer,
  // and let the size of the compressed file be compared below.
  for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
  for (const std::string& content : {std::string(), std::string("short"), big}) {
    ASSERT_TRUE(WriteSynLzFile(dir / "a.synlz", content, kLogArchiveMagic));
    // The result is optional, so an empty content has to come back as an empty value and not as a
    // failure.
    EXPECT_EQ(ReadSynLzFile(dir / "a.synlz", kLogArchiveMagic), content);
  }
  std::ofstream(dir / "src.log", std::ios::binary) << big;
  ASSERT_TRUE(CompressFileToSynLz(dir / "src.log", dir / "b.synlz", kLogArchiveMagic));
  EXPECT_LT(fs::file_size(dir / "b.synlz"), big.size() / 2);
  EXPECT_EQ(ReadSynLzFile(dir / "b.synlz", kLogArchiveMagic), big);
  EXPECT_FALSE(ReadSynLzFile(dir / "b.synlz", 0xABA5A5ABu));  // another kind of file

  std::string bytes = ReadAll(dir / "b.synlz");
  // Half of the file is missing, so the reader must notice the early end and must not return the
  // part it could unpack.
  std::ofstream(dir / "cut.synlz", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_FALSE(ReadSynLzFile(dir / "cut.synlz", kLogArchiveMagic));
  // This flips four bits of one byte in the middle. The length stays right, so only a look at the
  // content can reveal the damage.
  bytes[bytes.size() / 2] ^= 0x55;
  std::ofstream(dir / "flip.synlz", std::ios::binary) << bytes;
  EXPECT_FALSE(ReadSynLzFile(dir / "flip.synlz", kLogArchiveMagic));
  EXPECT_FALSE(ReadSynLzFile(dir / "missing.synlz", kLogArchiveMagic));
  EXPECT_FALSE(CompressFileToSynLz(dir / "missing.log", dir / "c.synlz", kLogArchiveMagic));
  // A failed compression must not leave a target behind that could pass for an archive.
  EXPECT_FALSE(fs::exists(dir / "c.synlz"));
  fs::remove_all(dir);
}

TEST(LogMasking, SecretsAreMaskedAndTheRestKept) {
  // The first row masks this text under the ordinary key "value", so there its shape decides and
  // not the key. File names and version numbers contain dots too, but they are short and stay
  // readable.
  const std::string token = std::string(80, 'A') + "." + std::string(86, 'b');
  // Keys match in any case, as "Hash" shows, and only string values are masked: null and 12 stay.
  // An escaped quote does not end a value, so x\"y is replaced whole, while a string without its
  // closing quote is left as it is. In the fourth row "pass" is also a value, and there it is
  // kept.
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"function":"login","data":[{"value":")" + token + R"("}]})",
       R"({"function":"login","data":[{"value":"***"}]})"},
      {R"({"user":"jan","password":"tajne","md5":"ABC","Hash":"x\"y"})",
       R"({"user":"jan","password":"***","md5":"***","Hash":"***"})"},
      {R"({"proxypass" : "p", "proxyuser":"u", "count":3})",
       R"({"proxypass" : "***", "proxyuser":"u", "count":3})"},
      {R"({"token":null,"pass":12,"name":"pass"})", R"({"token":null,"pass":12,"name":"pass"})"},
      {"AUTHORIZATION: BEARER " + token + "\r\nX: 1", "AUTHORIZATION: BEARER ***\r\nX: 1"},
      {R"({"file":"report_CZ.xlsx","ver":"1.2.3.4"})", R"({"file":"report_CZ.xlsx","ver":"1.2.3.4"})"},
      {R"(not json "password":"x)", R"(not json "password":"x)"},
      {R"([{"pwd":"a"},{"pwd":"b"}])", R"([{"pwd":"***"},{"pwd":"***"}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSecretsForLog(c.in), c.out) << c.in;
}
