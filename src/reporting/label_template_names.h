// Two small rules of the label composer: the size class a package volume
// opens with, and the name a new label template is offered under. Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace reporting {

// 0 to 3 gives size 0, 4 to 50 size 1, 51 to 500 size 2, anything else
// (above 500, or negative) size 3.
int LabelSizeIndexByVolume(int amount);

// "product, size, CZ,SK", and while that name is taken ",(1)", ",(2)" …
// appended to the same base; startCounter 0 tries the bare name first.
std::string DefaultLabelTemplateName(const std::string& product, const std::string& size,
                                     const std::vector<std::string>& languages,
                                     const std::function<bool(const std::string&)>& nameExists, int startCounter = 0);

}  // namespace reporting
