// Unit table and statement-code texts.
#include "foundation/units_texts.h"

#include <array>

#include "foundation/json_list_texts.h"
#include "foundation/state_settings.h"
#include "foundation/text_editing.h"

namespace {

struct UnitFactor {
  std::string_view name;
  double factor;
};

// The first four are the mass units (base kilogram), the rest volumes (base litre).
constexpr std::array<UnitFactor, 9> kUnits{{
    {"kg", 1},
    {"g", 0.001},
    {"mg", 0.000001},
    {"\xC2\xB5g", 0.000000001},
    {"l", 1},
    {"ml", 0.001},
    {"\xC2\xB5l", 0.000001},
    {"m\xC2\xB3", 1000},
    {"dm\xC2\xB3", 1},
}};
// Must equal the number of mass rows at the head of kUnits, because IsMassUnit and VolumeToMass
// tell mass from volume only by comparing the row index with it.
constexpr int kMassUnitCount = 4;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only ASCII letters are folded, so "ML" matches "ml", while the two-byte characters in the micro
// and cubic units must match byte for byte.
bool SameUnit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Row of the unit in kUnits, or -1 when it is not listed; callers must test for -1 before indexing
// the table.
int UnitIndex(std::string_view stored) {
  const std::string unit = UnitName(stored);
  for (size_t i = 0; i < kUnits.size(); ++i) {
    if (SameUnit(kUnits[i].name, unit)) return static_cast<int>(i);
  }
  return -1;
}

// The letter of the codes: "H" when the text holds one anywhere, else "P".
char CodeLetter(std::string_view text) {
  return text.find('H') != std::string_view::npos ? 'H' : 'P';
}

std::string WithoutSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

}  // namespace

// A leading "[" alone decides that the text is read as a list. A list without items gives an empty
// name, which matches no row and so counts as an unknown unit.
std::string UnitName(std::string_view stored) {
  if (stored.empty() || stored.front() != '[') return std::string(stored);
  const TTextArray items = JSONArrayToTexts(stored);
  return items.empty() ? std::string() : items.front();
}

double ToBaseUnit(std::string_view unit, double amount) {
  const int i = UnitIndex(unit);
  return i < 0 ? amount : amount * kUnits[i].factor;
}

// Only the package size is converted, since the amount is already in the base unit: 10 kg in
// packages of 500 g gives 10 / 0.5 = 20.
double PackageCount(double amount, std::string_view unit, double packageSize) {
  const double size = ToBaseUnit(unit, packageSize);
  return amount / (size == 0 ? 1.0 : size);
}

// The unit only decides whether the density applies; its factor is not used, so 500 with "ml" and
// density 1.2 gives 600, not 0.6.
double VolumeToMass(std::string_view unit, double density, double amount) {
  const int i = UnitIndex(unit);
  if (i < kMassUnitCount || density == 0) return amount;  // mass units and unknown ones (-1)
  return amount * density;
}

double MulOrDivBy(TScaleOp op, double factor, double value) {
  if (factor == 0) factor = 1;
  return op == TScaleOp::Multiply ? value * factor : value / factor;
}

bool IsMassUnit(std::string_view unit) {
  const int i = UnitIndex(unit);
  return i >= 0 && i < kMassUnitCount;
}

// The order of the list decides, not the position in the text. Empty entries are skipped because
// an empty text is found in every text and would end the search at once.
std::string FindUnitInText(std::string_view text) {
  const auto units = InfoUnitList();
  for (const std::string& unit : *units) {
    if (!unit.empty() && text.find(unit) != std::string_view::npos) return unit;
  }
  return {};
}

std::string StripUnits(std::string_view text) {
  std::string out(text);
  const auto units = InfoUnitList();
  for (const std::string& unit : *units) ReplaceAllInPlace(out, unit, "");
  return TrimUTF8(out);
}

// Each slash closes the current JSON string and opens the next one with the letter: ["H300/310"]
// becomes ["H300","H310"]. The letter is chosen once, from the whole text.
std::string ExpandHPCodes(std::string_view text) {
  const char letter = CodeLetter(text);
  std::string out = WithoutSpaces(text);
  ReplaceAllInPlace(out, "/", std::string("\",\"") + letter);
  return out;
}

std::vector<std::string> SplitHPCodes(std::string_view code) {
  std::vector<std::string> codes;
  // Without this return the final push_back would deliver one empty code.
  if (code.empty()) return codes;
  const char letter = CodeLetter(code);
  std::string text = WithoutSpaces(code);
  // The slash stays as the separator for the loop below and only gains the letter: "H301/311"
  // becomes "H301/H311". The part after the last slash is added after the loop.
  ReplaceAllInPlace(text, "/", std::string("/") + letter);
  size_t start = 0;
  for (size_t slash; (slash = text.find('/', start)) != std::string::npos; start = slash + 1) {
    codes.push_back(text.substr(start, slash - start));
  }
  codes.push_back(text.substr(start));
  return codes;
}

// Trimming serves only the blank test; the identifier itself is returned with the spaces it came
// with.
std::string SubstanceIdText(std::string_view cas, std::string_view einecs,
                            std::string_view indexNo) {
  if (!TrimUTF8(cas).empty()) return "CAS: " + std::string(cas);
  if (!TrimUTF8(einecs).empty()) return "EINECS: " + std::string(einecs);
  if (!TrimUTF8(indexNo).empty()) return "Index N\xC2\xB0: " + std::string(indexNo);
  return {};
}
