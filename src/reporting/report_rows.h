// Shared pieces of the fixed reports' list documents: the rows a data
// preparation gives as JSON objects made into a result table, and the
// wrapping of titles and subtitles. Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

class TSQLTolvaTableDB;

namespace reporting {

// A result table of the named members of each row object (texts; numbers
// written locale-free), its identifiers the rows' "ID" (hidden).
std::unique_ptr<TSQLTolvaTableDB> ReportRowsTable(const boost::json::array& rows,
                                                  const std::vector<std::string>& columns);

// Lines of at most width characters, broken after one of breakAfter (a
// word longer than the width keeps its own line), joined by CR LF.
std::string WrapReportText(std::string_view text, std::size_t width, std::string_view breakAfter = " \t-");

}  // namespace reporting
