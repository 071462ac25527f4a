/*
 * Picks an unused one-character mark: it collects the candidates of the requested set that are not
 * yet taken and draws one through the caller's draw function, throwing when no candidate is left.
 */
#include "ui/grid/list_mark.h"

#include <algorithm>

#include "foundation/tolva_exception.h"

std::string GenerateListMark(bool upperCase, const std::vector<std::string>& taken,
                             const std::function<int(int)>& draw) {
  const auto isFree = [&taken](char c) { return std::find(taken.begin(), taken.end(), std::string(1, c)) == taken.end(); };
  std::vector<char> letters, digits;
  if (upperCase) {
    for (char c = 'A'; c <= 'Z'; ++c)
      if (c != 'C' && c != 'D' && isFree(c)) letters.push_back(c);
  } else {
    for (char c = 'a'; c <= 'z'; ++c)
      if (isFree(c)) letters.push_back(c);
    for (char c = '0'; c <= '9'; ++c)
      if (isFree(c)) digits.push_back(c);
  }
  if (letters.empty() && digits.empty())
    throw ETolvaException(TError::Err_invalid_value,
                          {upperCase ? "Všechny značky A-Z jsou obsazené" : "Všechny značky a-z a 0-9 jsou obsazené"});
  // A letter or a digit with equal chance while both are free, then the mark among them.
  const std::vector<char>* from = &letters;
  // draw(2) is called only while both groups have members, so the chosen group is never empty.
  // With a, b and 7 free, an even draw gives 7 half the time and a or b a quarter each.
  if (letters.empty() || (!digits.empty() && draw(2) == 1)) from = &digits;
  return std::string(1, (*from)[static_cast<std::size_t>(draw(static_cast<int>(from->size())))]);
}
