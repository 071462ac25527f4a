// The seed data: it loads into a fresh service database, and its reference
// rows hang together (codes, identifiers and cross references).
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "foundation/tolva_error.h"
#include "seed_loader.h"
#include "service_database.h"
#include "store/sqlite_store.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Set by the build as a macro and held as a path, so that "/" can append schema and file names to
// it.
const fs::path kSeed = TOLVA_SEED_DIR;

// A file that cannot be opened leaves the text empty, and json::parse throws on empty text, as
// as_array() does when the root is no array. A bad seed file therefore fails the test that reads
// it instead of passing as a table without rows.
json::array ReadSeedFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str()).as_array();
}

// The rows of one seed table (all its files) in one language (rows of "A" count for every language).
json::array Rows(const std::string& schema, const std::string& table, const std::string& lang = "") {
  // directory_iterator gives files in no fixed order, so callers must not rely on the order of the
  // rows collected here.
  json::array rows;
  for (const auto& file : fs::directory_iterator(kSeed / schema)) {
    // stem() takes off the last extension and the cut at the first dot takes off the part name:
    // "class.part.json" gives "class.part", then "class". Without a dot, find() returns npos and
    // substr() keeps the whole stem.
    const std::string stem = file.path().stem().string();
    if (stem.substr(0, stem.find('.')) != table) continue;
    for (const auto& row : ReadSeedFile(file.path())) {
      // With no language asked for, each row is taken, so a record held in three languages appears
      // three times. With "SK", rows of "SK" and of "A" are taken.
      const std::string rowLang(row.as_object().at("lang").as_string());
      if (lang.empty() || rowLang == lang || rowLang == "A") rows.push_back(row);
    }
  }
  return rows;
}

// A missing field and a field that is not a string both give an empty text, so a number stored
// where text is expected reads as empty. The value itself must be an object, since as_object()
// throws otherwise.
std::string Text(const json::value& data, const char* field) {
  const auto* v = data.as_object().if_contains(field);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Being a set, the result counts distinct codes and not rows. A row without the field adds an
// empty string, and an empty typ switches the filter off.
std::set<std::string> Codes(const json::array& rows, const char* field, const std::string& typ = "") {
  std::set<std::string> codes;
  for (const auto& row : rows) {
    const auto& data = row.as_object().at("data");
    if (typ.empty() || Text(data, "typ") == typ) codes.insert(Text(data, field));
  }
  return codes;
}

// The language rows of one record share its identifier and collapse into one entry here.
std::set<std::int64_t> Ids(const json::array& rows) {
  std::set<std::int64_t> ids;
  for (const auto& row : rows) ids.insert(row.as_object().at("id").as_int64());
  return ids;
}

// Gives each test an empty directory of its own for the service database and the files that
// loading the seed writes out.
class SeedData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's directory.
    dir_ = fs::temp_directory_path() / ("tolva-seed-" + std::to_string(::getpid()));
    // A run that ended early may have left a directory under the same process id, and its old
    // database would no longer be a fresh one. Removing a path that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Runs after the test body has returned, so the databases declared there are already closed when
  // their files are deleted.
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

}  // namespace

