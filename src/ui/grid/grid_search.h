// The text tests of a grid search: the typed text made ready for searching,
// the whole-word test of the word mode, and the search delay by row count.
// Qt Core only; any thread.
#pragma once

#include <string>
#include <string_view>

// Trimmed at both ends (characters below 33), then folded (search_folding.h).
std::string SearchTextOf(std::string_view typed);
// Word mode: some occurrence of text in haystack has before it one of
// ";", white space, ",", "(", "[" and after it white space or one of
// ",.!;)]". With TWordSpace::BlankOnly a blank stands where white space is
// allowed (the test of the highlighting).
enum class TWordSpace { AnyWhiteSpace, BlankOnly };
bool WordMatches(std::string_view haystack, std::string_view text, TWordSpace space);
// The wait before the first search pass of a list of that many rows (ms).
int SearchDelayMs(int rowCount);
