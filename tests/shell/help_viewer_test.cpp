// The help viewer's work without a web view: the help archive is unpacked
// only when every entry stays inside the help folder, the table of contents
// becomes the chapter menu, a help context finds its chapter, and the help
// comes from the stand-in service once per change of its template.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "foundation/tolva_exception.h"
#include "records/help_context_row.h"
#include "shell/help/help_archive.h"
#include "shell/help/help_files.h"
#include "shell/help/help_menu.h"
#include "store/file_data.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "shell_test_support.h"

namespace fs = std::filesystem;

namespace {

using testing_support::TempDir;

// One entry of a test archive. The name goes into the zip as it stands, so it may hold "../",
// backslashes or a trailing slash; link defaults to false, so ordinary entries in the case tables
// give only name and content.
struct THelpTestEntry {
  std::string name;
  std::string content;
  bool link = false;
};

// An archive of these entries; a link entry holds its target as content, as zip tools store links.
void WriteHelpTestZip(const std::string& path, const std::vector<THelpTestEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // A fatal assertion leaves only this helper, not the calling test, which then goes on to work
  // with a missing or unfinished archive.
  ASSERT_NE(archive, nullptr);
  for (const auto& e : entries) {
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only at
    // zip_close. The entries must therefore outlive that call, which is why the loop takes
    // references and not copies.
    zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name;
    // Unix zip tools keep the file mode in the upper 16 bits of the external attributes. A plain
    // file gives 0100644 octal, 0x81A4, stored as 0x81A40000; a link gives 0120777, 0xA1FF, stored
    // as 0xA1FF0000. Without the link type bits the entry would be an ordinary file holding the
    // target's name.
    const zip_uint32_t mode = (e.link ? (S_IFLNK | 0777) : (S_IFREG | 0644));
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// A file that can't be opened gives an empty string, so comparing it with expected text fails
// without throwing. A missing file and an empty one look the same here.
std::string HelpTestFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// In all cases but "link first" a good help.htm comes before the refused entry. An unpacker that
// checked each entry just before writing it would already have replaced the old page, so the test
// holds only if the names are checked ahead of the first write.
TEST(HelpArchive, AHostileEntryRefusesTheWholeArchive) {
  const struct {
    const char* what;
    std::vector<THelpTestEntry> entries;
    // The entry name the exception must mention, spelled as in the archive with its backslashes.
    const char* refused;
  } cases[] = {
      {"parent step", {{"help.htm", "new"}, {"../escaped.htm", "x"}}, "../escaped.htm"},
      {"parent step in a folder", {{"help/help.htm", "new"}, {"help/../../escaped.htm", "x"}}, "help/../../escaped.htm"},
      {"backslash parent step", {{"help\\help.htm", "new"}, {"help\\..\\..\\escaped.htm", "x"}}, "help\\..\\..\\escaped.htm"},
      {"absolute name", {{"help.htm", "new"}, {"/tmp/escaped.htm", "x"}}, "/tmp/escaped.htm"},
      {"absolute backslash name", {{"help.htm", "new"}, {"\\escaped.htm", "x"}}, "\\escaped.htm"},
      {"drive letter", {{"help.htm", "new"}, {"C:\\escaped.htm", "x"}}, "C:\\escaped.htm"},
      {"link", {{"help.htm", "new"}, {"style.css", "/etc/passwd", true}}, "style.css"},
      {"link first", {{"help", "/etc", true}, {"help/help.htm", "new"}}, "help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Two levels below the temporary folder, so that steps upwards still land where the test can
    // look. "../escaped.htm" would come out in data; "help/../../escaped.htm" would reach data
    // too, or the temporary folder itself if its leading "help" stood for the help folder.
    const fs::path helpFolder = fs::path(dir.path()) / "data" / "help";
    fs::create_directories(helpFolder);
    std::ofstream(helpFolder / "help.htm") << "old";
    const std::string archive = dir.path() + "/help.zip";
    WriteHelpTestZip(archive, c.entries);
    try {
      UnpackHelpArchive(archive, helpFolder.string() + "/");
      // Reached only when nothing was thrown; ADD_FAILURE records the failure and the checks below
      // still run.
      ADD_FAILURE() << "unpacked";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_Unable_Read_File));
      // The name may stand in any one of the exception's texts, so they are joined before the
      // search.
      std::string texts;
      for (const auto& t : e.Texts()) texts += t + "\n";
      EXPECT_NE(texts.find(c.refused), std::string::npos) << texts;
    }
    // Nothing written anywhere: the old help stays, no file escaped, no half-unpacked folder.
    EXPECT_EQ(HelpTestFileText(helpFolder / "help.htm"), "old");
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "data" / "escaped.htm"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "escaped.htm"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "data" / "help.new"));
    // Counts the direct entries of the help folder: the old help.htm alone. A style.css or "help"
    // link left behind would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(helpFolder), fs::directory_iterator()), 1);
  }
}