// Loads the seed once, then counts the rows of the seed files independently and compares that
// count with the database, table by table, and with the loader's own total.
TEST_F(SeedData, LoadsWholeIntoAFreshDatabaseKeepingEveryLanguageRow) {
  TServiceDatabase db((dir_ / "service.db").string());
  const TSeedReport report = LoadSeed(db, kSeed, dir_ / "files");
  EXPECT_GE(report.schemas, 3);

  int seedRows = 0;
  for (const auto& schema : fs::directory_iterator(kSeed)) {
    // These two directories stand beside the schemas but hold no tables, so their contents are not
    // counted as rows.
    if (!schema.is_directory() || schema.path().filename() == "files" ||
        schema.path().filename() == "operations")
      continue;
    // A table's rows may come in several files ("table.json", "table.part.json").
    std::map<std::string, std::size_t> tableRows;
    for (const auto& file : fs::directory_iterator(schema.path())) {
      const auto stem = file.path().stem().string();
      const auto rows = ReadSeedFile(file.path());
      seedRows += static_cast<int>(rows.size());
      // Files of one table add to one total: 10 rows in "class.json" and 5 in "class.part.json"
      // make 15 for "class", which is what the database must return for that table.
      tableRows[stem.substr(0, stem.find('.'))] += rows.size();
    }
    // Rows of several languages may share an identifier; each must be stored.
    for (const auto& [table, count] : tableRows)
      EXPECT_EQ(db.RowsSince(schema.path().filename().string(), table, 0, "").size(), count)
          << schema.path().filename() << "/" << table;
  }
  // Compares the loader's total with the rows counted above over all schemas, so a file the loader
  // skipped or read twice shows here.
  EXPECT_EQ(report.rows, seedRows);

  // A language asks for its own rows and the rows of every language.
  const auto cz = db.RowsWhere("tolva", "translator", "JsonGet(data,'n') = 'ecaption'", "CZ");
  // ASSERT and not EXPECT, because the next line reads cz[0], which does not exist in an empty
  // result.
  ASSERT_EQ(cz.size(), 1u);
  EXPECT_EQ(cz[0].as_object().at("data").as_object().at("t"), "Chyba");
  const auto en = db.RowsWhere("tolva", "translator", "JsonGet(data,'n') = 'ecaption'", "EN");
  ASSERT_EQ(en.size(), 1u);
  EXPECT_EQ(en[0].as_object().at("data").as_object().at("t"), "Error");
  // The language is part of a row's key: both rows carry the same identifier and still exist side
  // by side.
  EXPECT_EQ(en[0].as_object().at("id"), cz[0].as_object().at("id")) << "one record, two languages";
}

TEST_F(SeedData, IdentifiersLieInTheirSchemasRange) {
  for (const auto& schema : fs::directory_iterator(kSeed)) {
    if (!schema.is_directory() || schema.path().filename() == "files" ||
        schema.path().filename() == "operations")
      continue;
    // Only the "tolva" schema holds global identifiers, 1 to 1999999; the other schemas must keep
    // out of that range.
    const bool global = schema.path().filename() == "tolva";
    // Keys are unique per table, across all of the table's files.
    std::map<std::string, std::set<std::pair<std::int64_t, std::string>>> keysOfTable;
    for (const auto& file : fs::directory_iterator(schema.path())) {
      const auto stem = file.path().stem().string();
      // A reference into the outer map, so the files of one table share one set and a key repeated
      // in a second file is noticed too.
      auto& keys = keysOfTable[stem.substr(0, stem.find('.'))];
      for (const auto& row : ReadSeedFile(file.path())) {
        const auto& o = row.as_object();
        const std::int64_t id = o.at("id").as_int64();
        // Comparing two booleans checks both directions at once. Identifier 5 passes in "tolva"
        // and fails in "demo"; 2000001 fails in "tolva" and passes in "demo".
        EXPECT_EQ(global, id > 0 && id < 2000000) << file.path() << " id " << id;
        EXPECT_TRUE(o.at("data").is_object()) << file.path() << " id " << id;
        // emplace() reports false when the pair is already in the set. Identifier 7 in CZ and
        // again in EN passes, while 7 twice in CZ fails.
        EXPECT_TRUE(keys.emplace(id, std::string(o.at("lang").as_string())).second)
            << file.path() << " repeats id " << id << " in one language";
      }
    }
  }
}

TEST_F(SeedData, EveryErrorMessageIsTranslated) {
  // These codes must have no text at all: the loop below expects a count of 0 for them and 1 for
  // the others. A code that comes into use has to leave this list when its text is added.
  const std::set<int> reserved = {1, 2, 38, 45, 48};
  for (const std::string lang : {"CZ", "EN"}) {
    const auto keys = Codes(Rows("tolva", "translator", lang), "n");
    // Message keys are "e" and the code, from "e0" up to one below kErrorCodeCount, so raising
    // that constant demands new rows in the seed.
    for (int code = 0; code < kErrorCodeCount; ++code)
      EXPECT_EQ(keys.count("e" + std::to_string(code)), reserved.count(code) ? 0u : 1u)
          << lang << " e" << code;
    for (const char* key : {"ecaption", "elog", "m1", "cmb_dng", "symbolsort", "yes", "no"})
      EXPECT_EQ(keys.count(key), 1u) << lang << " " << key;
  }
  // Placeholders the messages are formatted with.
  std::map<std::string, std::string> cz;
  for (const auto& row : Rows("tolva", "translator", "CZ")) {
    const auto& data = row.as_object().at("data");
    cz[Text(data, "n")] = Text(data, "t");
  }
  // operator[] creates an empty text for a missing key, and find() returns npos in it, so a
  // missing row fails this check as well. "e5" is the opposite case, a message that must hold no
  // percent sign.
  EXPECT_NE(cz["e9"].find("%d"), std::string::npos);
  EXPECT_NE(cz["e21"].find('%'), std::string::npos);
  EXPECT_NE(cz["e61"].find('%'), std::string::npos);
  EXPECT_EQ(cz["e5"].find('%'), std::string::npos);
}

