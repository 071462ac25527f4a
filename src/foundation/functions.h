// The free routines every part of the program uses on texts, numbers, lists,
// SQL and HTML. A plain list of the unit's headers.
#pragma once

#include "foundation/json_array_items.h"
#include "foundation/html_text.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/sql_text.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/utf8_sequences.h"
#include "foundation/variant.h"
#include "foundation/variant_conversion.h"
