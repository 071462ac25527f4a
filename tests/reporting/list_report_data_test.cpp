// The list report's tables: the substances of a regulated list matched by
// whole list marks (never by text reaching SQL), producers with their
// origin, captions and the layout of each kind.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

#include "../records/seed_store.h"
#include "reporting/list_report_data.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "store/columns_loader.h"
#include "store/result_table.h"

using namespace reporting;

namespace {

// Runs the list report functions against a seeded store. For one request of kind, sub-list and
// language, ListReportRows gives the table, or a null pointer when nothing matches,
// ListReportCaptions gives the headings, and ListReportLayout writes widths, alignments and
// subtitle into a preview. The three have to agree on the columns, so the tests compare their
// counts. The constructor seeds the tables the tests share, and a test that needs more adds them
// before its first request.
class ListReportData : public SeedStore {
 protected:
  ListReportData() : SeedStore("CZ") {
    reg.SetColumnsLoader(LoadColumnsInfo);
    Seed(ldTableInfo, "tableinfo");
    Seed(ldTranslator, "translator");
    Seed(ldEccs, "eccs");
    Seed(ldSVHC, "svhc");
    Seed(ldProducer, "producer");
    Seed(ldClass, "class");
  }
  // Rows count from 1 and columns from 0. A null table gives an empty vector, so a case can expect
  // no names where no table comes back.
  std::vector<std::string> Column(const TSQLTolvaTableDB* table, int column) {
    std::vector<std::string> out;
    for (int r = 1; table && r <= table->RowCount(); ++r) out.emplace_back(table->GetU(r, column));
    return out;
  }
};

}  // namespace

TEST_F(ListReportData, RegulatedListsMatchWholeMarks) {
  const std::vector<std::string> restricted{"chloroform", "dichlormethan", "n-hexan", "toluen"};
  struct Case {
    const char* mark;
    std::vector<std::string> names;  // none: no table at all
  } cases[] = {
      {"E", restricted},
      {"[E]", restricted},         // as a pick field keeps it
      {"A", {"formaldehyd"}},
      {"B", {}},                   // a list without substances
      {"C", {}},                   // a kind letter of the substances, no list
      {"", {}},
      {"E') or 1=1 --", {}},
  };
  for (const Case& c : cases) {
    const auto rows = ListReportRows(reg, {lkRegulated, c.mark, "CZ"});
    // The names are compared in order as well, so this also checks that the rows come sorted by
    // name.
    EXPECT_EQ(Column(rows.get(), 3), c.names) << c.mark;
  }
  const auto rows = ListReportRows(reg, {lkRegulated, "E", "CZ"});
  // Column hides a null table, so the pointer is checked before it is used directly.
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->FieldCount(), 4);
  EXPECT_EQ(rows->GetU(1, 2), "67-66-3");  // chloroform's CAS number
}

// A customer's own list marks its substance information, not the substances.
TEST_F(ListReportData, OwnRegulatedListThroughTheSubstanceInformation) {
  Put(ldSVHC, R"([{"id":2000001,"lang":"CZ","data":{"t":"Vlastní seznam","mark":"D"}}])");
  Seed(ldECCSInfo, "eccsinfo", "demo");
  const auto rows = ListReportRows(reg, {lkRegulated, "D", "CZ"});
  ASSERT_TRUE(rows);
  // The expected names are read from the store by id, so they follow the seed. Both sides are
  // sorted because the row order is not the point here.
  std::vector<std::string> expected;
  for (const char* id : {"1", "5", "15"}) {
    const auto row = reg.GetObject(ldEccs)->SelectByID({"t"}, 0, std::stoll(id));
    ASSERT_TRUE(row && row->HasData()) << id;
    expected.emplace_back(row->GetU(1, 0));
  }
  std::sort(expected.begin(), expected.end());
  auto names = Column(rows.get(), 3);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  // A mark no information holds gives no table.
  Put(ldSVHC, R"([{"id":2000002,"lang":"CZ","data":{"t":"Prázdný","mark":"X"}}])");
  // The list itself exists, yet the answer is a null pointer and not a table with no rows.
  EXPECT_EQ(ListReportRows(reg, {lkRegulated, "X", "CZ"}), nullptr);
}

