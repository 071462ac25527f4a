// The option bits of an editable list, Qt-free so that code choosing a list's
// options (the dispatcher) names them without the window's headers.
#pragma once

#include <cstdint>

enum TEditListOption : std::uint16_t {
  eoEditStrip = 0x0001, eoCheckMode = 0x0002, eoHistory = 0x0004, eoOnlyAdd = 0x0008, eoOnlyDelete = 0x0010,
  eoOnlyEdit = 0x0020, eoMultiCheck = 0x0040, eoSingleCheck = 0x0080, eoNoCopy = 0x0100, eoShowFile = 0x0200,
  eoNoEditStrip = 0x0400, eoNoExport = 0x0800, eoClearFixedFilter = 0x1000, eoOkCancel = 0x2000,
  eoFilter = 0x4000,
};
