// How grid rows compare under each sort kind of a column: the readings of a
// cell text as a statement code, a classification code, a sum or a category,
// the compare routines of two raw texts, and the per-row sort keys the grid
// model sorts by. Every comparison here is a strict weak ordering (equal
// keys compare equal, nothing compares equal to everything), so a sort never
// depends on the order it visits rows in. Qt Core only; any thread.
#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The sort kinds of column definitions, in their stored order.
enum TSortType : std::uint8_t {
  soString,
  soInt,
  soDate,
  soDateLinux,
  soNoSort,
  soHP,
  soKod,
  soMFloat,
  soDateMSDS,
  soVersionMSDS,
};

// The marks that hazard codes with "E" or "/" read as, and the largest plain reading.
constexpr std::int64_t kHPMarkE = INT64_MAX;
constexpr std::int64_t kHPMarkSlash = INT64_MAX - 1;
constexpr std::int64_t kHPMaxPlain = INT64_MAX - 2;
// The reading of a text that is not a classification code.
constexpr double kNotACode = 4294967295.0;

// Statement code as a number: its digits after a leading 0 ("P301+P330" is
// 301330); "E" before the end gives kHPMarkE, "/" kHPMarkSlash; many digits
// saturate at kHPMaxPlain instead of overflowing.
std::int64_t HPNumber(std::string_view text);
// Classification code ("3.1-2"): integer part before the first of "#(-./_"
// (at most 4294967295), the digits after it as a fraction; kNotACode when the
// integer part is 0.
double CodeNumber(std::string_view text);
// The pieces of a ", " list read as numbers (either decimal separator), added.
double ListSum(std::string_view text);
// Category of a statement list: integer part x 100, plus 10 when the text
// holds "10", else plus the fraction digits as an integer.
double CategoryNumber(std::string_view text);

// A date text in the screen format, or of a stored cell (a number of days
// or an ISO 8601 text), as a day number; 0 when unreadable.
double ScreenDateReading(std::string_view text);
double DataDateReading(std::string_view text);

// Compare routines of two raw texts: below, at or above 0.
int CompareHP(std::string_view a, std::string_view b);
int CompareCode(std::string_view a, std::string_view b);
int CompareSum(std::string_view a, std::string_view b);
// Dates in the screen format (unreadable: 0).
int CompareDateText(std::string_view a, std::string_view b);
int CompareCategory(std::string_view a, std::string_view b);
// Texts as numbers, else without regard to ASCII case.
int CompareNumericText(std::string_view a, std::string_view b);
int CompareInt64Text(std::string_view a, std::string_view b);
int CompareTextNoCase(std::string_view a, std::string_view b);

using TTextCompare = int (*)(std::string_view, std::string_view);
// The routine of a sort kind (low 7 bits): soInt numeric, soDate date text,
// soDateLinux 64-bit integer, soHP, soKod, soMFloat sum; others text.
TTextCompare GetCompareFunc(std::uint8_t sortType);

struct UCollator;

// Collation keys of texts in the grid's order (Czech, case ignored): byte
// strings whose plain byte order is the order of the texts, so a column's
// keys can lie in one block and compare with memcmp. One maker per thread.
class TCollationKeys {
 public:
  TCollationKeys();
  ~TCollationKeys();
  TCollationKeys(const TCollationKeys&) = delete;
  TCollationKeys& operator=(const TCollationKeys&) = delete;
  // The key of a text, written over out.
  void Key(QStringView text, std::string& out) const;
  std::string Key(QStringView text) const {
    std::string out;
    Key(text, out);
    return out;
  }

 private:
  UCollator* collator_ = nullptr;
};

// One row's sort key in one column. Which members count depends on the sort
// kind; keys of one column always compare by the same members.
struct TSortKey {
  std::optional<std::string> collation;  // text kinds: the collation key (TCollationKeys)
  std::string text;           // soKod: the lower-case text of a non-code
  double number = 0;          // number, date, code or sum
  std::int64_t integer = 0;   // soHP, soDateLinux
  bool last = false;          // rows of document kind 2: last in either direction
};

// True for the kinds whose keys compare by collation alone.
constexpr bool IsCollationSort(std::uint8_t sortType) {
  switch (sortType) {
    case soDateLinux: case soHP: case soInt: case soDate: case soMFloat:
    case soDateMSDS: case soVersionMSDS: case soKod: return false;
    default: return true;
  }
}

// Compares two keys of a column of this sort kind; descending reverses all
// but the "last" rule. Strict weak ordering for every kind.
int CompareSortKeys(std::uint8_t sortType, const TSortKey& a, const TSortKey& b, bool descending);
