// The tables an editor works in while it is open (a product's workplace
// amounts, its sheet files, its mixture shares): filled from the record when
// the editor opens, numbered from 1 and stamped 0, so that the editor's own
// later saves of a row always count as newer. Main thread (they use the store).
#pragma once

#include <array>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBasicData;
class TSQLTolvaTableDB;

// One row of a work table: its number and its fields.
struct TWorkRow {
  std::int64_t id = 0;
  boost::json::object data;
};
// Empties the table and puts one row per data object, numbered from 1.
void FillWorkTable(TBasicData& work, const std::vector<boost::json::object>& rows);
// Writes the rows over those of the same numbers; the other rows stay.
void PutWorkRows(TBasicData& work, const std::vector<TWorkRow>& rows);
// The fields of every row in the table's order; never null.
std::unique_ptr<TSQLTolvaTableDB> WorkRows(TBasicData& work, const std::vector<std::string>& fields);

// A workplace row of an item: the workplace as stored, the amounts in use, in
// store and in transit ("rsp", "skl", "prmn") and their package counts ("…_ks").
struct TWorkplaceAmounts {
  std::int64_t id = 0;
  std::string workplace;
  std::array<double, 3> amounts{}, packages{};
};
std::vector<TWorkplaceAmounts> WorkplaceAmountRows(TBasicData& work);

// A sheet file row of a safety data sheet.
struct TSheetFileRow {
  std::int64_t id = 0;
  std::string file, date;  // the date as stored, ISO
  std::int64_t fileType = 0;
  double revision = 0;
  std::string revisionText;  // the revision as stored
  std::int64_t sheetKind = 0;
};
// Newest sheet date first; rows of one date keep the table's order.
std::vector<TSheetFileRow> SheetFileRows(TBasicData& work);

// A sheet that makes up a mixture ("bl", stored as "[id]") and its content.
struct TMixtureShare {
  std::int64_t sheet = 0;
  double content = 0;
};
// Highest content first; rows naming no sheet are left out.
std::vector<TMixtureShare> MixtureShareRows(TBasicData& work);