// A key without its row in a program language shows that language the Czech text,
// or worse the key itself; placeholders must survive the translation.
TEST_F(SeedData, EveryTextKeyHasItsRowInEveryProgramLanguage) {
  std::map<std::string, std::map<std::string, std::string>> texts;  // key -> language -> text
  // Read without a language filter, so each row is filed under the language it names. A row of "A"
  // lands under "A" and does not stand in for CZ, SK or EN below.
  for (const auto& row : Rows("tolva", "translator")) {
    const auto& o = row.as_object();
    texts[Text(o.at("data"), "n")][std::string(o.at("lang").as_string())] = Text(o.at("data"), "t");
  }
  ASSERT_FALSE(texts.empty());
  for (const auto& [key, byLanguage] : texts)
    for (const char* lang : {"CZ", "SK", "EN"}) {
      const auto text = byLanguage.find(lang);
      if (text == byLanguage.end()) {
        // Records the gap and goes on with the next language, so one run lists all missing rows
        // instead of stopping at the first.
        ADD_FAILURE() << key << " has no " << lang << " row";
        continue;
      }
      const auto cz = byLanguage.find("CZ");
      // Applies only where the Czech text holds a percent sign. For a Czech "%d" the check is that
      // the other text holds a percent sign too; the kind and number of placeholders are not
      // compared.
      if (cz != byLanguage.end() && cz->second.find('%') != std::string::npos) {
        EXPECT_NE(text->second.find('%'), std::string::npos) << key << " " << lang << " lost its placeholder";
      }
    }
}

TEST_F(SeedData, StatementsAndPictogramsAreComplete) {
  for (const std::string lang : {"CZ", "EN"}) {
    const auto rows = Rows("tolva", "ghshp", lang);
    // Compared as a whole set, so an extra pictogram code fails just as a missing one does.
    const auto pictograms = Codes(rows, "veta", "GHS");
    EXPECT_EQ(pictograms, (std::set<std::string>{"GHS01", "GHS02", "GHS03", "GHS04", "GHS05",
                                                 "GHS06", "GHS07", "GHS08", "GHS09"}));
    // Rows of typ "H" also include the "EUH" statements and combined ones, whose code is one
    // string such as "H300/310/330" and is looked up in that form.
    const auto h = Codes(rows, "veta", "H");
    for (const char* code : {"H200", "H225", "H290", "H300", "H314", "H350i", "H360FD", "H373",
                             "H400", "H410", "H420", "EUH066", "H300/310/330"})
      EXPECT_EQ(h.count(code), 1u) << lang << " " << code;
    // Counts distinct codes, so a statement repeated in several rows does not help to reach 60.
    EXPECT_GE(Codes(rows, "veta", "P").size(), 60u) << lang;
    for (const auto& row : rows) EXPECT_FALSE(Text(row.as_object().at("data"), "t").empty());
  }
}

