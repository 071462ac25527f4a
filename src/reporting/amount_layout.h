// Captions and header of the substance amount document (the rows come from
// BuildAmountData). Main thread.
#pragma once

#include <string>
#include <vector>

class TAllData;

namespace reporting {

class TPreview;

// The row members of each mode, in the order of the document's columns.
std::vector<std::string> AmountRowColumns(bool substanceMode);

// Substance mode: product number, name, mass (kg), concentration (%), the
// substance's mass (kg); summary mode: index, EC and CAS numbers, name, mass
// (kg); from the column definitions in the language.
std::vector<std::string> AmountColumnCaptions(TAllData& registry, bool substanceMode, const std::string& language);

struct TAmountHeader {
  std::string FileName;
  std::vector<std::string> Workplaces, States, Substances;  // names of the chosen entries
  bool SubstanceMode = false;
  std::string Language;
};

// Title, subtitle (file and the chosen filters, wrapped at 70 characters),
// column widths and alignments.
void SetAmountHeader(TPreview& preview, TAllData& registry, const TAmountHeader& header);

}  // namespace reporting
