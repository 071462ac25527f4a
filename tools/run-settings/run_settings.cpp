// tolva-run-settings <settings folder> <service address> [customer]: writes the
// program's settings file with the default settings and that data service,
// so that `make run` starts the program on the stand-in service.
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "store/file_data.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: tolva-run-settings <settings folder> <service address> [customer]\n");
    return 2;
  }
  const std::string url = argv[2];
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    std::fprintf(stderr, "the service address must be an http(s) address\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  boost::json::object settings = DefaultSettingsDocument();
  settings["url"] = url;
  if (argc == 4) settings["lic"] = argv[3];
  const auto path = std::filesystem::path(argv[1]) / "tolva.ini";
  if (!TolvaCrypt::WriteScrambledFile(path, boost::json::serialize(settings), DataFilePassPhrase())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
