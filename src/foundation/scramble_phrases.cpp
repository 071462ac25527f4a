// Pass phrases from the build settings TOLVA_DATAFILE_PHRASE and TOLVA_INITIALDATA_PHRASE.
#include "foundation/scramble_phrases.h"

#ifndef TOLVA_DATAFILE_PHRASE
#error "TOLVA_DATAFILE_PHRASE is set by src/CMakeLists.txt"
#endif
#ifndef TOLVA_INITIALDATA_PHRASE
#error "TOLVA_INITIALDATA_PHRASE is set by src/CMakeLists.txt"
#endif

std::string_view DataFilePassPhrase() { return TOLVA_DATAFILE_PHRASE; }
std::string_view InitialDataPassPhrase() { return TOLVA_INITIALDATA_PHRASE; }
