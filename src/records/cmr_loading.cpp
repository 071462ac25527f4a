// Which lines of a consignment note may travel together (ADR 7.5.2), and the
// arrays of the note's document.
#include "records/cmr_item.h"

#include <QByteArray>
#include <boost/json.hpp>
#include <charconv>
#include <set>

#include "foundation/document_format.h"
#include "foundation/format_settings.h"
#include "foundation/text_conversion.h"

namespace {

// Strips only blanks, tabs and line ends. Text made of nothing else comes back empty, which the
// code below treats as no value.
std::string CmrTrimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Expects un already trimmed, since only the list entries are trimmed here. An empty number
// matches nothing, so a blank list entry cannot catch a line without a UN number.
bool CmrListHas(const std::vector<std::string>& list, const std::string& un) {
  if (un.empty()) return false;
  for (const std::string& entry : list)
    if (CmrTrimmed(entry) == un) return true;
  return false;
}

// The label may only travel alone when its own text lists it followed by ",".
bool CmrTravelsAlone(const TCMRLoadingRules& rules, const std::string& label) {
  if (label.empty()) return false;
  const auto found = rules.LabelTexts.find(label);
  if (found == rules.LabelTexts.end()) return false;
  std::string_view text = found->second;
  // Only pieces with a comma behind them are compared. For label "1" the text "1, 1.4" matches at
  // its first piece, while "1.4, 1" does not, because its "1" ends the text.
  for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
    if (CmrTrimmed(text.substr(0, comma)) == label) return true;
    text.remove_prefix(comma + 1);
  }
  return false;
}

// Shortest form with the decimal separator of the note's language: the note is read by people.
std::string CmrNumberText(double value, std::string_view language) {
  return DocumentNumberText(FloatToUTF8(value), language);
}

// The whole text has to be a number that fits: "12" passes, while "0", "2.5", "12 pcs", an empty
// text and an overflowing one do not.
bool CmrIsNonZeroInteger(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value != 0;
}

}  // namespace

// Returns the positions of two lines that may not travel together, the restricting line first. The
// first loop reports a UN 0083 clash at once and otherwise gathers exemptions; the label check
// needs the finished set, so it runs in a loop of its own.
std::optional<std::pair<std::size_t, std::size_t>> TCMRClass::FindMixedLoadingConflict(
    const TCMRLines& lines, const TCMRLoadingRules& rules) {
  if (lines.size() < 2) return std::nullopt;
  std::vector<std::string> un(lines.size()), label(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    un[i] = CmrTrimmed(lines[i].UN);
    label[i] = CmrTrimmed(lines[i].Labels);
  }
  std::set<std::string> exempt;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (un[i] == "0083") {
      for (std::size_t j = 0; j < lines.size(); ++j)
        if (j != i && un[j] != "0083" && CmrListHas(rules.UE, un[j])) return std::make_pair(i, j);
    }
    const bool is0503 = un[i] == "0503";
    if (is0503 || label[i] == "1") {
      for (std::size_t j = 0; j < lines.size(); ++j) {
        // Partners of the same kind are skipped. A 0503 line is thus exempted beside UN 3268 or
        // beside a label "1" line listed in UE2, any other label "1" line only beside UN 3268.
        if (j == i || (is0503 ? un[j] == "0503" : label[j] == "1")) continue;
        if ((CmrListHas(rules.UE2, un[j]) && label[j] == "1") || un[j] == "3268") {
          exempt.insert(lines[i].ProductID);
          exempt.insert(lines[j].ProductID);
        }
      }
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!CmrTravelsAlone(rules, label[i])) continue;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      // Equal labels may share a load. A line with no label still differs from one that travels
      // alone, so the pair is reported unless both products are exempt.
      if (j == i || label[j] == label[i]) continue;
      if (exempt.count(lines[i].ProductID) && exempt.count(lines[j].ProductID)) continue;
      return std::make_pair(i, j);
    }
  }
  return std::nullopt;
}

