// Finding pieces of texts and wording counts for the screen: positions,
// containment, text between markers, counting, plural endings of a counted
// word (CZ, SK, EN) and the letter group of a text for split menus. No
// state; any thread. Positions are 1-based, 0 means "not found".
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Byte position of the first occurrence at or after start; 0 when absent or
// when either text is empty.
size_t PosUTF8(std::string_view text, std::string_view piece, size_t start = 1);

// The piece occurs in the text (exact bytes).
bool ContainsUTF8(std::string_view text, std::string_view piece);

// Position (UTF-16 units) of the first occurrence at or after start; 0 when
// either text is empty, start is below 1 or the piece no longer fits.
qsizetype FastPosW(const QString& piece, const QString& text, qsizetype start = 1);

// After the leading characters up to code 32 the text begins with the prefix
// (exact bytes); false for an empty text or prefix.
bool StartsWithTrimmed(std::string_view text, std::string_view prefix);

// Occurrences without overlap ("aa" in "aaaa" is 2); 0 for an empty piece.
qsizetype CountOccurrences(const QString& piece, const QString& text);

// The text between the first start marker and the first end marker behind
// it; an end marker right after the start marker is passed over ("a()b" gives
// the empty text). Empty when either marker is missing.
std::string TextBetweenMarkers(std::string_view text, std::string_view startMarker,
                               std::string_view endMarker);
QString TextBetweenW(const QString& startMarker, const QString& endMarker, const QString& text);

// The plural word of the translation table ("položky", "items") with the
// ending for the count in "CZ", "SK" or "EN"; grammatical case 4 (accusative)
// changes the singular in CZ and SK. Other languages give the word unchanged.
std::string PluralEnding(std::string_view word, int64_t count, std::string_view language,
                         int grammaticalCase = 1);

// The letter range of the text's first letter: with 3 groups A-I 0, J-Q 1,
// else 2; with 5 groups A-E, F-K, L-P, Q-U, else 4. Letters with diacritics,
// digits and signs fall in the last group; the empty text gives 0.
int AlphabetGroupIndex(const QString& text, int groups);
