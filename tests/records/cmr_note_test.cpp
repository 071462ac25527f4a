// Consignment notes: points of the small-quantity exemption worked out by hand
// from ADR 1.1.3.6, mixed loads after ADR 7.5.2, and the note's arrays.
#include <gtest/gtest.h>

#include <QByteArray>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "foundation/format_settings.h"
#include "foundation/tolva_exception.h"
#include "records/cmr_item.h"
#include "seed_store.h"

namespace {

TCMRLine CmrLine(const char* product, const char* category, double quantity, const char* lq1 = "") {
  TCMRLine line;
  line.ProductID = product;
  line.ProductText = std::string("P ") + product;
  line.Name = product;
  line.Category = category;
  line.Quantity = quantity;
  line.LQ1 = lq1;
  line.UnitName = "kg";
  return line;
}

const TCMRPointsTexts kTexts{"item", "no exemption", "below", "above", "Category"};

// ADR 1.1.3.6.3: maxima 0 / 20 / 333 / 1000 / unlimited; 1000 / maximum points
// per unit (50, 3, 1); the load is exempt when no maximum is passed and the
// points of all lines sum to at most 1000.
TEST(CmrPoints, LoadsWorkedOutByHand) {
  struct Case {
    const char* what;
    TCMRLines lines;
    double exact;  // sum of the counted lines' points, unrounded
    int shown;     // the same rounded once
    int exceeded;  // first category over its maximum, -1 none
    bool below;
    const char* summary;
  } cases[] = {
      // 21 kg x 50 = 1050; 21 kg > 20 kg.
      {"21 kg category 1", {CmrLine("a", "1", 21)}, 1050, 1050, 1, false, "above (1050/1000)"},
      // 333.4 kg x 3 = 1000.2; 333.4 kg > 333 kg.
      // Shown rounded up: 1000 would read as still exempt.
      {"333.4 kg category 2", {CmrLine("a", "2", 333.4)}, 1000.2, 1000, 2, false, "above (1001/1000)"},
      // A category typed with a blank is still that category.
      {"category typed as \"2 \"", {CmrLine("a", "2 ", 100)}, 300, 300, -1, true, "below (300/1000)"},
      // 166.8 x 3 = 500.4 and 500.4 x 1 = 500.4: 1000.8, though each line alone rounds to 500.
      {"categories 2 and 3 above 1000 only unrounded",
       {CmrLine("a", "2", 166.8), CmrLine("b", "3", 500.4)}, 1000.8, 1001, -1, false, "above (1001/1000)"},
      // 100 x 3 + 700 x 1 = 1000: still exempt.
      {"exactly 1000", {CmrLine("a", "2", 100), CmrLine("b", "3", 700)}, 1000, 1000, -1, true, "below (1000/1000)"},
      // A category-0 line is never exempt and counts no points itself.
      {"category 0", {CmrLine("a", "0", 1), CmrLine("b", "3", 10)}, 10, 10, 0, false, "item P a <br>no exemption"},
      // Below its limited quantity (1 L) a line is not counted.
      {"below its LQ value", {CmrLine("a", "2", 0.5, "1 L")}, 0, 0, -1, true, "below (0/1000)"},
      // "0,5 L" keeps its decimal point: 0.6 is not below it.
      {"LQ 0,5 L", {CmrLine("a", "2", 0.6, "0,5 L")}, 1.8, 2, -1, true, "below (2/1000)"},
      // Empty, unknown and out-of-range categories count as category 4: never counted.
      {"category 4 and unknown",
       {CmrLine("a", "4", 5000), CmrLine("b", "", 5000), CmrLine("c", "7", 5000)}, 0, 0, -1, true, "below (0/1000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TUlimitRecord record;
    TCMRClass::CalcSmallQuantityPoints(record, c.lines);
    ASSERT_EQ(record.Rows.size(), c.lines.size());
    EXPECT_NEAR(TCMRClass::CountedPointsExact(record), c.exact, 1e-9);
    EXPECT_EQ(TCMRClass::CountedPoints(record), c.shown);
    EXPECT_EQ(TCMRClass::FirstExceededCategory(record), c.exceeded);
    EXPECT_EQ(TCMRClass::IsBelowLimit(record), c.below);
    EXPECT_EQ(TCMRClass::PointsSummaryText(record, kTexts), c.summary);
  }
}

TEST(CmrPoints, RowsOfThePointsTable) {
  TUlimitRecord record;
  TCMRLine odd = CmrLine("a \"x\"", "3", 2.5);
  odd.Package = "5";
  odd.Amount = "2";
  odd.UN = "1170";
  TCMRClass::CalcSmallQuantityPoints(
      record, {odd, CmrLine("b", "3", 3.5), CmrLine("c", "", 8), CmrLine("d", "0", 1), CmrLine("e", "3", 0.4)});
  const boost::json::value table = boost::json::parse(TCMRClass::PointsTableJSON(record, kTexts));
  const auto& rows = table.as_array();
  ASSERT_EQ(rows.size(), 6u);  // five lines and the summary of category 3
  const auto field = [&](std::size_t row, const char* name) {
    const auto& value = rows[row].as_object().at(name);
    return value.is_string() ? std::string(value.as_string()) : std::to_string(value.as_int64());
  };
  // 2.5 and 3.5 points round to the even neighbours 2 and 4; below 1 shows "-".
  EXPECT_EQ(field(0, "prod_id"), "P a \"x\"");
  EXPECT_EQ(field(0, "point"), "2");
  EXPECT_EQ(field(0, "koef"), "1000");
  EXPECT_EQ(field(0, "mnozstvi"), "2.50");
  EXPECT_EQ(field(0, "baleni"), "5 kg");
  EXPECT_EQ(field(0, "status"), "0");
  EXPECT_EQ(field(1, "point"), "4");
  EXPECT_EQ(field(4, "point"), "-");
  // Unknown category: "-" for category, coefficient, quantity and points.
  EXPECT_EQ(field(2, "podlimit"), "-");
  EXPECT_EQ(field(2, "koef"), "-");
  EXPECT_EQ(field(2, "mnozstvi"), "-");
  EXPECT_EQ(field(2, "status"), "1");
  EXPECT_EQ(field(3, "status"), "2");
  EXPECT_EQ(field(5, "status"), "3");
  EXPECT_EQ(field(5, "nazev_prod"), "Category 3");
  EXPECT_EQ(field(5, "baleni"), "(6.40/1000)");
  EXPECT_EQ(field(5, "point"), "6");
  EXPECT_DOUBLE_EQ(TCMRClass::CountedQuantity(record.Rows), 6.4);

  TUlimitRecord empty;
  TCMRClass::CalcSmallQuantityPoints(empty, {});
  EXPECT_EQ(TCMRClass::PointsTableJSON(empty, kTexts), "[]");
}

TEST(CmrPoints, LimitedQuantityNumbers) {
  const std::pair<const char*, double> cases[] = {{"1 L", 1}, {"0,5 L", 0.5}, {"0.5 L", 0.5}, {"5 kg", 5},
                                                  {" 1 000 ml", 1000}, {"", 0}, {"none", 0}};
  for (const auto& [text, number] : cases) EXPECT_DOUBLE_EQ(TCMRClass::LQNumber(text), number) << text;
}

TCMRLine Loaded(const char* product, const char* un, const char* labels) {
  TCMRLine line = CmrLine(product, "2", 1);
  line.UN = un;
  line.Labels = labels;
  return line;
}

// ADR 7.5.2: 0083 never with the UN numbers of the first list; a label that
// must travel alone, unless 0503 or a label-1 line goes with 3268 or with a
// label-1 entry of the second list. Every entry of a list counts, the first too.
TEST(CmrMixedLoading, ConflictsAndExemptions) {
  TCMRLoadingRules rules;
  rules.UE = {"0081", "0082"};
  rules.UE2 = {"0012", "0014"};
  rules.LabelTexts = {{"1.4", "1.4,"}, {"1", "1,1.4"}, {"1.5", "21.5,1.5"}, {"2.1", "2.1"}};
  struct Case {
    const char* what;
    TCMRLines lines;
    std::optional<std::pair<std::size_t, std::size_t>> conflict;
  } cases[] = {
      {"one line", {Loaded("a", "0083", "1")}, std::nullopt},
      {"0083 with the first UN of the list", {Loaded("a", "1170", "3"), Loaded("b", "0083", "1"),
                                              Loaded("c", "0081", "1")}, std::make_pair(1, 2)},
      {"0083 with a later UN of the list", {Loaded("a", "0083", "1"), Loaded("b", "0082", "1")}, std::make_pair(0, 1)},
      {"0083 twice", {Loaded("a", "0083", "1"), Loaded("b", "0083", "1")}, std::nullopt},
      {"0083 with a UN of no list", {Loaded("a", "0083", "3"), Loaded("b", "1170", "3")}, std::nullopt},
      {"label travelling alone", {Loaded("a", "1170", "3"), Loaded("b", "0503", "1.4")}, std::make_pair(1, 0)},
      {"0503 with the first UN of the second list", {Loaded("a", "0503", "1.4"), Loaded("b", "0012", "1")},
       std::nullopt},
      {"0503 with a second-list UN of another label", {Loaded("a", "0503", "1.4"), Loaded("b", "0012", "3")},
       std::make_pair(0, 1)},
      {"0503 with 3268", {Loaded("a", "0503", "1.4"), Loaded("b", "3268", "9")}, std::nullopt},
      {"label 1 with 3268", {Loaded("a", "0014", "1"), Loaded("b", "3268", "9")}, std::nullopt},
      {"label 1 with 3268 and a third product", {Loaded("a", "0014", "1"), Loaded("b", "3268", "9"),
                                                 Loaded("c", "1170", "3")}, std::make_pair(0, 2)},
      // "1.5" is followed by no comma; "21.5," holds "1.5," only inside another label.
      {"labels not marked alone", {Loaded("a", "1170", "1.5"), Loaded("b", "1090", "2.1"), Loaded("c", "1230", "3")},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TCMRClass::FindMixedLoadingConflict(c.lines, rules), c.conflict);
  }
}

std::string CmrDecoded(const std::string& base64) {
  return QByteArray::fromBase64(QByteArray::fromStdString(base64)).toStdString();
}

// A note of three lines: the arrays of its document, packaging pairs decoded;
// numbers with the separator of the note's language, whatever the program's.
TEST(CmrDocument, ThreeLineNote) {
  TFormatSettings& format = ProcessFormatSettings();
  const char kept = format.decimalSeparator;
  format.decimalSeparator = '.';
  TCMRLine ethanol = Loaded("E1", " 1170 ", "3");
  ethanol.ProductText = "E1 Ethanol \"96\"";
  ethanol.Name = "Ethanol \\ denatured";
  ethanol.Quantity = 12.5;
  ethanol.UnitName = "l";
  ethanol.Amount = "5";
  ethanol.Package = "2,5";
  ethanol.PackagingText = " canister ";
  ethanol.StatNo = "1";
  ethanol.ADRName = "ETHANOL";
  ethanol.PackingGroup = "II";
  ethanol.Tunnel = "(D/E)";
  TCMRLine methanol = Loaded("M1", "1230", "3;6.1");
  methanol.ProductText = "M1";
  methanol.Quantity = 4;
  methanol.UnitName = "kg";
  methanol.Amount = "0";
  methanol.Package = "4";
  methanol.ADRName = "METHANOL";
  TCMRLine paint = Loaded("X", "", "");
  paint.ProductText = "X";
  paint.Quantity = 1000;
  paint.UnitName = "";
  paint.Amount = "1";
  paint.Package = "1000";
  const std::string adr = TCMRClass::AdrJSON({ethanol, methanol, paint});
  for (const auto& [language, volume, pair, tonnes] :
       {std::tuple{"CZ", "12,5 l", R"(["canister ; 2,5 l","5 x canister ; 2,5 l"])", "0,0125"},
        std::tuple{"EN", "12.5 l", R"(["canister ; 2.5 l","5 x canister ; 2.5 l"])", "0.0125"}}) {
    SCOPED_TRACE(language);
    const boost::json::value parsed = boost::json::parse(TCMRClass::ItemsJSON({ethanol, methanol, paint}, language));
    const auto& rows = parsed.as_array();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::vector<std::string>> got;
    for (const auto& row : rows) {
      std::vector<std::string> texts;
      for (const auto& v : row.as_array()) texts.emplace_back(v.as_string());
      texts[4] = CmrDecoded(texts[4]);
      got.push_back(texts);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"E1 Ethanol \"96\"", "Ethanol \\ denatured", "5", volume, pair, "1", "", tonnes},
        {"M1", "M1", "0", "4 kg", R"(["4 kg","4 kg"])", "", "4", ""},
        // No unit: kilograms, both the mass and the volume column.
        {"X", "X", "1", "1000 kg", R"(["1000 ","1 x 1000 "])", "", "1000", "1"},
    };
    EXPECT_EQ(got, expected);
  }
  format.decimalSeparator = kept;
  EXPECT_EQ(adr, R"x([["UN1170","ETHANOL","3","II","(D/E)"],["UN1230","METHANOL","3(6.1)","",""],["","","","",""]])x");
}

TEST(CmrDocument, TemplateAndLanguagePair) {
  EXPECT_EQ(TCMRClass::CMRTemplateName("CZ"), "cmrCZ.xlsx");
  const std::tuple<const char*, int, const char*> cases[] = {
      {"CZ \u21D2 EN", 0, "CZ"}, {"CZ \u21D2 EN", 1, "EN"}, {" DE  \u21D2  PL ", 1, "PL"},
      {"CZ", 0, ""},             {"CZ", 1, ""},             {"", 0, ""}};
  for (const auto& [text, part, result] : cases) EXPECT_EQ(TCMRClass::SplitLanguagePair(text, part), result) << text;
}

class CmrNoteData : public SeedStore {
 protected:
  CmrNoteData() {
    Seed(ldInfo, "info");
    Seed(ldTranslator, "translator");
    Put(ldCMR, R"([{"id":1,"lang":"A","data":{"prod_id":"P1","nazev_prod":"Fireworks","un":"0083","cbz":"1","podlimit":"1","mnozstvi":2}},
                   {"id":2,"lang":"A","data":{"prod_id":"P2","nazev_prod":"Powder","un":"0081","cbz":"1","podlimit":"1","mnozstvi":1}}])");
  }
};

