// The free routines every part of the program uses on texts, numbers, lists,
// SQL and HTML. A plain list of the unit's headers.
#pragma once

#include "foundation/sql_text.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/variant.h"
#include "foundation/variant_conversion.h"
