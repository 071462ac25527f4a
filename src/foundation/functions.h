// The free routines every part of the program uses on texts, numbers, lists,
// SQL and HTML, units, field values, files, dates and wording. A plain list
// of the unit's headers.
#pragma once

#include "foundation/dates_locale.h"
#include "foundation/field_validators.h"
#include "foundation/files_folders.h"
#include "foundation/json_array_items.h"
#include "foundation/html_text.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/safe_path.h"
#include "foundation/sql_lists.h"
#include "foundation/sql_text.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/text_search.h"
#include "foundation/units_texts.h"
#include "foundation/utf8_sequences.h"
#include "foundation/variant.h"
#include "foundation/variant_conversion.h"