TEST_F(CmrNoteData, SeedRulesRefuseAMixedLoadAndTheTextsNameTheVerdict) {
  const TCMRLoadingRules rules = TCMRClass::LoadingRules(reg);
  EXPECT_FALSE(rules.UE.empty());
  EXPECT_EQ(rules.LabelTexts.count("n"), 0u);
  try {
    TCMRClass::CheckMixedLoading(reg);
    ADD_FAILURE() << "mixed load passed";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::ERR_ADR_CMR));
  }
  TUlimitRecord record;
  TCMRClass::CalcSmallQuantityPoints(reg, record);
  EXPECT_EQ(TCMRClass::CountedPoints(record), 150);
  EXPECT_EQ(TCMRClass::PointsSummaryText(reg, record), "The load is below the limit (150/1000)");
}

// A three-line note with its parties and vehicle, compared whole with the
// golden document (Base64 members decoded). The ADR names come from the
// transport table in the document's language; the one party whose row is gone
// gives an empty record.
class CmrNoteDocument : public SeedStore {
 protected:
  CmrNoteDocument() {
    Seed(ldAdr, "adr");
    Put(ldDistributor, R"([{"id":11,"lang":"A","data":{"n":"Demo Chemie s.r.o.","street":"Průmyslová 12","city":"Pardubice","psc":"530 02"}},
                           {"id":12,"lang":"A","data":{"n":"Lakovna \"Brno\" a.s.","street":"Vídeňská 88","city":"Brno","psc":"639 00"}},
                           {"id":13,"lang":"A","data":{"n":"Trans Cargo s.r.o.","city":"Hradec Králové"}}])");
    Put(ldCars, R"([{"id":21,"lang":"A","data":{"spz":"1E2 3456","t":"Tatra"}}])");
    Put(ldCMR, R"js([{"id":1,"lang":"A","data":{"prod_id":"E1","nazev_prod":"Ethanol 96 %","un":"1170","cbz":"3","obsk":"II","tunel":"(D/E)","adrid":1,"adrname":"old name","podlimit":"2","lq1":"1 L","mnozstvi":120,"ammount":"4","baleni":30,"jn":"","statno":"22071000","hustota":0.8}},
                   {"id":2,"lang":"A","data":{"prod_id":"M1","nazev_prod":"Methanol","un":"1230","cbz":"3;6.1","obsk":"II","tunel":"(D/E)","adrid":"x","adrname":"METHANOL","podlimit":"2","lq1":"1 L","mnozstvi":40,"ammount":"2","baleni":20,"jn":""}},
                   {"id":3,"lang":"A","data":{"prod_id":"N1","nazev_prod":"Hydroxid \"sodný\"","un":"1823","cbz":"8","obsk":"II","tunel":"(E)","podlimit":"3","lq1":"5 kg","mnozstvi":50,"ammount":"2","baleni":25,"jn":""}}])js");
  }
};