TEST_F(SeedData, SlovakStatementsCoverTheClassifiedSubstances) {
  // No typ is given, so this set holds the H and the P statements together and serves both lookups
  // below.
  const auto sk = Codes(Rows("tolva", "ghshp", "SK"), "veta");
  for (const auto& row : Rows("tolva", "annexvi")) {
    const auto& d = row.as_object().at("data").as_object();
    const std::string h(d.at("h").as_string());
    if (h == "H225" || h == "H314" || h == "H315" || h == "H319" || h == "H336" || h == "H361d" || h == "H373" ||
        h == "H304") {
      EXPECT_EQ(sk.count(h), 1u) << h;
    }
  }
  for (const auto& row : Rows("tolva", "hghs")) {
    const auto& d = row.as_object().at("data").as_object();
    // The precautionary statements are checked in Slovak only for the rows of these two classes;
    // rows of other classes are passed over.
    if (d.at("class").as_int64() != 21 && d.at("class").as_int64() != 62) continue;
    for (const auto& code : d.at("pdur").as_array()) EXPECT_EQ(sk.count(std::string(code.as_string())), 1u) << code;
  }
  // A demo product's label in Slovak: no statement falls back to another language.
  for (const char* file : {"t2000001", "t2000002"})
    for (const auto& row : Rows("demo", file))
      for (const char* list : {"h", "p"})
        for (const auto& code : row.as_object().at("data").as_object().at(list).as_array())
          if (code.as_string().starts_with("H") || code.as_string().starts_with("P"))
            EXPECT_EQ(sk.count(std::string(code.as_string())), 1u) << file << " " << code;
  const auto names = Codes(Rows("tolva", "class", "SK"), "cl");
  for (const char* cl : {"Flam. Liq. 2", "Skin Corr. 1A", "Repr. 2", "Asp. Tox. 1"}) EXPECT_EQ(names.count(cl), 1u) << cl;
  // Every hazard class has its Slovak name: a Slovak card leaves out a class it cannot name.
  std::set<std::int64_t> slovak;
  for (const auto& row : Rows("tolva", "class", "SK")) slovak.insert(row.as_object().at("id").as_int64());
  // Classes are matched by identifier, because the name differs from language to language while
  // the identifier stays the same.
  for (const auto& row : Rows("tolva", "class", "CZ"))
    EXPECT_EQ(slovak.count(row.as_object().at("id").as_int64()), 1u) << json::serialize(row);
}

TEST_F(SeedData, LimitsAndTransportRowsNameKnownSubstances) {
  std::set<std::string> cas;
  // The substance table's "c" values are what the limit rows below refer to in their "cas" field.
  for (const auto& row : Rows("tolva", "eccs", "CZ")) cas.insert(Text(row.as_object().at("data"), "c"));
  for (const char* table : {"pelnpk", "pelnpkeu"})
    for (const std::string lang : {"CZ", "SK", "EN"}) {
      const auto rows = Rows("tolva", table, lang);
      // The minimum matters because the loop after it checks nothing when a language has no rows.
      EXPECT_GE(rows.size(), 10u) << table << " " << lang;
      for (const auto& row : rows) EXPECT_EQ(cas.count(Text(row.as_object().at("data"), "cas")), 1u) << row;
    }
  for (const std::string lang : {"CZ", "SK", "EN"})
    for (const auto& row : Rows("tolva", "adr", lang)) {
      const auto& d = row.as_object().at("data");
      // Four characters of text, so leading zeros count. A number stored as a JSON number would
      // read as empty through Text() and fail here.
      EXPECT_EQ(Text(d, "un").size(), 4u) << row;
      EXPECT_FALSE(Text(d, "t").empty()) << row;
    }
}

