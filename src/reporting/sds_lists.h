// Which list of a classification-wizard document goes under which Filter
// number of the table "record", and in which form.
#pragma once

#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

namespace reporting {

class TPreview;

struct TSDSList {
  std::string field;
  int filter = 0;
  bool twoDimensional = false;  // one row per inner array; else one row per element
};

// In the order the rows are appended.
const std::vector<TSDSList>& ClassificationLists();
const std::vector<TSDSList>&
SafetyDataSheetLists();  // the safety data sheet's own, before the protocol's
const std::vector<TSDSList>& DataSheetLists();

// Appends the rows of the lists the document holds.
void AddSDSLists(TPreview& preview, const boost::json::object& data,
                 const std::vector<TSDSList>& lists);

}  // namespace reporting
