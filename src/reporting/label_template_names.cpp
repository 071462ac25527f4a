// Label composer rules: size by volume and the default template name.
#include "reporting/label_template_names.h"

#include "foundation/text_editing.h"

namespace reporting {

int LabelSizeIndexByVolume(int amount) {
  if (amount >= 0 && amount <= 3) return 0;
  if (amount >= 4 && amount <= 50) return 1;
  if (amount >= 51 && amount <= 500) return 2;
  return 3;
}

std::string DefaultLabelTemplateName(const std::string& product, const std::string& size,
                                     const std::vector<std::string>& languages,
                                     const std::function<bool(const std::string&)>& nameExists, int startCounter) {
  std::string joined;
  for (const auto& language : languages) joined += (joined.empty() ? "" : ",") + language;
  const std::string base = product + ", " + size + ", " + joined;
  // A bounded search: a name is always found long before this.
  for (int k = startCounter; k < 100000; ++k) {
    std::string name = k > 0 ? base + ",(" + std::to_string(k) + ")" : base;
    name = TrimUTF8(name);
    if (!nameExists || !nameExists(name)) return name;
  }
  return TrimUTF8(base);
}

}  // namespace reporting