TEST_F(ListReportData, ProducersWithTheirOriginAndClassesInOrder) {
  const auto producers = ListReportRows(reg, {lkProducer, "", "CZ"});
  // A single row would pass the order check below without proving anything.
  ASSERT_TRUE(producers && producers->RowCount() > 1);
  auto names = Column(producers.get(), 0);
  // Compares bytes, unlike the class codes below, which are compared without regard to case.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(producers->FieldCount(), 2);

  const auto classes = ListReportRows(reg, {lkClass, "", "CZ"});
  ASSERT_TRUE(classes && classes->RowCount() > 1);
  const auto codes = Column(classes.get(), 0);
  // The store orders without regard to case.
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
    // By bytes "B" comes before "a"; without regard to case "a" comes first. A plain comparison
    // could therefore reject the store's order.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  })) << codes.front() << " .. " << codes.back();
  EXPECT_EQ(ListReportCaptions(reg, {lkClass, "", "CZ"}).size(), static_cast<std::size_t>(classes->FieldCount()));

  // Kinds without a table of their own here give nothing.
  EXPECT_EQ(ListReportRows(reg, {lkH, "", "CZ"}), nullptr);
  EXPECT_EQ(ListReportRows(reg, {0, "", "CZ"}), nullptr);
}

TEST_F(ListReportData, LayoutOfEachKind) {
  struct Case {
    int kind;
    std::vector<int> widths, alignments;
    const char* subtitle;
  } cases[] = {
      {lkClass, {20, 80}, {0, 0}, ""},
      {lkProducer, {83, 17}, {0, 0}, ""},
      {lkRegulated, {13, 10, 10, 67}, {0, 0, 0, 0}, "Příloha XVII – omezení"},
      {lkAdr, {4, 49, 8, 10, 8, 4, 4, 13}, {2, 0, 0, 0, 0, 0, 0, 0}, ""},
      {lkPel, {10, 50, 14, 14, 12}, {0, 0, 1, 1, 2}, ""},
  };
  for (const Case& c : cases) {
    TPreview preview(TReportServices{}, "CZ", "");
    // The same mark goes to each kind, but the regulated list alone turns it into a subtitle. The
    // widths of each kind add up to 100, one per column, so a new column means sharing them out
    // again.
    ListReportLayout(preview, reg, {c.kind, "E", "CZ"});
    EXPECT_EQ(preview.WidthPercents, c.widths) << c.kind;
    EXPECT_EQ(preview.ColumnAlignments, c.alignments) << c.kind;
    EXPECT_EQ(preview.Subtitle, c.subtitle) << c.kind;
    EXPECT_EQ(ListReportTemplate(c.kind), "report.xlsx");
  }
  EXPECT_EQ(ListReportTemplate(lkGHS), "GHS_report.xlsx");
}

