// What a user report reads from the store beside the products: the
// regulated-list marks of the substances, the H codes behind the pictograms
// and the text that names a data file in a report over all files. Nothing
// raises on missing tables. Main thread.
#pragma once

#include <string>
#include <vector>

#include "reporting/user_report_filters.h"
#include "store/load_data.h"

class TAllData;

namespace reporting {

// The regulated-list marks of every substance that has any, by substance id.
TRegulatedMarks LoadRegulatedMarks(TAllData& registry);
// Every row of the H-code-to-pictogram table.
std::vector<THazardPictogramRow> LoadHazardPictogramRows(TAllData& registry);
// The company's name and the file's shown name joined with "<br>"; the file
// alone without a company, its table name without a files row.
std::string UserReportFileText(TAllData& registry, LoadData table);

}  // namespace reporting
