// The quantity workbook's rows: the streamed reading of product records gives
// what reading each record's whole JSON tree gives, whatever the records hold
// and however many threads read them; amounts read back as the JSON parser
// reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/json.hpp>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reporting/lookup_list_rows.h"
#include "reporting/quantity_rows.h"

using namespace reporting;
namespace json = boost::json;

namespace {

std::optional<double> ParserReadBack(double amount) {
  boost::system::error_code ec;
  const json::value out = json::parse(json::serialize(json::value(amount)), ec);
  if (ec || !out.is_number()) return std::nullopt;
  return out.to_number<double>();
}

std::string Text(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  if (v.is_null()) return {};
  return json::serialize(v);
}

// One sheet row as text, for comparing whole results.
struct Line {
  std::size_t place;
  std::string prodId, name, unit, size;
  std::array<double, 6> amounts;
  bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(const QuantityData& data) {
  std::vector<Line> lines;
  for (std::size_t p = 0; p < data.places.size(); ++p)
    for (const auto& part : data.parts)
      for (const auto& row : part.rows[p]) {
        const auto& product = part.products[row.product];
        lines.push_back({p, product.prodId, product.name, product.unit.text, product.size.text, row.amounts});
      }
  return lines;
}

// What the sheets show, worked out from each record's JSON tree: the reading
// the streamed one must equal.
std::vector<Line> TreeLines(const std::vector<std::string_view>& records, const std::vector<std::string>& places) {
  std::vector<Line> lines;
  std::vector<std::vector<Line>> byPlace(places.size());
  for (std::string_view record : records) {
    boost::system::error_code ec;
    const json::value v = json::parse(record, ec);
    if (ec || !v.is_object()) continue;
    const auto& o = v.as_object();
    const auto field = [&](const char* name) { return o.contains(name) ? Text(o.at(name)) : std::string(); };
    const auto* aou = o.if_contains("aou");
    if (!aou || !aou->is_array()) continue;
    for (const auto& entry : aou->as_array()) {
      if (!entry.is_array() || entry.as_array().empty()) continue;
      const auto& cells = entry.as_array();
      const auto cell = [&](std::size_t i) { return i < cells.size() ? Text(cells[i]) : std::string(); };
      const auto place = std::find(places.begin(), places.end(), cell(0));
      if (place == places.end()) continue;
      const auto amounts = StockRowAmounts(cell(1), cell(2), cell(3), field("baleni"), field("jn"));
      Line line{static_cast<std::size_t>(place - places.begin()), field("prod_id"), field("nazev_prod"),
                field("jn"), field("baleni"), {}};
      bool readable = true;
      for (std::size_t i = 0; i < 6 && readable; ++i) {
        const auto back = ParserReadBack(amounts[i]);
        readable = back.has_value();
        if (readable) line.amounts[i] = *back;
      }
      if (readable) byPlace[line.place].push_back(line);
    }
  }
  for (auto& place : byPlace) lines.insert(lines.end(), place.begin(), place.end());
  return lines;
}

std::vector<TExportRecord> Workplaces(const std::vector<std::string>& ids) {
  std::vector<TExportRecord> places;
  for (const auto& id : ids) {
    TExportRecord rec;
    rec.ID = std::stoll(id);
    rec.Data = R"({"aou":"Sklad )" + id + R"("})";
    places.push_back(rec);
  }
  return places;
}

}  // namespace

TEST(QuantityRows, AmountsReadBackAsTheParserReadsThem) {
  std::vector<double> amounts = {0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 17.571428571428573, 9007199254740993.0,
                                 9007199254740991.0, 123456789.123456789, 1e-7, 1e-22, 1e-23, 1e22, 1e23,
                                 5e-324, 1.7976931348623157e308, -0.0, -2.5, -1.0 / 7, 0.07, 4.35, 1e15 + 0.5};
  for (int a = 0; a < 600; ++a)
    for (int b = 1; b <= 40; ++b) amounts.push_back(static_cast<double>(a) / b / (b % 3 == 0 ? 1000 : 1));
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 20000; ++i) amounts.push_back(unit(random) * std::pow(10.0, static_cast<int>(random() % 60) - 30));
  for (int i = 0; i < 5000; ++i) {
    std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) amounts.push_back(d);
  }
  int differing = 0;
  for (double amount : amounts) {
    const auto expected = ParserReadBack(amount), got = AmountAfterJson(amount);
    if (expected != got && ++differing < 10)
      ADD_FAILURE() << "amount " << json::serialize(json::value(amount));
  }
  EXPECT_EQ(differing, 0);
}