// Builds lookup sets of the known codes and identifiers first, then walks the rows that refer to
// them. A new kind of reference in the seed needs its own set and its own check here.
TEST_F(SeedData, ReferencesResolve) {
  const auto statements = Rows("tolva", "ghshp", "CZ");
  const auto h = Codes(statements, "veta", "H");
  const auto p = Codes(statements, "veta", "P");
  const auto pictograms = Codes(statements, "veta", "GHS");
  const auto classes = Ids(Rows("tolva", "class", "CZ"));
  const auto substances = Ids(Rows("tolva", "eccs", "CZ"));
  const auto producers = Ids(Rows("tolva", "producer"));
  std::set<std::string> indexNumbers;
  for (const auto& row : Rows("tolva", "eccs", "CZ"))
    indexNumbers.insert(Text(row.as_object().at("data"), "i"));

  for (const auto& row : Rows("tolva", "hghs")) {
    const auto& d = row.as_object().at("data").as_object();
    EXPECT_EQ(h.count(std::string(d.at("h").as_string())), 1u) << d;
    EXPECT_EQ(classes.count(d.at("class").as_int64()), 1u) << d;
    const auto pict = std::string(d.at("ghstyp").as_string());
    // A row may go without a pictogram, but one that is named must exist among the "GHS" codes.
    EXPECT_TRUE(pict.empty() || pictograms.count(pict)) << d;
    for (const auto& code : d.at("pdur").as_array())
      EXPECT_EQ(p.count(std::string(code.as_string())), 1u) << d;
  }
  for (const auto& row : Rows("tolva", "annexvi")) {
    const auto& d = row.as_object().at("data").as_object();
    EXPECT_EQ(indexNumbers.count(std::string(d.at("i").as_string())), 1u) << d;
    EXPECT_EQ(classes.count(d.at("classno").as_int64()), 1u) << d;
    EXPECT_EQ(h.count(std::string(d.at("h").as_string())), 1u) << d;
    // An organ key without its text would print the key itself on labels and cards.
    if (const std::string organs = Text(row.as_object().at("data"), "o"); !organs.empty())
      for (const std::string lang : {"CZ", "SK", "EN"})
        EXPECT_EQ(Codes(Rows("tolva", "annexorgan", lang), "key").count(organs), 1u) << lang << " " << d;
  }
  const auto workplaces = Ids(Rows("demo", "t2000001_aoulist"));
  // Maps a sheet's identifier to its product name. Looking up an unknown identifier gives an empty
  // name, which differs from the product's name, itself checked to be filled, so a dangling
  // reference fails too.
  std::map<std::int64_t, std::string> sheetNames;
  for (const auto& row : Rows("demo", "msds"))
    sheetNames[row.as_object().at("id").as_int64()] =
        std::string(row.as_object().at("data").as_object().at("nazev_prod").as_string());
  // The expected row counts are exact, so adding a product to either file means changing the
  // number here.
  for (const auto& [file, count] : {std::pair{"t2000001", 21u}, std::pair{"t2000002", 21u}}) {
    const auto items = Rows("demo", file);
    EXPECT_EQ(items.size(), count);
    for (const auto& row : items) {
      const auto& d = row.as_object().at("data").as_object();
      EXPECT_FALSE(d.at("nazev_prod").as_string().empty());
      // A product's sheet is its own, not another product's.
      if (const auto* sheet = d.if_contains("bl"); sheet && !sheet->as_string().empty())
        EXPECT_EQ(sheetNames[std::stoll(std::string(sheet->as_string()))], d.at("nazev_prod").as_string()) << d;
      EXPECT_EQ(producers.count(d.at("producer_id").as_int64()), 1u) << d;
      // An empty component list would let the loop below pass without checking anything.
      ASSERT_FALSE(d.at("items").as_array().empty()) << d;
      // A component is an array whose first element is the identifier of the substance.
      for (const auto& component : d.at("items").as_array())
        EXPECT_EQ(substances.count(component.as_array().at(0).as_int64()), 1u) << d;
      for (const auto& cls : d.at("class").as_array()) EXPECT_EQ(classes.count(cls.as_int64()), 1u);
      for (const auto& code : d.at("h").as_array())
        EXPECT_EQ(h.count(std::string(code.as_string())), 1u) << d;
      for (const auto& code : d.at("p").as_array())
        EXPECT_EQ(p.count(std::string(code.as_string())), 1u) << d;
      // The first element is again an identifier, but here stored as text, so it is converted
      // first; std::stoll throws when the text does not start with a number.
      for (const auto& place : d.at("aou").as_array())
        EXPECT_EQ(workplaces.count(std::stoll(std::string(place.as_array().at(0).as_string()))), 1u);
    }
  }
}

TEST_F(SeedData, TableDefinitionsHaveCaptionsInBothLanguages) {
  const auto info = Rows("tolva", "tableinfo");
  std::map<std::string, std::set<std::string>> fields;
  // Column names are gathered per table name, so several definition rows for one table would add
  // up.
  for (const auto& row : info) {
    const auto& d = row.as_object().at("data");
    for (const auto& col : d.at("cols").as_array())
      fields[Text(d, "n")].insert(std::string(col.as_array().at(0).as_string()));
  }
  for (const char* table : {"translator", "languages", "ghshp", "hghs", "class", "eccs", "company",
                            "files", "users", "table", "aoulist", "aoui", "producer", "storage", "distributor",
                            "svhc"})
    EXPECT_TRUE(fields.count(table)) << table;
  for (const std::string lang : {"CZ", "EN"}) {
    std::set<std::string> captioned;
    for (const auto& row : Rows("tolva", "translator", lang)) {
      const auto& d = row.as_object().at("data");
      // The translator table mixes ordinary texts with table captions; only rows of typ "1" carry
      // the "cols" list that is read below.
      if (Text(d, "typ") != "1") continue;
      captioned.insert(Text(d, "n"));
      // A captioned column must exist in the table's definition. For a table without a definition
      // operator[] gives an empty set, so its columns fail.
      for (const auto& col : d.at("cols").as_array())
        EXPECT_EQ(fields[Text(d, "n")].count(std::string(col.as_array().at(0).as_string())), 1u)
            << lang << " " << Text(d, "n");
    }
    // The other direction goes by table only: each defined table needs a caption row in this
    // language, but a single column without a caption is not reported.
    for (const auto& [table, cols] : fields) EXPECT_TRUE(captioned.count(table)) << lang << " " << table;
  }
}

