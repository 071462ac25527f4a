// Deterministic product records: names with diacritics, H and P statements,
// files, amounts and dates, as the safety-data-sheet table holds them.
#include "product_answer.h"

#include <cstdint>
#include <random>

#include <boost/json.hpp>

namespace {

const char* kWords[] = {"Čisticí", "prostředek", "odmašťovač", "ředidlo", "barva", "lak", "tužidlo", "lepidlo",
                        "Řezný", "olej", "kapalina", "chladicí", "Žíravý", "roztok", "průmyslový", "koncentrát",
                        "sprej", "pasta", "emulze", "granulát"};
// The quoted name puts escaped quotes into the JSON text, and QueryValue and QueryPattern select
// on these spellings, so both must change along with the table.
const char* kSuppliers[] = {"Alfa Chem s.r.o.", "Beta Lab a.s.", "Gama Průmysl", "Delta \"Industrie\" GmbH",
                            "Epsilon Kovo", "Zeta Ředidla", "Éta Barvy", "Théta Čistota"};
const char* kH[] = {"H225", "H226", "H302", "H304", "H312", "H314", "H315", "H317", "H318", "H319", "H332",
                    "H335", "H336", "H350", "H361", "H373", "H400", "H410", "H411", "H412"};
const char* kP[] = {"P210", "P233", "P240", "P241", "P261", "P264", "P270", "P273", "P280", "P301+P310",
                    "P303+P361+P353", "P305+P351+P338", "P331", "P370+P378", "P403+P235", "P501"};

// One draw per word, repeats allowed. Another word count shifts the generator, and with it every
// value drawn afterwards.
std::string Name(std::mt19937& rng, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  return s;
}

// The records depend on the order of the draws from the shared rng: adding, dropping or moving one
// changes the later fields and rows. Values inserted into r end up in sp's memory, which has to
// outlive the record.
boost::json::object Record(std::mt19937& rng, std::int64_t id, boost::json::storage_ptr sp) {
  boost::json::object r(sp);
  r["nazev_prod"] = Name(rng, 3) + " " + std::to_string(id);
  r["producer_id"] = static_cast<std::int64_t>(rng() % 5000 + 1);
  r["kategorie"] = static_cast<std::int64_t>(rng() % 12);
  r["typ"] = "smes";
  r["format"] = rng() % 2 ? "pdf" : "docx";
  // Tenths from 1.0 to 9.9: a draw of 37 gives 3.7 + 1.0 = 4.7.
  r["revize"] = static_cast<double>(rng() % 90) / 10.0 + 1.0;
  // Fixed leading digits keep each date valid without a calendar: 2010-01-10 to 2024-09-18.
  r["datum_bl"] = "20" + std::to_string(10 + rng() % 15) + "-0" + std::to_string(1 + rng() % 9) + "-1" +
                  std::to_string(rng() % 9);
  r["datum_expirace"] = "2031-12-31";
  boost::json::array h, p;
  // n is drawn once, in the loop's initialiser, giving 2 to 6 statements; the same one can come
  // twice.
  for (unsigned i = 0, n = 2 + rng() % 5; i < n; ++i) h.emplace_back(kH[rng() % std::size(kH)]);
  for (unsigned i = 0, n = 3 + rng() % 5; i < n; ++i) p.emplace_back(kP[rng() % std::size(kP)]);
  // h uses default storage, so this copies the elements when r lives in an arena and moves them
  // only when the storages match.
  r["h"] = std::move(h);
  r["p"] = std::move(p);
  r["signal"] = rng() % 2 ? "Nebezpečí" : "Varování";
  r["piktogramy"] = boost::json::array{"GHS02", "GHS07", "GHS09"};
  r["dodavatel"] = kSuppliers[rng() % std::size(kSuppliers)];
  r["cas"] = std::to_string(100 + rng() % 900) + "-" + std::to_string(10 + rng() % 90) + "-" +
             std::to_string(rng() % 10);
  // The cast comes before the subtraction because the draw is unsigned: 5 becomes -15 instead of
  // wrapping round. The range is -20 to 99.
  r["bod_vzplanuti"] = static_cast<std::int64_t>(rng() % 120) - 20;
  r["ph"] = -1000;
  boost::json::array files;
  for (unsigned i = 0, n = 1 + rng() % 2; i < n; ++i) {
    files.push_back(boost::json::object{{"name", "BL_" + std::to_string(id) + "_" + std::to_string(i) + ".pdf"},
                                        {"size", static_cast<std::int64_t>(rng() % 2000000)},
                                        {"crc", "9A3F0C1B"},
                                        {"lang", "cs"}});
  }
  r["files"] = std::move(files);
  r["pouziti"] = "Použití: " + Name(rng, 6) + ".\nSkladovat v suchu, chránit před mrazem.";
  r["pozn"] = "Poznámka k výrobku " + Name(rng, 8);
  r["adr"] = static_cast<std::int64_t>(rng() % 2);
  r["un"] = "UN" + std::to_string(1000 + rng() % 2000);
  r["obal"] = boost::json::object{{"typ", "kanystr"}, {"objem", 5 + static_cast<std::int64_t>(rng() % 20)},
                                  {"jednotka", "l"}};
  r["aktivni"] = true;
  return r;
}

}  // namespace

