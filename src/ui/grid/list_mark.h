// One-letter marks of the entries of a substance list: upper-case letters
// for the service's global entries, lower-case letters and digits for the
// customer's own. "C" and "D" name kinds of lists and are never given out.
// Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A free mark drawn at random (draw(n) gives 0..n-1). When every mark of
// the set is taken, ETolvaException Err_invalid_value names the set.
std::string GenerateListMark(bool upperCase, const std::vector<std::string>& taken,
                             const std::function<int(int)>& draw);
