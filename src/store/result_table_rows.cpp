// TSQLTolvaTableDB made from rows in memory: the tables of checked grid rows
// and of list reports, which have no statement behind them.
#include "store/result_table.h"

std::unique_ptr<TSQLTolvaTableDB> TSQLTolvaTableDB::CreateForRows(
    std::vector<std::string> names, const std::vector<std::int64_t>& ids,
    const std::vector<std::vector<std::optional<std::string>>>& rows) {
  std::unique_ptr<TSQLTolvaTableDB> result(new TSQLTolvaTableDB());
  result->names_ = std::move(names);
  result->types_.assign(result->names_.size(), TSQLFieldType::Text);
  result->hasHiddenIds_ = true;
  const std::size_t count = std::min(ids.size(), rows.size());
  result->ids_.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count));
  result->cells_.reserve(count * result->names_.size());
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t c = 0; c < result->names_.size(); ++c) {
      if (c < rows[r].size() && rows[r][c]) result->cells_.push_back(result->StoreText(*rows[r][c]));
      else result->cells_.push_back(Cell{});
    }
  }
  result->rowCount_ = static_cast<int>(count);
  return result;
}
