// Points of the small-quantity exemption of a consignment note (ADR 1.1.3.6).
#include "records/cmr_item.h"

#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"

namespace {

// Indexed by category. The 0 makes any positive total of category 0 exceed its limit, and the
// largest int leaves category 4 practically unlimited.
constexpr std::array<int, 5> kCmrMaxTotals = {0, 20, 333, 1000, std::numeric_limits<int>::max()};

// Ties to the even neighbour, as the points table shows them.
long long CmrRoundEven(double value) { return static_cast<long long>(std::nearbyint(value)); }

std::string CmrIntText(long long value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// Gives the text for the table and, through category, the number for the calculation. Anything but
// a whole number from 0 to 4, such as "5", "2a" or an empty text, yields "-" and -1.
std::string CmrCategoryOf(std::string_view stored, int& category) {
  int value = -1;
  // Typed by hand: "2 " is category 2.
  const std::string trimmed = TrimUTF8(stored);
  const auto* first = trimmed.data();
  const auto* last = first + trimmed.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  category = (ec == std::errc() && end == last && value >= 0 && value <= 4) ? value : -1;
  return category < 0 ? std::string("-") : CmrIntText(category);
}

// Tests the rounded figure, so 0.5 rounds to 0 and shows "-", while 1.5 shows 2.
std::string CmrPointsText(double points) {
  const long long rounded = CmrRoundEven(points);
  return rounded < 1 ? std::string("-") : CmrIntText(rounded);
}

// Serves product rows and category summary rows alike, so both have the same members. A quantity
// of exactly -1 marks one that is not to be shown.
std::string CmrRowJSON(const TUlimitRow& row, const std::string& name, const std::string& podlimit,
                       const std::string& amount, const std::string& package, const std::string& un) {
  boost::json::object o;
  o["prod_id"] = row.ProductText;
  o["nazev_prod"] = name;
  o["podlimit"] = podlimit;
  o["koef"] = row.Status == TUlimitStatus::Counted ? CmrIntText(row.Coefficient) : std::string("-");
  o["mnozstvi"] = row.Quantity == -1 ? std::string("-") : FixedToUTF8(row.Quantity, 2);
  o["ammount"] = amount;
  o["baleni"] = package;
  o["un"] = un;
  o["status"] = static_cast<int>(row.Status);
  o["point"] = CmrPointsText(row.Points);
  return boost::json::serialize(o);
}

}  // namespace

// Has to run before lines are added up, since the totals only grow and would carry over from an
// earlier calculation. It also restores each category's limit.
void TCMRClass::ClearPoints(TUlimitRecord& record) {
  record.Rows.clear();
  for (std::size_t i = 0; i < record.Categories.size(); ++i) record.Categories[i] = {0, kCmrMaxTotals[i], 0};
}

// Units and blanks are dropped and a comma counts as a decimal point, so "0,5 l" gives 0.5. Text
// without digits gives 0, a threshold that every quantity from zero up reaches.
double TCMRClass::LQNumber(std::string_view lq1) {
  std::string digits;
  for (const char c : lq1) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '.' || c == ',') digits += '.';
  }
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

void TCMRClass::CalcSmallQuantityPoints(TUlimitRecord& record, const TCMRLines& lines) {
  ClearPoints(record);
  for (const TCMRLine& line : lines) {
    TUlimitRow row;
    const std::string podlimit = CmrCategoryOf(line.Category, row.Category);
    // An unreadable category shares slot 4, whose lines are listed but never counted.
    const std::size_t slot = row.Category < 0 ? 4 : static_cast<std::size_t>(row.Category);
    row.ProductText = line.ProductText;
    row.Quantity = line.Quantity;
    row.Coefficient = record.Categories[slot].MaxTotal;
    if (slot == 0) {
      row.Status = TUlimitStatus::CategoryZero;
      // Markers, not amounts: a total of 1 above the limit of 0 is enough for
      // FirstExceededCategory to report category 0. They are assigned, not added, so further such
      // lines change nothing.
      record.Categories[0].Total = 1.0;
      record.Categories[0].Points = 1001;
    } else if (slot == 4 || !(line.Quantity >= LQNumber(line.LQ1))) {
      row.Status = TUlimitStatus::NotCounted;
    }
    if (row.Status != TUlimitStatus::Counted) {
      row.Quantity = -1;
    } else {
      // Only categories 1 to 3 get here, so the divisor is never 0. Their limits 20, 333 and 1000
      // give 50, 3 and 1 points a unit; 100 units of category 2 make 300 points.
      const double perUnit = static_cast<double>(CmrRoundEven(1000.0 / row.Coefficient));
      // Kept exact: a sum of rounded rows can pass for 1000 when the load is above it.
      row.Points = row.Quantity * perUnit;
      record.Categories[slot].Total += row.Quantity;
      record.Categories[slot].Points += row.Points;
    }
    const std::string package = line.Package + " " + line.UnitName;
    // The row's JSON copies status, quantity and points, so it is built only once these are final.
    row.JSON = CmrRowJSON(row, line.Name, podlimit, line.Amount, package, line.UN);
    record.Rows.push_back(std::move(row));
  }
}