TEST_F(CmrNoteDocument, ThreeLineNoteMatchesTheGoldenDocument) {
  TUlimitRecord record;
  TCMRClass::CalcSmallQuantityPoints(reg, record);
  TCMRDataRecord header;
  header.supl = "11";
  header.recip = "12";
  header.load = "11";
  header.unload = "99";
  header.carrier = "13";
  header.car = "21";
  header.issue = "Pardubice";
  header.no = "CMR 2026/0142";
  header.date = QDate(2026, 12, 15);
  header.language = "EN";
  header.belowLimit = TCMRClass::IsBelowLimit(record) ? TCMRClass::CountedQuantity(record.Rows) : 0;
  header.points = TCMRClass::CountedPoints(record);
  // The English note writes decimal points where the program writes commas.
  TFormatSettings& format = ProcessFormatSettings();
  const char kept = format.decimalSeparator;
  format.decimalSeparator = ',';
  boost::json::object doc = TCMRClass::BuildCMRDocument(reg, header, TCMRClass::PointsTableJSON(record, kTexts));
  format.decimalSeparator = kept;
  // Decode what travels as Base64 and as JSON text, so the golden file reads as a whole.
  doc["pInfo"] = boost::json::parse(CmrDecoded(std::string(doc["pInfo"].as_string())));
  boost::json::value items = boost::json::parse(doc["Items"].as_string());
  for (auto& item : items.as_array()) {
    auto& cells = item.as_array();
    cells[4] = boost::json::parse(CmrDecoded(std::string(cells[4].as_string())));
  }
  doc["Items"] = items;
  doc["Adr"] = boost::json::parse(doc["Adr"].as_string());

  const auto golden = std::filesystem::path(TOLVA_SOURCE_DIR) / "tests" / "records" / "golden" / "cmr_note_document.json";
  std::ifstream in(golden);
  std::stringstream text;
  text << in.rdbuf();
  boost::system::error_code ec;
  const boost::json::value expected = boost::json::parse(text.str(), ec);
  ASSERT_FALSE(ec) << golden << ": " << boost::json::serialize(doc);
  EXPECT_EQ(boost::json::value(doc), expected) << boost::json::serialize(doc);
}