TEST(QuantityRows, StreamedReadingEqualsTheWholeTree) {
  const std::vector<std::string> places = {"2000001", "2000002", "2000003"};
  const std::vector<std::string> records = {
      R"({"prod_id":"1","nazev_prod":"Aceton","jn":"l","baleni":2.5,"aou":[["2000001","20","40","0"]]})",
      // numbers, booleans and null where texts belong
      R"({"prod_id":17,"nazev_prod":null,"jn":true,"baleni":1.5e0,"aou":[[2000002,7,"3",null]]})",
      // escapes and characters beyond ASCII, split over the parser's buffers
      R"({"prod_id":"\u0031\"x","nazev_prod":"L\u00edh \\ \/ \n","jn":"kg","baleni":"0,5","aou":[["2000001","1,5"]]})",
      // a field twice: the tree decides
      R"({"prod_id":"A","prod_id":"B","nazev_prod":"dvakrát","aou":[["2000001","1"]]})",
      R"({"aou":[["2000001","1"]],"nazev_prod":"pole dvakrát","aou":[["2000002","2"]]})",
      // lists and objects where texts belong
      R"({"prod_id":["x"],"nazev_prod":{"a":1},"aou":[["2000001","1"]]})",
      R"({"prod_id":"C","aou":[[["2000001"],"1"],["2000002",{"v":1},"2"]]})",
      // rows that are not rows, an unknown workplace, short and long rows
      R"({"prod_id":"D","aou":["2000001",{"x":1},[],[null],["9999","1"],["2000003"],["2000001","1","2","3","4","5"]]})",
      // no rows, or rows that are no list
      R"({"prod_id":"E","aou":{"2000001":"1"}})", R"({"prod_id":"F","aou":"2000001"})", R"({"prod_id":"G"})",
      // not a product record at all
      R"([1,2,3])", R"("text")", R"({"prod_id":"H","aou":[["2000001","1"]])", R"({"prod_id":"I"} trailing)", "",
      // whitespace around, other fields of any shape before and after
      " \n{\"h\":[\"H225\",{\"x\":[1,2]}],\"prod_id\":\"J\",\"aou\":[[\"2000002\",\"0.1\",\"0.2\",\"0.3\"]],\"z\":null} \t",
      // amounts that do not read back as numbers are left out, the others kept
      R"({"prod_id":"K","jn":"g","baleni":"500","aou":[["2000001","1e400"],["2000002","3"]]})",
      R"({"prod_id":"L","jn":"l","baleni":"7","aou":[["2000003","123","45","6"]]})"};
  std::vector<std::string_view> views(records.begin(), records.end());
  const auto expected = TreeLines(views, places);
  ASSERT_GT(expected.size(), 8u);
  for (int threads : {1, 2, 3}) {
    const auto lines = Lines(CollectQuantityRows(views, Workplaces(places), threads));
    EXPECT_EQ(lines, expected) << threads << " threads";
  }
}

TEST(QuantityRows, ProductsKeepTheirOrderAcrossThreads) {
  const std::vector<std::string> places = {"2000001", "2000002"};
  std::vector<std::string> records;
  for (int p = 0; p < 9000; ++p)
    records.push_back(R"({"prod_id":")" + std::to_string(p) + R"(","jn":"kg","baleni":)" + std::to_string(p % 9) +
                      R"(,"aou":[[")" + places[p % 2] + R"(",")" + std::to_string(p % 77) + R"("],["2000002","1.5"]]})");
  std::vector<std::string_view> views(records.begin(), records.end());
  const auto one = Lines(CollectQuantityRows(views, Workplaces(places), 1));
  ASSERT_EQ(one.size(), 18000u);  // two rows each
  EXPECT_EQ(one, TreeLines(views, places));
  for (int threads : {2, 4}) {
    // Products added in runs, the parts taken in order while the helpers read ahead.
    QuantityReader reader(Workplaces(places), threads);
    for (std::size_t from = 0; from < views.size(); from += 2500)
      reader.add({views.begin() + from, views.begin() + std::min(views.size(), from + 2500)});
    EXPECT_GT(reader.partCount(), 4u);
    QuantityData data{reader.places(), {}};
    for (std::size_t i = 0; i < reader.partCount(); ++i) data.parts.push_back(reader.part(i));
    EXPECT_EQ(Lines(data), one) << threads << " threads";
  }
}

TEST(QuantityRows, WorkplacesOnceInTheirOrderNamedOrNumbered) {
  std::vector<TExportRecord> places = Workplaces({"2000002", "2000001", "2000002"});
  places[1].Data = "not JSON";
  const std::vector<std::string_view> none;
  const auto data = CollectQuantityRows(none, places);
  ASSERT_EQ(data.places.size(), 2u);
  EXPECT_EQ(data.places[0].id, "2000002");
  EXPECT_EQ(data.places[0].name, "Sklad 2000002");
  EXPECT_EQ(data.places[1].name, "2000001");
}
