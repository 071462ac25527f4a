// Conversions between data texts (UTF-8 std::string) and screen texts (UTF-16
// QString), and the readers and writers of integer, boolean and decimal texts.
// No state apart from a read-only table of integer texts; any thread may call.
// Bad input gives the stated default, nothing is raised.
//
// Integer rule of the UTF-8 readers: leading characters below code 33 are
// skipped, then one optional "+" or "-", spaces after it, at least one digit,
// and nothing after the digits; values outside 64 bits are invalid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

// --- UTF-8 and UTF-16 ---
QString UTF8ToStr(std::string_view text);
std::string StrToUTF8(const QString& text);
// Bytes before the first zero byte.
int64_t StrLenUTF8(std::string_view text);
// Converted to UTF-16, then only "A" to "Z" lowered.
QString UTF8ToLowerStr(std::string_view text);

// --- Integers, identifiers, booleans ---
// Decimal text; 0 to 999 come from a ready table. The two names are one operation.
std::string IntToUTF8Cached(int64_t value);
std::string Int64ToUTF8Cached(int64_t value);
// Integer rule; -1 when empty or invalid.
int64_t UTF8ToInt64(std::string_view text);
int64_t UTF8ToIDDef(std::string_view text);
// Integer rule; the default when empty or invalid.
int64_t UTF8ToInt64Def(std::string_view text, int32_t defaultValue);
// The integer starting at the first digit (a sign before it is not taken); 0 when none.
int32_t IntFromText(std::string_view text);
// Whole text is a 32-bit integer: leading spaces, one sign, decimal digits or
// hexadecimal after "$", "x" or "0x"; nothing may follow.
bool IsIntegerText(const QString& text);
bool IsIntegerUTF8(std::string_view text);
// The reader behind them, for 64 bits: false when the text does not read.
bool TryTextToInt64(std::string_view text, int64_t& value);
// "1" or "0".
std::string BoolToUTF8(bool value);
bool IsTrue(uint8_t value);
// The set's bytes (size 1 to 4) as the low bytes of an integer, and back.
int32_t SetToInteger(const void* set, int size);
void IntegerToSet(int32_t value, void* set, int size);

// --- Decimal numbers (either "," or "." as decimal separator) ---
// Read with the process-wide format after turning both separators into the
// local one; the default when it does not read (also for "1.234,5").
double StrToFloatAny(const QString& text, int32_t defaultValue);
double UTF8ToFloatAny(std::string_view text);
// The reader behind both: false when the text does not read.
bool TryUTF8ToFloatAny(std::string_view text, double& value);
// Only digits, "-" and "." kept ("," read as "."), then read; 0 when it does not read.
double NumberFromText(const QString& text);
// The text without its digits, commas and points.
std::string NonNumericPart(std::string_view text);
// StrToFloatAny reads a number (the marker -2147483648 counts as none).
bool IsFloatText(const QString& text);
bool IsFloatUTF8(std::string_view text);
// Which end of a range text "a-b" is read.
enum class TRangeEnd { Lower, Upper };
// One end of a range "a-b"; a leading "-" makes the whole text one negative number.
double RangeEndValue(const QString& text, TRangeEnd end, double defaultValue);
// The telling value of a pH-like range: acid the lower end, alkaline the
// higher end, a range across neutral its middle.
double RangeValue(const QString& text, double defaultValue);
bool FloatInRange(double value, double lower, double upper);
// Integer part, plus 1 when the fractional part is above 0 (-1.5 gives -1).
int32_t CeilInt(double value);
// Rounded to the decimals, "%8.nf" in the local format (right-aligned, width 8).
QString FormatDecimals(int decimals, double value);

// Up to 15 significant digits with "." (the form of numbers inside data).
std::string FloatToUTF8(double value);
// Exactly `decimals` decimals (0 to 30) with ".", whatever the process locale
// ("%.*f" of the C library follows it once Qt has started).
std::string FixedToUTF8(double value, int decimals);
// Reads a number with "." at the start of the text ("12.5abc" reads 12.5), as
// strtod would in the C locale, leading blanks and "+" allowed; the count of
// characters read, 0 when no number starts there.
std::size_t ReadLeadingFloat(std::string_view text, double& value);