TEST(CmrDocument, OneLineWithinItsLimitedQuantityNeedsNoTransportDocument) {
  const auto line = [](const char* lq1, const char* package, const char* unit, double density) {
    TCMRLine l = CmrLine("P", "2", 10, lq1);
    l.Package = package;
    l.UnitName = unit;
    l.Density = density;
    return l;
  };
  const struct {
    const char* what;
    TCMRLines lines;
    double quantity;
    bool single;
  } cases[] = {
      {"1 L bottles of 0.8 kg/l within 1 L", {line("1 L", "1", "l", 0.8)}, 10, true},
      {"a 0.5 L limit keeps its decimal point", {line("0,5 L", "0,6", "l", 1)}, 10, false},
      {"0.4 L within 0.5 L", {line("0,5 L", "0,4", "l", 1)}, 10, true},
      {"500 g within 1 kg", {line("1 kg", "500", "g", 0)}, 10, true},
      {"2 kg over 1 kg", {line("1 kg", "2", "kg", 0)}, 10, false},
      {"no limited quantity", {line("", "1", "kg", 0)}, 10, false},
      {"the exemption does not apply", {line("1 kg", "1", "kg", 0)}, -1, false},
      {"over 1000", {line("1 kg", "1", "kg", 0)}, 1000.5, false},
      {"two lines", {line("1 kg", "1", "kg", 0), line("1 kg", "1", "kg", 0)}, 10, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TCMRClass::IsSingleLimitedQuantity(c.lines, c.quantity), c.single) << c.what;
}

}  // namespace