TEST_F(SeedData, ARecordHeldPerLanguageIsWrittenAndDeletedInEveryLanguage) {
  TServiceDatabase db((dir_ / "service.db").string());
  // Writes the same identifier each time, so the calls differ only in language and text and show
  // what a second write replaces.
  auto write = [&](const std::string& lang, const std::string& text) {
    TServiceRow row;
    row.id = 77;
    row.lang = lang;
    row.data = json::serialize(json::object{{"n", "x"}, {"t", text}});
    return db.WriteRow("tolva", "translator", row, "admin", 1);
  };
  write("CZ", "jedna");
  write("EN", "one");
  write("EN", "one again");  // replaces the English row only
  const auto en = db.RowsWhere("tolva", "translator", "", "EN");
  ASSERT_EQ(en.size(), 1u);
  EXPECT_EQ(en[0].as_object().at("data").as_object().at("t"), "one again");
  // Taken before the deletion, so that RowsSince() below can be asked for what changed from this
  // moment on.
  const std::int64_t before = en[0].as_object().at("lastmodifieddate").as_int64();
  ASSERT_EQ(db.RowsWhere("tolva", "translator", "", "CZ").size(), 1u);

  // The call names no language, and one deletion has to cover the CZ and the EN row.
  ASSERT_TRUE(db.DeleteRow("tolva", "translator", 77, "admin"));
  EXPECT_TRUE(db.RowsWhere("tolva", "translator", "", "").empty());
  // Deleting leaves a row of state 0 for each language. RowsWhere() no longer shows it but
  // RowsSince() does, which is how a client that pulls changes in either language learns of the
  // deletion.
  for (const std::string lang : {"CZ", "EN"}) {
    const auto changes = db.RowsSince("tolva", "translator", before, lang);
    ASSERT_EQ(changes.size(), 1u) << lang;
    EXPECT_EQ(changes[0].as_object().at("state"), 0) << lang;
    EXPECT_EQ(changes[0].as_object().at("lang").as_string(), lang);
  }
}

// A client names a record by "rowid" in its conditions: every language's row
// of the record answers, also in a database made before that column existed.
TEST_F(SeedData, ConditionOnRowIdSelectsEveryLanguageOfTheRecord) {
  // Kept in a variable because the same database file is opened several times below.
  const std::string path = (dir_ / "service.db").string();
  {
    // The inner block closes this database before the table is altered through another connection.
    TServiceDatabase db(path);
    LoadSeed(db, kSeed, dir_ / "files");
  }
  // The order matters: the first pass checks the database as loaded, the second drops the column
  // and opens the file again, which must bring the column back with its values.
  for (const bool older : {false, true}) {
    // The temporary store is closed at the end of this statement, before the service database
    // opens the file.
    if (older) SqliteStore(path).ExecuteBatch(R"(ALTER TABLE "tolva.eccs" DROP COLUMN ROWID;)");
    TServiceDatabase db(path);
    // In an ordinary SQLite table without a column of this name, "rowid" means the built-in row
    // number, which belongs to a single row. Three languages in the answer therefore show that the
    // real column is used.
    const auto rows = db.RowsWhere("tolva", "eccs", "rowid = 1", "ALL");
    std::set<std::string> langs;
    for (const auto& row : rows) {
      EXPECT_EQ(row.as_object().at("id"), 1) << older;
      langs.insert(std::string(row.as_object().at("lang").as_string()));
    }
    EXPECT_EQ(langs, (std::set<std::string>{"CZ", "EN", "SK"})) << older;
    EXPECT_EQ(db.RowsWhere("tolva", "eccs", "rowid = 1", "EN").size(), 1u) << older;
  }
}
