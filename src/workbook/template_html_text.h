// The small HTML subset that register texts carry into template cells: <b>, <i>,
// <br> and the entities &amp; &lt; &gt; &quot; &#39; (and other &#n;), turned
// into formatted cell text. Other markup stays as it is written.
#pragma once

#include <optional>
#include <string_view>

#include "workbook/cell_value.h"

namespace workbook {

// The formatted text of an HTML text, with runs based on the cell's font; none
// when the text has no markup and no entity (it then stays a plain text).
std::optional<RichText> htmlToRichText(std::string_view html, const Font& cellFont);
// False when the text surely has no markup and no entity: htmlToRichText gives none.
bool mayHoldHtml(std::string_view text);

}  // namespace workbook
