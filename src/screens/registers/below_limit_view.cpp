/*
 * Turns the JSON points table of a consignment note into a complete HTML page and shows it in the
 * view form. Showing content loads the captions for the current language, writes the header row,
 * then walks the JSON array once and sends each object either to the table or to the notes below
 * it. Every caption and data text is escaped before it joins the markup, because the row writer
 * inserts cells unchanged. The form keeps the last page built, so it can be read back after
 * display.
 */
#include "screens/registers/below_limit_view.h"

#include <QString>
#include <QTextBrowser>
#include <boost/json.hpp>
#include <cctype>

#include "foundation/format_settings.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/column_queries.h"
#include "ui/controls/label_panel.h"
#include "ui/translation_rows.h"

namespace json = boost::json;

namespace {

// Percent widths in column order. This array, the cell widths and the field list must keep the
// same nine positions, or captions and values drift apart.
constexpr int kBelowLimitHeaderWidths[] = {10, 24, 6, 10, 11, 9, 11, 9, 9};
// The sign carries the alignment: -9 means 9 % wide and aligned right. The first three columns
// hold text and stay on the left.
constexpr int kBelowLimitCellWidths[] = {10, 24, 6, -10, -9, -9, -11, -9, -9};
// Cells of a data row: identifier, name, UN, category, amount, package, multiplier, quantity, points.
constexpr const char* kBelowLimitCellFields[] = {"prod_id", "nazev_prod", "un", "podlimit", "ammount",
                                                 "baleni", "koef", "mnozstvi", "point"};

// A missing field and a JSON null both give an empty text. Strings are returned directly because
// serialize would put quotes around them; other values use their JSON form, so the number 20 gives
// "20".
std::string BelowLimitCellText(const json::object& row, const char* field) {
  const json::value* v = row.if_contains(field);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return std::string(v->as_string());
  return json::serialize(*v);
}

// The points table keeps a decimal point in its data; the page shows the program's separator.
std::string BelowLimitNumberText(std::string text) {
  const char separator = ProcessFormatSettings().decimalSeparator;
  // Only a point between two digits changes: with a comma as separator "12.5" becomes "12,5",
  // while "a.5" stays. Starting at 1 and testing i + 1 keeps both neighbours inside the text, also
  // when it is empty.
  for (std::size_t i = 1; i + 1 < text.size(); ++i)
    if (text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])))
      text[i] = separator;
  return text;
}

std::string BelowLimitEscaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// Goes through QString so that accented letters in UTF-8 are lowered too, which a byte by byte
// conversion would miss.
std::string BelowLimitLower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

std::string HtmlTableRow(const std::vector<std::string>& cells, const std::vector<int>& widths, std::string_view tag,
                         int rowState) {
  std::string row = "<tr>";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell beyond the end of widths gets 0, which writes neither a width nor an alignment.
    const int w = i < widths.size() ? widths[i] : 0;
    std::string attributes;
    if (w != 0) attributes += " style = \"width: " + std::to_string(w < 0 ? -w : w) + "%;\"";
    if (w < 0) attributes += " align = \"right\"";
    if (rowState == 1) attributes += " class=\"tdgrey\"";
    if (rowState == 2) attributes += " class=\"tdred\"";
    row += "<" + std::string(tag) + attributes + ">" + cells[i] + "</" + std::string(tag) + ">";
  }
  return row + "</tr>";
}

