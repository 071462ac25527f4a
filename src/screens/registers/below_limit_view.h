// TPodlimitViewForm: the points table of a consignment note as an HTML page,
// one row per product greyed or red by its state, the sums per transport
// category as notes under the table. Main thread; the page builders are pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/html_view_form.h"

class TAllData;

// The captions the page needs, in the order of its header row.
struct TBelowLimitCaptions {
  std::string productID, name, un, category, amount, package, multiplier, quantity, points;
};

// One table row: cells between "<tag…>" and "</tag>"; a negative width aligns
// the cell right; state 1 greys it, 2 makes it red. Cells are written as given.
std::string HtmlTableRow(const std::vector<std::string>& cells, const std::vector<int>& widths, std::string_view tag,
                         int rowState);
// The whole page of a points table (the JSON text of the note's points rows).
// Cell texts are escaped; numbers take the program's decimal separator.
std::string BelowLimitPageHTML(std::string_view tableJSON, const TBelowLimitCaptions& captions);
// The captions from the note's column definitions and the "koeficient" row.
TBelowLimitCaptions BelowLimitCaptions(TAllData& registry);

class TPodlimitViewForm : public THTMLViewForm {
  Q_OBJECT
 public:
  TPodlimitViewForm(QWidget* owner, TAllData& registry);
  // Builds the page from the points table's JSON text and shows it.
  void ShowContent(const std::string& tableJSON) override;
  // The table wants a wider window than the base's.
  void AfterCreate() override;
  const std::string& Page() const { return page_; }

 private:
  TAllData& registry_;
  std::string page_;
};