// The same two files are packed in three ways and must end up in the same places, whether or not
// the archive wraps them in a "help" folder.
TEST(HelpArchive, TheHelpReplacesTheFolderWithOrWithoutItsFolderName) {
  const struct {
    const char* what;
    std::vector<THelpTestEntry> entries;
  } cases[] = {
      {"files at the top", {{"help.htm", "new"}, {"pictures/a.png", "png"}}},
      {"the folder itself", {{"help/", ""}, {"help/help.htm", "new"}, {"help/pictures/a.png", "png"}}},
      {"the folder with backslashes", {{"help\\help.htm", "new"}, {"help\\pictures\\a.png", "png"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path helpFolder = fs::path(dir.path()) / "help";
    fs::create_directories(helpFolder);
    // A page the archive doesn't hold. It has to be gone afterwards, which tells replacing the
    // folder from unpacking over it.
    std::ofstream(helpFolder / "stale.htm") << "old";
    const std::string archive = dir.path() + "/help.zip";
    WriteHelpTestZip(archive, c.entries);
    UnpackHelpArchive(archive, helpFolder.string() + "/");
    EXPECT_EQ(HelpTestFileText(helpFolder / "help.htm"), "new");
    EXPECT_EQ(HelpTestFileText(helpFolder / "pictures" / "a.png"), "png");
    EXPECT_FALSE(fs::exists(helpFolder / "stale.htm"));
    // A leading "help" that was not dropped would show up here as help/help/help.htm.
    EXPECT_FALSE(fs::exists(helpFolder / "help"));
  }
}

// The shape a word processor gives its table of contents.
constexpr const char* kHelpTocFixture = R"(<html><body>
<p class=MsoTocHeading>Obsah</p>
<p class=MsoToc2><span><a href="#_Toc0"><span>0.1</span><span>&nbsp;&nbsp; </span><span>Před první kapitolou</span></a></span></p>
<p class=MsoToc1><span><a href="#_Toc1"><span>1</span><span style='mso-tab-count:1'>&nbsp;&nbsp; </span><span>Hlavní okno</span><span style='display: none;mso-hide:screen'>	3</span></a></span></p>
<p class=MsoToc2><span><a href="#_Toc11"><span>1.1</span><span>&nbsp;&nbsp; </span><span>Dlaždice &amp; lišta</span></a></span></p>
<p class=MsoToc1><a href="#_Toc2">2 Bez podkapitol</a></p>
<p class=MsoNormal>Text s <a href="https://www.example.com/x">odkazem</a>.</p>
<h1><a name="_Toc1"></a>1 Hlavní okno</h1>
</body></html>)";

TEST(HelpMenu, TheTableOfContentsBecomesChaptersWithTheirItems) {
  const THelpPageRecords records = ReadHelpPageRecords(kHelpTocFixture);
  // The heading and the four MsoToc1 and MsoToc2 paragraphs count; the MsoNormal paragraph and the
  // h1 do not. Being fatal, the check guards the indexing below.
  ASSERT_EQ(records.tocHeaders.size(), 5u);
  EXPECT_EQ(records.tocHeaders[0].cls, "MsoTocHeading");
  EXPECT_EQ(records.tocHeaders[0].caption, "Obsah");
  // The hidden page number is left out, the no-break blanks are blanks.
  EXPECT_EQ(records.tocHeaders[2].caption, "1 Hlavní okno");
  // The first span's text alone, without the caption that follows it.
  EXPECT_EQ(records.tocHeaders[2].firstText, "1");
  EXPECT_EQ(records.tocHeaders[2].href, "#_Toc1");
  EXPECT_EQ(records.tocHeaders[3].caption, "1.1 Dlaždice & lišta");
  EXPECT_EQ(records.tocHeaders[4].caption, "2 Bez podkapitol");
  EXPECT_EQ(records.tocHeaders[4].tag, "p");
  // Every link, the page's own and the anchors too.
  ASSERT_EQ(records.anchors.size(), 6u);
  EXPECT_EQ(records.anchors[4].href, "https://www.example.com/x");

  const std::string menu = BuildHelpMenuItems(records.tocHeaders);
  const std::string base(kHelpMenuBase);
  // The heading links to the top of the page. Chapter 1 has items and becomes a button with a
  // container, while chapter 2 has none and becomes a plain link. Item 0.1 stands before the first
  // chapter in the page, yet goes into chapter 1's container ahead of 1.1. The caption's "&" is
  // escaped again on the way out.
  const std::string expected =
      "<a style=\"font-size:25px\" href=\"" + base + "#top\">Obsah</a><br>"
      "<button class=\"dropdown-btn\">1 Hlavní okno<i class=\"dropbtn\"></i></button><div class=\"dropdown-container\">"
      "<a id=\"#_Toc0\" style=\"font-size:13px\" href=\"" + base + "#_Toc0\">0.1 Před první kapitolou</a>"
      "<a id=\"#_Toc11\" style=\"font-size:13px\" href=\"" + base + "#_Toc11\">1.1 Dlaždice &amp; lišta</a></div>"
      "<a class=\"nodrop\" href=\"" + base + "#_Toc2\">2 Bez podkapitol</a>";
  EXPECT_EQ(menu, expected);
}

TEST(HelpMenu, ThePageRunsNoScriptOfItsTemplate) {
  const THelpMenuColours colours{"#112233", "#445566"};
  const std::string page = BuildHelpMenuPage(
      "<html><head><script>alert(1)</script></head><body style=\"color:<#headercolor>\" class=\"<#hovercolor>\">"
      "<#content></body></html>",
      "file:///home/u/help/", colours, "<a>x</a>");
  const std::size_t policy = page.find("Content-Security-Policy\" content=\"script-src 'none'\"");
  ASSERT_NE(policy, std::string::npos);
  // A policy given in a meta element governs only what follows it, so it must come before the
  // template's script. The check also passes if the script were dropped, since find then returns
  // npos, the largest value.
  EXPECT_LT(policy, page.find("<script>"));
  EXPECT_NE(page.find("<base href=\"file:///home/u/help/\">"), std::string::npos);
  EXPECT_NE(page.find("color:#112233"), std::string::npos);
  EXPECT_NE(page.find("class=\"#445566\""), std::string::npos);
  // The chapter links take the place of the content mark, and both colours are filled in inside
  // the attributes.
  EXPECT_NE(page.find("<body style=\"color:#112233\" class=\"#445566\"><a>x</a></body>"), std::string::npos);
  // A template without a head still gets the policy first.
  EXPECT_EQ(BuildHelpMenuPage("<body><#content></body>", "/h/", colours, "").rfind("<head><meta http-equiv", 0), 0u);
}

// The number decides when there is one: "1" gives chapter 1 and not 1.1, and the title beside it
// is not used. Without a number, part of a title is enough, as "Dlaždice" finds "1.1 Dlaždice &
// lišta". No match, or neither value, gives an empty target.
TEST(HelpMenu, AHelpContextFindsItsChapterByNumberOrTitle) {
  const THelpPageRecords records = ReadHelpPageRecords(kHelpTocFixture);
  const struct {
    const char* ref;
    const char* title;
    const char* target;
  } cases[] = {
      {"1.1", "", "#_Toc11"},
      {"1", "ignored when a number is given", "#_Toc1"},
      {"", "Dlaždice", "#_Toc11"},
      {"9", "", ""},
      {"", "Nic takového", ""},
      {"", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindHelpTarget(records.anchors, c.ref, c.title), c.target) << c.ref << " / " << c.title;
}

// Context 1800 has a title but no number, the case in which FindHelpTarget goes by title. The bad
// language code "C'Z" still finds row 10 and its number and leaves just the title empty.
TEST(HelpMenu, TheSeededHelpContextsNameTheirChapters) {
  TSeedTables seed("CZ");
  seed.PutSeedFile(ldHelp, "help.json");
  const struct {
    int context;
    const char* language;
    bool found;
    const char* ref;
    const char* title;
  } cases[] = {
      {10, "CZ", true, "1", "Hlavní okno"},
      {2100, "EN", true, "4.2", "Companies"},
      {1800, "CZ", true, "", "Uložení změn"},
      {999, "CZ", false, "", ""},
      {0, "CZ", false, "", ""},
      // Only a language code names a field.
      {10, "C'Z", true, "1", ""},
  };
  for (const auto& c : cases) {
    const THelpContextRow row = ReadHelpContextRow(seed.Tables(), c.context, c.language);
    EXPECT_EQ(row.found, c.found) << c.context;
    EXPECT_EQ(row.ref, c.ref) << c.context;
    EXPECT_EQ(row.title, c.title) << c.context;
  }
}

TEST(HelpAgainstService, TheHelpIsUnpackedOncePerChangeOfItsTemplate) {
  TSeedTables seed("CZ");
  // Declared before the service and the data module, so these folders are destroyed after both of
  // them.
  TempDir serviceData, data, settings;
  testing_support::ServiceProcess service(serviceData.path());
  boost::json::object doc = DefaultSettingsDocument();
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  // The settings with the service's address and licence must be on disk before the data module is
  // built over the same folder.
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", boost::json::serialize(doc),
                                             DataFilePassPhrase()));
  TDataModul dm(TestModuleOptions(data, settings));
  ASSERT_TRUE(dm.Client().LoginUser("admin", "admin123"));
  TServiceClient* client = dm.Client().ServiceClient();
  ASSERT_NE(client, nullptr);
  // File names are appended to this path directly, so it has to end with a separator.
  const std::string folder = dm.State().HelpPath;
  ASSERT_TRUE(DownloadHelp(*client, folder, "EN"));
  const std::string page = HelpTestFileText(folder + "help.htm");
  EXPECT_NE(page.find("class=MsoToc1"), std::string::npos);
  EXPECT_NE(page.find("Data-file grid"), std::string::npos);
  // The hash is kept inside the help folder, so it goes and comes with the pages it belongs to.
  EXPECT_FALSE(HelpTestFileText(folder + ".hash").empty());
  // The same hash again: the folder is not touched.
  std::ofstream(folder + "mine.txt") << "kept";
  // A file planted by the test would vanish if the folder were replaced; its survival shows that
  // the second call left the folder alone.
  ASSERT_TRUE(DownloadHelp(*client, folder, "EN"));
  EXPECT_EQ(HelpTestFileText(folder + "mine.txt"), "kept");
  // Another hash (another language here): replaced.
  ASSERT_TRUE(DownloadHelp(*client, folder, "CZ"));
  EXPECT_FALSE(fs::exists(folder + "mine.txt"));
  EXPECT_NE(HelpTestFileText(folder + "help.htm").find("Tabulka datového souboru"), std::string::npos);
  // The menu template comes from the store too.
  EXPECT_NE(ReadHelpMenuTemplate(*client, "CZ").find("<#content>"), std::string::npos);
  // The help's PDF, named without a second language suffix.
  const std::string pdf = GetTemplateFile(*client, nullptr, HelpPdfName("EN"), "EN", TWait::Wait, {}, "tolva");
  ASSERT_FALSE(pdf.empty());
  // The call returns the path of a local file; rfind with position 0 tests that its content begins
  // with the PDF signature.
  EXPECT_EQ(HelpTestFileText(pdf).rfind("%PDF", 0), 0u);
}

}  // namespace
