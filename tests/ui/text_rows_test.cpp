// Every text key the code looks up, every control's object name and every
// other object name that has a translation row at all, has its CZ, SK and EN
// rows in the stand-in's seed.
// The keys and names are read from the sources, so a new window is checked
// without anybody listing it here.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Name -> languages of its rows, over every translator seed file.
std::map<std::string, std::set<std::string>> SeedRows() {
  std::map<std::string, std::set<std::string>> rows;
  for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SOURCE_DIR) / "dataservice/seed/tolva")) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("translator", 0) != 0 || entry.path().extension() != ".json") continue;
    const boost::json::value seed = boost::json::parse(ReadFile(entry.path()));
    for (const boost::json::value& row : seed.as_array()) {
      const boost::json::object& o = row.as_object();
      rows[std::string(o.at("data").at("n").as_string())].insert(std::string(o.at("lang").as_string()));
    }
  }
  return rows;
}

std::string WithoutTrailingDigits(std::string name) {
  while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

// A control's name starts with its kind; a kind alone ("lbl_") is a prefix completed at run time.
bool IsControlName(const std::string& name) {
  static const std::regex control(R"re((btn|chck|cmb|edt|lbl|rb|spin)_\w+)re");
  return std::regex_match(name, control);
}

struct TUse {
  std::string name;
  std::string file;
};

// Literal keys given to the translation lookups, and literal object names.
void CollectUses(std::vector<TUse>& keys, std::vector<TUse>& names) {
  static const std::regex key(
      R"re(\b(?:TranslatedText|TranslatorFieldText)\s*\([^,;"]*,\s*"([A-Za-z_]\w*)"|\bTranslated\s*\(\s*"([A-Za-z_]\w*)")re");
  static const std::regex name(R"re(setObjectName\(\s*(?:QStringLiteral|QLatin1String)\(\s*"([A-Za-z_]\w*)")re");
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TOLVA_SOURCE_DIR) / "src")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string text = ReadFile(entry.path());
    const std::string file = fs::relative(entry.path(), TOLVA_SOURCE_DIR).string();
    // The patterns are tried only where a call starts (a whole file is slow to scan with std::regex).
    std::smatch m;
    for (const char* word : {"Translat", "setObjectName"}) {
      for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::string window = text.substr(at > 0 ? at - 1 : 0, 240);
        if (std::regex_search(window, m, key) && m.position(0) <= 1)
          keys.push_back({m[1].matched ? m[1].str() : m[2].str(), file});
        else if (std::regex_search(window, m, name) && m.position(0) <= 1)
          names.push_back({m[1].str(), file});
      }
    }
  }
}

}  // namespace

TEST(TextRows, EveryKeyAndTranslatedNameHasItsThreeLanguages) {
  const auto rows = SeedRows();
  std::vector<TUse> keys, names;
  CollectUses(keys, names);
  ASSERT_GT(keys.size(), 20u);  // the sources were found
  const std::set<std::string> all = {"CZ", "EN", "SK"};
  const auto languages = [&rows](const std::string& name) -> const std::set<std::string>* {
    if (auto it = rows.find(name); it != rows.end()) return &it->second;
    if (auto it = rows.find(WithoutTrailingDigits(name)); it != rows.end()) return &it->second;
    return nullptr;
  };
  for (const TUse& use : keys) {
    // The template menu lists the report templates a deployment brings; the stand-in seeds none.
    if (use.name == "templatemenu") continue;
    const auto* found = languages(use.name);
    EXPECT_TRUE(found && *found == all) << "text key " << use.name << " (" << use.file << ") lacks a CZ, SK or EN row";
  }
  for (const TUse& use : names) {
    const auto* found = languages(use.name);
    // A name without any row is a part (a window, panel, page or group), unless it names a control.
    if (!found && !IsControlName(use.name)) continue;
    EXPECT_TRUE(found && *found == all) << "object name " << use.name << " (" << use.file
                                        << ") lacks a CZ, SK or EN row";
  }
}