// For example "3; 6.1;;8" becomes "3(6.1)(8)". Empty pieces are skipped without using up the
// unbracketed first place.
std::string TCMRClass::LabelsText(std::string_view labels) {
  std::string text;
  bool first = true;
  while (!labels.empty()) {
    const auto cut = labels.find(';');
    const std::string label = CmrTrimmed(labels.substr(0, cut));
    labels = cut == std::string_view::npos ? std::string_view() : labels.substr(cut + 1);
    if (label.empty()) continue;
    text += first ? label : "(" + label + ")";
    first = false;
  }
  return text;
}

// Pairs the text of one package with that of the whole amount. Packaging "can", package "25", unit
// "kg" and amount "4" give "can ; 25 kg" and "4 x can ; 25 kg"; without a non-zero whole amount
// both texts are the same.
std::string TCMRClass::PackagingPair(const TCMRLine& line, std::string_view language) {
  std::string a = CmrTrimmed(line.PackagingText);
  if (!a.empty()) a += " ; ";
  a += DocumentNumberText(line.Package, language) + " " + line.UnitName;
  const std::string amount = CmrTrimmed(line.Amount);
  const std::string b = CmrIsNonZeroInteger(amount) ? amount + " x " + a : a;
  const std::string pair = boost::json::serialize(boost::json::array{boost::json::string(a), boost::json::string(b)});
  return QByteArray::fromStdString(pair).toBase64().toStdString();
}

std::string TCMRClass::ItemsJSON(const TCMRLines& lines, std::string_view language) {
  boost::json::array items;
  for (const TCMRLine& line : lines) {
    // The letters of the unit decide the last two cells: 500 in "l" gives "500 l", an empty cell
    // and 0.5, while 500 in "kg" gives "500 kg", 500 and an empty cell.
    const bool litres = line.UnitName.find('l') != std::string::npos;
    const bool grams = line.UnitName.find('g') != std::string::npos;
    const std::string quantity = CmrNumberText(line.Quantity, language);
    boost::json::array item{boost::json::string(line.ProductText), boost::json::string(line.Name),
                            boost::json::string(line.Amount),
                            boost::json::string(quantity + (litres ? " l" : " kg")),
                            boost::json::string(PackagingPair(line, language)), boost::json::string(line.StatNo),
                            boost::json::string(litres ? std::string() : quantity),
                            boost::json::string(grams ? std::string() : CmrNumberText(line.Quantity * 0.001, language))};
    items.push_back(std::move(item));
  }
  return boost::json::serialize(items);
}

std::string TCMRClass::AdrJSON(const TCMRLines& lines) {
  boost::json::array entries;
  for (const TCMRLine& line : lines) {
    const std::string un = CmrTrimmed(line.UN);
    // A line without a UN number still gets its entry, so positions here match those of ItemsJSON
    // for the same lines.
    entries.push_back(boost::json::array{boost::json::string(un.empty() ? std::string() : "UN" + un),
                                         boost::json::string(line.ADRName),
                                         boost::json::string(LabelsText(line.Labels)),
                                         boost::json::string(line.PackingGroup), boost::json::string(line.Tunnel)});
  }
  return boost::json::serialize(entries);
}

std::string TCMRClass::CMRTemplateName(std::string_view language) { return "cmr" + std::string(language) + ".xlsx"; }

std::string TCMRClass::SplitLanguagePair(std::string_view text, int part) {
  // The blanks belong to the separator, so an arrow without them does not split the text. Part 1
  // ends at a second arrow if there is one.
  static constexpr std::string_view kArrow = " \u21D2 ";
  const auto at = text.find(kArrow);
  if (at == std::string_view::npos || part < 0 || part > 1) return {};
  const std::string_view rest = text.substr(at + kArrow.size());
  return CmrTrimmed(part == 0 ? text.substr(0, at) : rest.substr(0, rest.find(kArrow)));
}