std::string BelowLimitPageHTML(std::string_view tableJSON, const TBelowLimitCaptions& captions) {
  std::string rows = HtmlTableRow(
      {BelowLimitEscaped(captions.productID), BelowLimitEscaped(captions.name), BelowLimitEscaped(captions.un),
       BelowLimitEscaped(captions.category), BelowLimitEscaped(captions.amount), BelowLimitEscaped(captions.package),
       BelowLimitEscaped(captions.multiplier), BelowLimitEscaped(captions.quantity),
       BelowLimitEscaped(captions.points)},
      std::vector<int>(std::begin(kBelowLimitHeaderWidths), std::end(kBelowLimitHeaderWidths)), "th", 0);
  // Collected apart from rows, so the notes end up under the table wherever their objects stand in
  // the array.
  std::string notes;
  json::error_code ec;
  // With the error code overload bad JSON does not throw. Bad JSON, or a value that is no array,
  // leaves a page with the header row alone.
  const json::value table = json::parse(tableJSON, ec);
  if (!ec && table.is_array())
    for (const json::value& r : table.as_array()) {
      if (!r.is_object()) continue;
      const json::object& row = r.as_object();
      // Read as text, so a status stored as the number 3 and one stored as the string "3" are
      // treated alike.
      const std::string status = BelowLimitCellText(row, "status");
      if (status == "3") {
        notes += BelowLimitEscaped(BelowLimitCellText(row, "nazev_prod")) + "&nbsp;" +
                 BelowLimitEscaped(BelowLimitNumberText(BelowLimitCellText(row, "baleni"))) + ", " +
                 BelowLimitEscaped(BelowLimitLower(captions.points)) + "&nbsp;" +
                 BelowLimitEscaped(BelowLimitCellText(row, "point")) + "<br>";
        continue;
      }
      std::vector<std::string> cells;
      for (const char* field : kBelowLimitCellFields) {
        std::string text = BelowLimitCellText(row, field);
        // Identifier, name and UN number are not quantities, so a point inside them must stay. The
        // string_view makes this a comparison of characters instead of pointers.
        if (field != std::string_view("prod_id") && field != std::string_view("nazev_prod") &&
            field != std::string_view("un"))
          text = BelowLimitNumberText(text);
        cells.push_back(BelowLimitEscaped(text));
      }
      // Any other status, also a missing one, gives the plain row state 0.
      const int state = status == "1" ? 1 : status == "2" ? 2 : 0;
      rows += HtmlTableRow(cells, std::vector<int>(std::begin(kBelowLimitCellWidths), std::end(kBelowLimitCellWidths)),
                           "td", state);
    }
  std::string page =
      "<!DOCTYPE html><html><head> <meta charset=\"UTF-8\"><style>table, th, td {  border: 1px solid black;  "
      "border-collapse: collapse;} th, td {  padding: 8px;} td.tdred {color:#ff0000;} td.tdgrey {color:#b4b4b4;} "
      "</style></head><body style=\"font-family:calibri;\"><table style = \"width:100%\">" +
      rows + "</table></body></html>";
  if (!notes.empty()) page += "<br>" + notes;
  return page;
}

TBelowLimitCaptions BelowLimitCaptions(TAllData& registry) {
  const TColumnsInfo cols = registry.LoadColumns("cmr", registry.State().GetLanguage());
  // A column without a caption shows its field name, so no header cell built here is blank.
  auto caption = [&](const char* field) {
    const std::string text = GetColumnCaption(cols, field);
    return text.empty() ? std::string(field) : text;
  };
  TBelowLimitCaptions c;
  c.productID = caption("prod_id");
  c.name = caption("nazev_prod");
  c.un = caption("un");
  c.category = caption("podlimit");
  c.amount = caption("ammount");
  c.package = caption("baleni");
  c.quantity = caption("mnozstvi");
  c.multiplier = TranslatedText(&registry, "koeficient");
  // One "koeficient" row serves two columns: its main text names the multiplier and its t2 field
  // the points.
  c.points = TranslatorFieldText(&registry, "koeficient", "t2");
  if (c.multiplier.empty()) c.multiplier = "Koeficient";
  if (c.points.empty()) c.points = "Body";
  return c;
}

TPodlimitViewForm::TPodlimitViewForm(QWidget* owner, TAllData& registry) : THTMLViewForm(owner), registry_(registry) {
  setObjectName(QStringLiteral("PodlimitViewForm"));
}

void TPodlimitViewForm::ShowContent(const std::string& tableJSON) {
  page_ = BelowLimitPageHTML(tableJSON, BelowLimitCaptions(registry_));
  HtmlInfo()->setHtml(QString::fromStdString(page_));
}

// Adds 100 pixels to the current width and leaves the height alone.
void TPodlimitViewForm::AfterCreate() { resize(width() + 100, height()); }
