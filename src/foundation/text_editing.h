// Basic editing of UTF-8 data texts: trimming, brackets, case, pieces,
// replacing, "%" formatting and appending with a separator. Lengths and
// positions count bytes. A blank is any character below code 33.
// No state; any thread may call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <QString>

#include "foundation/variant.h"

// --- Trimming and brackets ---
std::string TrimUTF8(std::string_view text);
void TrimUTF8InPlace(std::string& text);
std::string TrimRightUTF8(std::string_view text);
// Every character up to code 34 (blanks, "!" and the double quote) off both ends.
std::string TrimDoubleQuotes(std::string_view text);
// Every character up to code 39 (blanks and !"#$%&') off both ends.
std::string TrimSingleQuotes(std::string_view text);
// TrimSingleQuotes; a result "_x..." gives only the character after "_".
std::string TrimQuotedToken(std::string_view text);
void TrimQuotedTokenInPlace(std::string& text);
// One leading "[" and one trailing "]" removed, each on its own; 0 or 1 byte stays.
std::string StripBrackets(std::string_view text);
// Which ends StrPosAfterTrim and TrimSubstrInPlace trim.
enum TTrimMode : int { tmStart = 0, tmEnd = 1, tmBoth = 2 };
// Repeated copies of piece removed from the start, the end or both; any other
// mode or an empty piece leaves the text as it is.
std::string StrPosAfterTrim(std::string_view text, std::string_view piece, int mode);
void TrimSubstrInPlace(std::string& text, std::string_view piece, int mode);
// Trailing digits removed; the first character always stays ("123" gives "1").
std::string StripTrailingDigits(std::string_view text);
QString StripTrailingDigitsW(const QString& text);
// The first "&" removed (only the first).
QString StripAmpersand(const QString& text);

// --- Case and pieces ---
// Full Unicode upper case.
std::string UpperUTF8(std::string_view text);
// Only "A" to "Z" lowered.
std::string LowerUTF8(std::string_view text);
// Equal when only the case of A to Z differs (column and member names).
bool SameTextASCII(std::string_view a, std::string_view b);
// The first character (its whole UTF-8 sequence) upper-cased, the rest kept.
std::string CapitalizeUTF8(std::string_view text);
// Unless keepCase, first lowered ("A" to "Z" only); then a first "a".."z" upper-cased.
QString CapitalizeFirst(const QString& text, bool keepCase);
// The first / last n bytes; the whole text when shorter.
std::string LeftUTF8(std::string_view text, int64_t n);
std::string RightUTF8(std::string_view text, int64_t n);
// The text after the first "_"; the whole text when there is none.
QString TextAfterUnderscore(const QString& text);

// --- Replace, format, append ---
// Every occurrence of oldPiece replaced, left to right, without overlaps.
std::string ReplaceAllUTF8(std::string_view text, std::string_view oldPiece,
                           std::string_view newPiece);
void ReplaceAllInPlace(std::string& text, std::string_view oldPiece, std::string_view newPiece);
// Each "%" replaced in order by the text of the next argument (integers
// decimal, booleans "1"/"0", floating point up to 15 digits with ".", texts as
// they are); once the arguments run out that "%" is dropped and the rest is
// copied unchanged. More than 32 arguments raise ETolvaException.
inline constexpr size_t kMaxFormatArgs = 32;
std::string FormatUTF8To(std::string_view pattern, std::initializer_list<TVariant> args);
void FormatInPlace(std::string& text, std::initializer_list<TVariant> args);
// Appends separator + item, or sets the item when text is empty.
void AddSeparated(std::string& text, std::string_view item, std::string_view separator);
// The same, only for a non-empty item.
void AddSeparatedIfAny(std::string& text, std::string_view item, std::string_view separator);
void SwapTexts(std::string& a, std::string& b);
