// The browser application archive "webapi.zip": put among the shared
// account's templates with a template row whose hash matches the bytes served.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/file_text.h"
#include "client/multipart_form.h"
#include "exchange_client.h"
#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "initial_data_files.h"
#include "service_fixture.h"
#include "support/service_process.h"
#include "web_app_archive.h"

namespace {

namespace json = boost::json;
namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The template rows named "webapi.zip".
std::vector<json::object> WebAppRows(const json::array& rows) {
  std::vector<json::object> found;
  for (const auto& item : rows) {
    const auto& row = item.as_object();
    // The rows are copied, so the result outlives the array it came from. A row without "data" or
    // "n" throws instead of being passed over.
    if (row.at("data").as_object().at("n") == kWebAppArchiveName) found.push_back(row);
  }
  return found;
}

class WebAppArchive : public ServiceFixture {
 protected:
  // Reads the table anew on each call, starting from 0, so rows taken before an install can be
  // held against rows taken after it.
  json::array TemplateRows() { return service_->Database().RowsSince(kGlobalSchema, "template", 0, ""); }
};

TEST_F(WebAppArchive, RowFollowsTheArchiveAndIsRewrittenOnlyWhenItChanges) {
  const fs::path folder = InitialDataFolder(service_->FilesRoot());
  const fs::path archive = dir_ / "built.zip";
  // The fixture's database already holds templates; counting them first shows that the install
  // adds exactly one row and removes none.
  const std::size_t seeded = TemplateRows().size();
  Write(archive, "PK first");

  const std::string hash = InstallWebAppArchive(service_->Database(), archive, folder);
  EXPECT_EQ(testing_support::ReadFileText(folder / kWebAppArchiveName), "PK first");
  // The hash is computed from the copy in the served folder, not from the source archive, because
  // the row has to describe the bytes that clients receive.
  EXPECT_EQ(hash, FileOrTextMD5((folder / kWebAppArchiveName).string()));
  auto rows = WebAppRows(TemplateRows());
  ASSERT_EQ(rows.size(), 1u);
  // A copy, because `rows` is assigned again below while this first state is still compared.
  const json::object first = rows[0];
  EXPECT_EQ(first.at("data").as_object().at("hash"), hash.c_str());
  EXPECT_EQ(first.at("data").as_object().at("lic"), "tolva");
  EXPECT_EQ(first.at("data").as_object().at("lang"), "A") << "one archive for every language";
  EXPECT_EQ(TemplateRows().size(), seeded + 1) << "the seeded templates stay";

  // The same bytes again (every start of the service): the row keeps its stamp.
  EXPECT_EQ(InstallWebAppArchive(service_->Database(), archive, folder), hash);
  rows = WebAppRows(TemplateRows());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("lastmodifieddate"), first.at("lastmodifieddate"));

  // A new build: the same row, the new hash, a newer stamp.
  Write(archive, "PK second");
  const std::string changed = InstallWebAppArchive(service_->Database(), archive, folder);
  EXPECT_NE(changed, hash);
  rows = WebAppRows(TemplateRows());
  ASSERT_EQ(rows.size(), 1u);
  // The id stays while hash and stamp move on: a new build updates the row and does not add a
  // second one.
  EXPECT_EQ(rows[0].at("id"), first.at("id"));
  EXPECT_EQ(rows[0].at("data").as_object().at("hash"), changed.c_str());
  // JSON values compare only for equality, so the stamps are turned into integers before they are
  // ordered.
  EXPECT_GT(rows[0].at("lastmodifieddate").to_number<std::int64_t>(),
            first.at("lastmodifieddate").to_number<std::int64_t>());

  // A missing archive is an error and leaves what was served.
  EXPECT_THROW(InstallWebAppArchive(service_->Database(), dir_ / "missing.zip", folder), ETolvaException);
  EXPECT_EQ(testing_support::ReadFileText(folder / kWebAppArchiveName), "PK second");
  EXPECT_EQ(WebAppRows(TemplateRows())[0].at("data").as_object().at("hash"), changed.c_str());
}

std::string Inflate(const std::string& in) {
  // The output buffer is fixed at 8 << 20 = 8388608 bytes. uncompress takes its capacity in `size`
  // and leaves the real length there. Content that is larger or damaged gives an empty string,
  // which then fails the comparison with the built archive.
  std::string out(8 << 20, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                 static_cast<uLong>(in.size())) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// Names of a zip archive's entries from its local headers, in order.
std::vector<std::string> ZipEntries(const std::string& zip) {
  std::vector<std::string> names;
  // Zip numbers are little-endian: bytes 0A 01 give 0x0A | 0x01 << 8 = 266. The casts to unsigned
  // char keep bytes from 0x80 up from turning negative.
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                                                   static_cast<unsigned char>(zip[at + 1]) << 8); };
  std::size_t at = 0;
  // A local header has 30 fixed bytes, with the name's length at offset 26 and the extra field's
  // at 28; the name follows at 30. The size test keeps both reads inside the string.
  while (at + 30 <= zip.size() && zip.compare(at, 4, "PK\x03\x04") == 0) {
    const std::size_t nameLength = u16(at + 26), extra = u16(at + 28);
    names.push_back(zip.substr(at + 30, nameLength));
    // The next header is found by its signature, starting behind the name and the extra field, so
    // the entry's stored size is not needed. The central directory has another signature, so after
    // the last entry the search finds nothing and the loop ends.
    const std::size_t next = zip.find("PK\x03\x04", at + 30 + nameLength + extra);
    if (next == std::string::npos) break;
    at = next;
  }
  return names;
}