// A total equal to its limit still passes. Categories are tried upwards, so category 0 is reported
// ahead of any other.
int TCMRClass::FirstExceededCategory(const TUlimitRecord& record) {
  for (std::size_t i = 0; i < record.Categories.size(); ++i)
    if (record.Categories[i].Total > record.Categories[i].MaxTotal) return static_cast<int>(i);
  return -1;
}

double TCMRClass::CountedQuantity(const TUlimitRows& rows) {
  double sum = 0;
  for (const TUlimitRow& row : rows)
    if (row.Status == TUlimitStatus::Counted) sum += row.Quantity;
  return sum;
}

// Sums the rows rather than the category points, because category 0 holds the marker 1001 there.
double TCMRClass::CountedPointsExact(const TUlimitRecord& record) {
  double sum = 0;
  for (const TUlimitRow& row : record.Rows)
    if (row.Status == TUlimitStatus::Counted) sum += row.Points;
  return sum;
}

int TCMRClass::CountedPoints(const TUlimitRecord& record) {
  return static_cast<int>(CmrRoundEven(CountedPointsExact(record)));
}

// Both tests are needed. 333.2 units of category 2 make only 999.6 points but exceed 333; 10 units
// of category 1 with 200 of category 2 stay within their own limits but make 1100 points. Exactly
// 1000 points pass.
bool TCMRClass::IsBelowLimit(const TUlimitRecord& record) {
  return FirstExceededCategory(record) < 0 && CountedPointsExact(record) <= 1000.0;
}

std::string TCMRClass::PointsSummaryText(const TUlimitRecord& record, const TCMRPointsTexts& texts) {
  if (FirstExceededCategory(record) == 0) {
    std::string product;
    for (const TUlimitRow& row : record.Rows)
      if (row.Category == 0) {
        product = row.ProductText;
        break;
      }
    return texts.ItemsWord + " " + product + " <br>" + texts.NoLimit;
  }
  const double points = CountedPointsExact(record);
  // Points over 1000 never read as 1000: rounded up, the figure agrees with the verdict.
  const long long shown = points > 1000.0 ? static_cast<long long>(std::ceil(points)) : CountedPoints(record);
  return (IsBelowLimit(record) ? texts.Below : texts.Above) + " (" + CmrIntText(shown) + "/1000)";
}

std::string TCMRClass::PointsTableJSON(const TUlimitRecord& record, const TCMRPointsTexts& texts) {
  std::string json = "[";
  bool first = true;
  const auto add = [&](const std::string& row) {
    if (!first) json += ",";
    json += row;
    first = false;
  };
  for (const TUlimitRow& row : record.Rows) add(row.JSON);
  // Starts at 1 because the total of category 0 is a marker, not a quantity. Categories with
  // nothing counted get no summary row; 100 units in category 2 show as "(100.00/333)".
  for (std::size_t i = 1; i < record.Categories.size(); ++i) {
    const TUlimitCategory& category = record.Categories[i];
    if (!(category.Total > 0)) continue;
    TUlimitRow summary;
    summary.Category = static_cast<int>(i);
    summary.Status = TUlimitStatus::Summary;
    summary.Quantity = -1;
    summary.Points = category.Points;
    const std::string number = CmrIntText(static_cast<long long>(i));
    add(CmrRowJSON(summary, texts.CategoryCaption + " " + number, number, "",
                   "(" + FixedToUTF8(category.Total, 2) + "/" + CmrIntText(category.MaxTotal) + ")", ""));
  }
  return json + "]";
}
