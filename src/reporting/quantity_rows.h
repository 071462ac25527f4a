// What the quantity workbook shows of a data file, read from its exchange
// form: each product's texts once, and per workplace the rows of the products
// kept there with their six amounts. Reading the products' JSON is most of
// an export's work, so a large file is read on several threads.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_export.h"

namespace boost::json {
class value;
}

namespace reporting {

// A text cell that reads as a number is written as that number.
struct QuantityCell {
  std::string text;
  std::optional<double> number;
};

struct QuantityProduct {
  std::string prodId, name;
  QuantityCell unit, size;  // "jn", "baleni"
};

// One product at one workplace; the amounts in the order of the columns
// rsp .. prmn_ks.
struct QuantityRow {
  std::size_t product;
  std::array<double, 6> amounts;
};

struct QuantityWorkplace {
  std::string id;
  std::string name;
};

// The products of one run of records, with the rows of each workplace
// (by its place in QuantityData::places) numbering products from 0.
struct QuantityPart {
  std::vector<QuantityProduct> products;
  std::vector<std::vector<QuantityRow>> rows;
};

// A workplace's rows are those of every part in turn: the parts are read
// side by side and kept as they are.
struct QuantityData {
  std::vector<QuantityWorkplace> places;
  std::vector<QuantityPart> parts;
};

// Reads the products part by part for the workplaces of the workplace
// records (each once, in their order): helper threads read each run of
// products as it is added while the caller takes the parts in order, and
// reads a part itself when no helper has taken it yet. A record that is no
// JSON object or has no "aou" array is left out, and so is an amount row
// whose numbers do not read back.
class QuantityReader {
 public:
  // threads: 0 picks by the usable cores (helpers start only for enough products).
  explicit QuantityReader(const std::vector<TExportRecord>& workplaces, int threads = 0);
  ~QuantityReader();
  QuantityReader(const QuantityReader&) = delete;
  QuantityReader& operator=(const QuantityReader&) = delete;

  const std::vector<QuantityWorkplace>& places() const;
  // The next run of products (JSON texts) in the file's order. The texts
  // must outlive the reader; the list itself need not.
  void add(const std::vector<std::string_view>& products);
  std::size_t partCount() const;
  // Part i of those added so far; the parts follow the products' order.
  // Throws what reading it threw.
  const QuantityPart& part(std::size_t i);
  // All parts added, handed over; the reader is done.
  QuantityData takeAll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// All parts at once.
QuantityData CollectQuantityRows(const std::vector<std::string_view>& products,
                                 const std::vector<TExportRecord>& workplaces, int threads = 0);

// The text a JSON value shows in a cell: a string as it is, null as nothing,
// anything else as its JSON text.
std::string QuantityValueText(const boost::json::value& v);

// The number a cell gets when the amount goes through JSON text and back
// (shortest form written, read back by the JSON parser, which may miss the
// last bit); nothing when the text does not read back.
std::optional<double> AmountAfterJson(double amount);

}  // namespace reporting
