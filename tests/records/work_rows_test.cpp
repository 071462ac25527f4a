// The editor's work tables: filled and renumbered from the record, rows
// written back by number, and the rows the product editor reads back.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/row_fields.h"
#include "records/work_rows.h"
#include "seed_store.h"
#include "store/result_table.h"

namespace {

namespace json = boost::json;

// Each test fills an in-memory work table with JSON rows and checks it through the readers that
// turn rows into ids, single fields or typed structs. The table comes from the fixture's Table, is
// loaded by FillWorkTable and, in one test, changed by PutWorkRows. Row ids come from the order of
// filling, so the expected ids are the positions of the JSON objects counted from one.
class WorkRows : public SeedStore {
 protected:
  // Asks the registry first and adds the table only when it is not there yet, because the last
  // line dereferences the pointer without another check.
  TBasicData& Table(LoadData ld) {
    if (!reg.GetObject(ld)) reg.AddTable(ld);
    return *reg.GetObject(ld);
  }
};

TEST_F(WorkRows, FillingReplacesEveryRowAndNumbersFromOne) {
  TBasicData& work = Table(ldAouI);
  FillWorkTable(work, {json::object{{"aou", "[5]"}}, json::object{{"aou", "[6]"}}, json::object{{"aou", "[7]"}}});
  // The second fill is shorter on purpose: a row 3 left over from the first one would show up in
  // the id list.
  FillWorkTable(work, {json::object{{"aou", "[8]"}}, json::object{{"aou", "[9]"}}});
  EXPECT_EQ(AllRowIds(work), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(RowTextField(work, 2, "aou"), "[9]");
  FillWorkTable(work, {});
  EXPECT_TRUE(AllRowIds(work).empty());
}

TEST_F(WorkRows, PutRowsWriteTheirNumbersAndKeepTheOthers) {
  TBasicData& work = Table(ldAouI);
  FillWorkTable(work, {json::object{{"rsp", 1}}, json::object{{"rsp", 2}}});
  // Number 2 exists and is overwritten, number 3 is new and gets added, and row 1 is not named, so
  // it must keep its value.
  PutWorkRows(work, {{2, json::object{{"rsp", 20}}}, {3, json::object{{"rsp", 30}}}});
  EXPECT_EQ(AllRowIds(work), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(RowIntegerField(work, 1, "rsp"), 1);
  EXPECT_EQ(RowIntegerField(work, 2, "rsp"), 20);
  EXPECT_EQ(RowIntegerField(work, 3, "rsp"), 30);
}

TEST_F(WorkRows, WorkplaceAmountsAndPackages) {
  TBasicData& work = Table(ldAouI);
  FillWorkTable(work, {json::object{{"aou", "[5]"}, {"rsp", 1.5}, {"skl", 2}, {"prmn", 0},
                                    {"rsp_ks", 3}, {"skl_ks", 4}, {"prmn_ks", 0.5}},
                       json::object{{"aou", "[6]"}}});
  const std::vector<TWorkplaceAmounts> rows = WorkplaceAmountRows(work);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].workplace, "[5]");
  // The array order is rsp, skl, prmn; the packages below use the same order from the _ks fields.
  EXPECT_EQ(rows[0].amounts, (std::array<double, 3>{1.5, 2, 0}));
  EXPECT_EQ(rows[0].packages, (std::array<double, 3>{3, 4, 0.5}));
  // A row without amounts reads as zeros.
  EXPECT_EQ(rows[1].amounts, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(rows[1].packages, (std::array<double, 3>{0, 0, 0}));
}

TEST_F(WorkRows, SheetFilesNewestFirstTiesInTableOrder) {
  TBasicData& work = Table(ldMSDSI);
  FillWorkTable(work, {json::object{{"file", "old.pdf"}, {"datum_bl", "2019-03-01"}, {"filetyp", 1}, {"revize", 2}},
                       json::object{{"file", "a.pdf"}, {"datum_bl", "2023-05-02"}, {"revize", 3.5}, {"typmsds", 2}},
                       json::object{{"file", "b.pdf"}, {"datum_bl", "2023-05-02"}},
                       json::object{{"file", "undated.pdf"}}});
  std::vector<std::string> files;
  for (const TSheetFileRow& row : SheetFileRows(work)) files.push_back(std::to_string(row.id) + ":" + row.file);
  // The ids show that sorting does not renumber: a.pdf stays row 2 though it comes first. Rows 2
  // and 3 share a date and keep their table order, and the row without a date goes last.
  EXPECT_EQ(files, (std::vector<std::string>{"2:a.pdf", "3:b.pdf", "1:old.pdf", "4:undated.pdf"}));
  const TSheetFileRow first = SheetFileRows(work).front();
  EXPECT_EQ(first.date, "2023-05-02");
  EXPECT_EQ(first.revision, 3.5);
  EXPECT_EQ(first.revisionText, "3.5");
  EXPECT_EQ(first.sheetKind, 2);
  // Index 2 counts in the sorted list, where old.pdf (row 1) stands third.
  EXPECT_EQ(SheetFileRows(work)[2].fileType, 1);
}

TEST_F(WorkRows, MixtureSharesHighestContentFirstWithoutEmptySheets) {
  TBasicData& work = Table(ldMSDSMixture);
  // The row with the empty sheet list has the highest content, 90, so it would lead the result if
  // it were not dropped.
  FillWorkTable(work, {json::object{{"bl", json::array{12}}, {"content", 10}},
                       json::object{{"bl", json::array{}}, {"content", 90}},
                       json::object{{"bl", json::array{13}}, {"content", 60}},
                       json::object{{"bl", json::array{14}}, {"content", 10}}});
  std::vector<std::string> shares;
  for (const TMixtureShare& s : MixtureShareRows(work))
    shares.push_back(std::to_string(s.sheet) + "/" + std::to_string(static_cast<int>(s.content)));
  EXPECT_EQ(shares, (std::vector<std::string>{"13/60", "12/10", "14/10"}));
}

}  // namespace
