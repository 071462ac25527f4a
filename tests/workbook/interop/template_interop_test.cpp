// A filled template as a user sees it: LibreOffice opens the saved file and
// shows the filled rows and the recalculated totals.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "workbook/template_filler.h"
#include "workbook/template_source.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {
// Reads the bytes as they are, without newline conversion; a file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(TemplateInterop, LibreOfficeShowsTheFilledExample) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string folder = std::string(TOLVA_SOURCE_DIR) + "/templates";
  Workbook book = buildTemplateSource(ReadFile(folder + "/example.tmpl"), folder);
  TemplateData data;
  // The amounts below are JSON strings. This option makes numbers of them, "1 000,5" becoming
  // 1000.5, without which the total could not add them up.
  data.options.convertTextToValues = true;
  data.setText("title", "Sklad");
  data.setText("created", "5.3.2020");
  data.setText("note", "Poznámka");
  data.setTable("groups", JsonRecordSource::fromArray(boost::json::parse(
                              R"([{"id":1,"name":"Kyseliny"},{"id":2,"name":"Zásady"}])").as_array()));
  // The Filter values 1, 2, 1 match the ids of the groups above, so the records are given out of
  // group order: the first and third belong to Kyseliny, the second to Zásady.
  data.setTable("record", JsonRecordSource::fromArray(boost::json::parse(R"([
      {"c0":"A1","c1":"Kyselina sírová","c2":"10","Filter":1},
      {"c0":"B1","c1":"Hydroxid sodný","c2":"1 000,5","Filter":2},
      {"c0":"A2","c1":"Kyselina dusičná","c2":"30","Filter":1}])").as_array()));
  fillTemplate(book, data);

  // The process id in the name keeps test runs at the same time out of each other's folder and
  // profile.
  auto dir = std::filesystem::temp_directory_path() / ("tolva-template-interop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  writeXlsxFile(book, (dir / "filled.xlsx").string());
  // A profile of its own, so that a running LibreOffice does not take the job.
  std::string command = "cd '" + dir.string() + "' && LANG=C.UTF-8 LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://" + dir.string() +
                        "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                        "filled.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The text is read before the folder is removed, as the checks below work on it.
  std::string csv = ReadFile(dir / "filled.csv");
  std::filesystem::remove_all(dir);
  EXPECT_NE(csv.find("A1,Kyselina sírová,10"), std::string::npos) << csv;
  EXPECT_NE(csv.find("B1,Hydroxid sodný,1000.5"), std::string::npos) << csv;
  // The total is 10 + 1000.5 + 30 = 1040.5 over both groups, calculated by LibreOffice from the
  // filled cells.
  EXPECT_NE(csv.find("Celkem,1040.5"), std::string::npos) << csv;
}