std::string MakeProductAnswer(std::size_t rows) {
  std::mt19937 rng(20261214);
  // One arena for the whole document: millions of small nodes, freed at once.
  boost::json::monotonic_resource arena;
  // This pointer does not own the arena, so the arena is declared first and destroyed after the
  // values in it.
  boost::json::storage_ptr sp(&arena);
  boost::json::array values(sp);
  // The column names fill the first seven slots, so row i starts at 7 * i with its record one
  // further on. BaselineInsert skips this header and reads by these positions.
  for (const char* name : {"id", "data", "lang", "lastmodifieddate", "state", "indexchar", "indexint"}) {
    values.emplace_back(name);
  }
  for (std::size_t i = 1; i <= rows; ++i) {
    const auto id = static_cast<std::int64_t>(i);
    boost::json::object record = Record(rng, id, sp);
    // Copied out before the record is moved into the array and left empty.
    const std::string name(record["nazev_prod"].as_string());
    values.emplace_back(id);
    values.emplace_back(std::move(record));
    values.emplace_back("cs");
    values.emplace_back(static_cast<std::int64_t>(1700000000000 + i));
    values.emplace_back(1);
    values.emplace_back(name);
    values.emplace_back(static_cast<std::int64_t>(rng() % 5000));
  }
  boost::json::object answer(sp);
  answer["fieldCount"] = 7;
  answer["values"] = std::move(values);
  // The header is not counted: 2 rows make 21 values but a rowCount of 2.
  answer["rowCount"] = static_cast<std::int64_t>(rows);
  // The returned text has its own memory and outlives the arena.
  return boost::json::serialize(answer);
}

// The same seed and draw order as MakeProductAnswer, so row i has the same record, name and
// indexInt in both; keep the two loops in step.
std::vector<TProductRow> MakeProductRows(std::size_t rows) {
  std::mt19937 rng(20261214);
  std::vector<TProductRow> out;
  out.reserve(rows);
  for (std::size_t i = 1; i <= rows; ++i) {
    TProductRow row;
    row.id = static_cast<std::int64_t>(i);
    const boost::json::object record = Record(rng, row.id, {});
    row.name = std::string(record.at("nazev_prod").as_string());
    row.data = boost::json::serialize(record);
    row.indexInt = static_cast<std::int64_t>(rng() % 5000);
    out.push_back(std::move(row));
  }
  return out;
}

std::string QueryValue() { return "Gama Průmysl"; }
// Leaves out the Ř, as SQLite's LIKE ignores case only for ASCII letters. One supplier of the
// eight matches, as with QueryValue.
std::string QueryPattern() { return "%edidla%"; }
