// The record that fills the label template from one active label variant:
// the values the template prints, the statement lists of the size, the
// template sheet to use, the packaging notes, the main-substance line, the
// UFI caption and the size texts.
//
// Threads: as label_data.h; nothing here reads process-wide state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "reporting/label_data.h"

class ETolvaException;

namespace reporting {

// What building the record needs beyond the variant.
struct TLabelBuildContext {
  // The batch-number setting of the program (not the variant's copy).
  int programSarze = 0;
  // The document logo file of a company ("<id>_dlogo.png"); empty when none.
  std::function<std::string(std::int64_t companyId)> documentLogo;
  // Shows an error to the user; it is logged before.
  std::function<void(ETolvaException& error)> showError;
};

// The record of one variant; none when its language has no label texts (the
// error has then been logged and shown).
std::optional<boost::json::object> BuildLabelData(const TLabelData& variant, int sizeIndex, bool printPreparation,
                                                  const TLabelBuildContext& context);

std::string LabelSheetName(const TLabelData& variant, int sizeIndex, int pictogramCount, bool printPreparation);
std::string LabelPackagingNotes(const TLabelData& variant);
std::string MainSubstanceText(const TLabelData& variant);
std::string UFICaptionText(const TLabelData& variant);
// The label text "ETK_V" + type.
std::string CompanyRoleText(const TLabelData& variant, int companyType);
// The label text "ETK_D" + type; "null" gives an empty text.
std::string CompanyTypeCaption(const TLabelData& variant, int companyType);
// The statements with the small-package cuts applied to their print marks.
THPSentences StatementsForSize(const TLabelData& variant, int sizeIndex, const THPSentences& statements,
                               bool intendedUseZero, bool hazardList);
std::string VolumeRangeText(const TLabelData& variant, int sizeIndex);
std::string LabelSizeText(const TLabelData& variant);
std::string PictogramSizeText(const TLabelData& variant);

}  // namespace reporting