// The program as users start it: the archive this build packed comes down
// through "downloadfile" byte for byte, and the pulled template row names its hash.
TEST(WebAppArchiveProgram, ServesTheBuiltArchiveWithItsHash) {
  // The process id keeps test programs running at the same time apart; the removal clears what an
  // earlier run with the same id may have left.
  const fs::path data = fs::temp_directory_path() / ("tolva-ds-webapp-" + std::to_string(::getpid()));
  fs::remove_all(data);
  const std::string built = testing_support::ReadFileText(fs::path(TOLVA_BINARY_DIR) / "webapp" / kWebAppArchiveName);
  ASSERT_FALSE(built.empty()) << "the build packs webapp/ into webapi.zip";
  {
    // The inner block ends the service object's life before the data folder is removed below.
    testing_support::ServiceProcess service(data.string());
    Client client;
    client.url = service.Url();

    auto x = client.Make(TServiceEndpoint::Download, "downloadfile",
                         R"({"typ":"template","file":"webapi.zip","lic":"tolva","id":0})");
    x.functionName = "download";
    // The answer is multipart, not JSON, so it is taken raw and split by DecodeMultipart below.
    x.rawAnswer = true;
    x.keepAlive = false;
    RunExchange(x, CurlTransportFactory());
    ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
    // The added line break guarantees an end for the Content-Type line even if it is the last
    // header. "Content-Type: " has 14 characters, so `from` points at the value, which holds the
    // boundary.
    const std::string all = x.responseHeaders + "\r\n" + x.result;
    const auto from = all.find("Content-Type: ") + 14;
    const auto sections = DecodeMultipart(all.substr(from, all.find("\r\n", from) - from), x.result);
    ASSERT_EQ(sections.size(), 1u);
    const std::string served = Inflate(sections[0].content);
    EXPECT_EQ(served, built);

    x = client.Run(TServiceEndpoint::Db, "requestupdate", R"(["tolva","template",0])", false);
    ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
    json::array rows;
    const json::value answer = json::parse(x.result);
    // If the answer has no "template" table, `rows` stays empty and the count below fails.
    for (const auto& t : answer.as_array())
      if (t.as_object().at("table") == "template") rows = t.as_object().at("Rows").as_array();
    const auto web = WebAppRows(rows);
    ASSERT_EQ(web.size(), 1u);
    const fs::path copy = data / "served.zip";
    // FileOrTextMD5 is given a path here, so the served bytes go into a file first.
    Write(copy, served);
    EXPECT_EQ(web[0].at("data").as_object().at("hash"), FileOrTextMD5(copy.string()).c_str());
  }
  fs::remove_all(data);

  // The layout the web server unpacks: pages and translate.json at the top
  // (the first entry not naming the folder), static files under api/.
  const auto entries = ZipEntries(built);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), "index.html");
  const std::set<std::string> names(entries.begin(), entries.end());
  for (const char* needed : {"translate.json", "api/static/app.js", "api/css/app.css", "api/images/GHS01.svg",
                             "api/images/GHS09.svg"})
    EXPECT_TRUE(names.count(needed)) << needed;
}

// Every text the browser application asks for exists in the languages it is shown in.
TEST(WebAppArchiveProgram, EveryTranslationKeyHasCzechAndEnglishRows) {
  const json::value keys = json::parse(testing_support::ReadFileText(fs::path(TOLVA_SOURCE_DIR) / "webapp" / "translate.json"));
  const json::value rows = json::parse(testing_support::ReadFileText(fs::path(TOLVA_SEED_DIR) / "tolva" / "translator.web.json"));
  std::set<std::string> present;
  // Builds entries such as "CZ:name" from language and key. A row whose text is empty is left out,
  // so an untranslated key counts as absent.
  for (const auto& row : rows.as_array()) {
    const auto& o = row.as_object();
    if (!o.at("data").as_object().at("t").as_string().empty())
      present.insert(std::string(o.at("lang").as_string()) + ":" + std::string(o.at("data").as_object().at("n").as_string()));
  }
  // Without this check an empty key list would pass, since the loop below would test nothing.
  ASSERT_FALSE(keys.as_array().empty());
  for (const auto& key : keys.as_array())
    for (const char* lang : {"CZ", "EN"})
      EXPECT_TRUE(present.count(std::string(lang) + ":" + std::string(key.as_string()))) << lang << " " << key;
}

}  // namespace