TEST_F(ListReportData, SafetySheetsAllOrOfOneProducer) {
  Seed(ldMSDS, "msds");
  const auto all = ListReportRows(reg, {lkSafetySheets, "", "CZ"});
  ASSERT_TRUE(all && all->RowCount() > 0);
  EXPECT_EQ(all->FieldCount(), 4);
  EXPECT_EQ(ListReportCaptions(reg, {lkSafetySheets, "", "CZ"}).size(), 4U);
  const auto names = Column(all.get(), 0);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  }));
  // The producer named, the current sheet's date in the display form.
  const auto aceton = std::find(names.begin(), names.end(), "Aceton") - names.begin();
  // If the name is not found, the index equals the number of rows and the reads below would go
  // past the table. The index counts from 0 and the rows from 1, hence the + 1.
  ASSERT_LT(aceton, static_cast<long>(names.size()));
  EXPECT_EQ(all->GetU(static_cast<int>(aceton) + 1, 1), "Vltava Solvents s.r.o.");
  // Looks for the year alone, so the exact display form of the date may change.
  EXPECT_NE(all->GetU(static_cast<int>(aceton) + 1, 2).find("2024"), std::string::npos);

  // One producer: its column left out and named in the subtitle instead.
  const auto one = ListReportRows(reg, {lkSafetySheets, "5", "CZ"});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->FieldCount(), 3);
  EXPECT_LE(one->RowCount(), all->RowCount());
  EXPECT_EQ(ListReportCaptions(reg, {lkSafetySheets, "5", "CZ"}).size(), 3U);
  TPreview preview(TReportServices{}, "CZ", "");
  ListReportLayout(preview, reg, {lkSafetySheets, "5", "CZ"});
  // One width for each of the three columns left, again adding up to 100.
  EXPECT_EQ(preview.WidthPercents, (std::vector<int>{74, 10, 16}));
  EXPECT_NE(preview.Subtitle.find("Vltava Solvents s.r.o."), std::string::npos) << preview.Subtitle;
  // A producer without sheets lists nothing.
  EXPECT_EQ(ListReportRows(reg, {lkSafetySheets, "7", "CZ"}), nullptr);
}

TEST_F(ListReportData, RegulatedComponentsPerProductOfTheFile) {
  Seed(ldFiles, "files", "demo");
  ASSERT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
  // The request names the product table by its service name, not by its number, so the name is
  // looked up after the table is added.
  const std::string fileTable = reg.GetObject(ldtable0)->ServiceName();
  // Each item pairs a substance id with its percentage range. Substance 2 is in two products,
  // substance 5 in the first alone, and the third product has no items.
  Put(ldtable0, R"([
    {"id":1,"lang":"A","data":{"prod_id":"1","nazev_prod":"Ředidlo","items":[[2,"40-50"],[5,"50-60"]]}},
    {"id":2,"lang":"A","data":{"prod_id":"2","nazev_prod":"Aceton","items":[[2,"99-100"]]}},
    {"id":3,"lang":"A","data":{"prod_id":"3","nazev_prod":"Prázdný","items":[]}}])");
  TListReportRequest request{lkRegulated, "E", "CZ"};
  request.PerProduct = true;
  request.FileTable = fileTable;
  request.FileName = "Sklad";
  const auto rows = ListReportRows(reg, request);
  ASSERT_TRUE(rows);
  // Only the first product has a component on list E, toluene. Acetone is not on that list, so it
  // adds no row for either product that contains it.
  ASSERT_EQ(rows->RowCount(), 1);
  // The table may hold more fields than the seven that get a caption and a width, so its fields
  // are read by name.
  EXPECT_GE(rows->FieldCount(), 7);
  EXPECT_EQ(rows->GetU(1, rows->FieldIndex("prod_id")), "1");
  EXPECT_EQ(rows->GetU(1, rows->FieldIndex("c")), "108-88-3");  // toluene
  // The range is stored as "50-60" and comes back with blanks around the dash.
  EXPECT_EQ(rows->GetU(1, rows->FieldIndex("hm")), "50 - 60");
  EXPECT_EQ(ListReportCaptions(reg, request).size(), 7U);
  TPreview preview(TReportServices{}, "CZ", "");
  ListReportLayout(preview, reg, request);
  EXPECT_EQ(preview.Subtitle, "Sklad: Příloha XVII – omezení");
  EXPECT_EQ(preview.WidthPercents, (std::vector<int>{10, 24, 12, 10, 10, 24, 10}));
  // A list none of the components is on gives nothing.
  request.SubList = "A";
  // List A holds formaldehyde alone, which is in none of the three products.
  EXPECT_EQ(ListReportRows(reg, request), nullptr);
}
