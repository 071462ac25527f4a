// Helper tables that lists and cell texts read although no register table
// holds their rows: the keys of the sheet template texts (ldMSDSTemplateTextSC)
// and the kinds of info mail (ldInfoMailTyp). Each fill replaces the table's
// rows; a helper table that does not exist is left alone.
#pragma once

#include <string>

class TAllData;

// The template structure's rows of the kinds "", "GBVF" and "GBV", by "oddil":
// {"key": the section as a number, "desc", "value": its shortcut}. Also shows
// the key column of the template texts' list.
void PrepareTemplateKeyList(TAllData& registry);
// One row {"key": "mtyp" + n, "value"} per entry of the pick list "cmb_mtyp"
// (current data language), listed with the captions of language.
void PrepareInfoMailTypes(TAllData& registry, const std::string& language);
