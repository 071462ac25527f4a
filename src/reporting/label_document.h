// The hazard-label document: TPreview::CreateLabelPreview (declared in
// preview.h) fills the label template from the label records of
// label_template_data, and the helper it joins statement lists with.
// Threads: as TPreview.
#pragma once

#include <string>

#include <boost/json/fwd.hpp>

namespace reporting {

// The elements of a JSON array, each escaped for the report (bold, italic and
// line breaks kept), joined with a blank and trimmed; empty for a non-array.
std::string JoinReportList(const boost::json::value& list);

}  // namespace reporting
