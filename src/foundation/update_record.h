// TUpdateRecord: what a merge did with one row of a service answer.
#pragma once

#include <cstdint>
#include <vector>

// Actions of a merged row.
inline constexpr std::uint8_t uaAdded = 0;
inline constexpr std::uint8_t uaDeleted = 1;
inline constexpr std::uint8_t uaUpdated = 2;
inline constexpr std::uint8_t uaIgnored = 3;  // a deleted row that the table did not hold

struct TUpdateRecord {
  std::uint8_t Action = uaIgnored;
  std::int64_t ID = 0;

  bool operator==(const TUpdateRecord&) const = default;
};

// One record per input row, in the input's row order.
using TUpdateRecordArray = std::vector<TUpdateRecord>;

// How a merge treats the rows: Insert adds every live row (one whose ID the
// table already holds is updated); Update also deletes and updates the rows
// the table holds.
enum class TMergeMode { Insert, Update };
// Whether the rows are added to the table as it is or to an emptied table.
enum class TFillStart { Append, Empty };
