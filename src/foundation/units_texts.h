// Amounts in base units (kilogram, litre), unit names in free texts, combined
// hazard/precautionary statement codes and the label of a substance by its
// first known identifier. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The unit's own text ("kg"): the data files hold it as a text, a unit picked
// in an editor's list is saved as a one-item list (["kg"]). Every amount and
// unit function below reads its unit through here.
std::string UnitName(std::string_view stored);

// The amount times the factor of the unit ("g" 0.001, "m³" 1000, ...; any
// case); an unknown unit has the factor 1.
double ToBaseUnit(std::string_view unit, double amount);

// Workplace amounts are kept in the base unit of the packaging unit (kg, l):
// the number of packages is the amount divided by the package size in that
// base unit. A package size of 0 counts as 1, so a missing size gives counts
// equal to the amounts. Every list of package counts goes through here.
double PackageCount(double amount, std::string_view unit, double packageSize);

// The amount times the density; the density counts as 1 for a mass unit, for
// an unknown unit and when it is 0.
double VolumeToMass(std::string_view unit, double density, double amount);

enum class TScaleOp { Multiply, Divide };
// value × factor or value ÷ factor; a factor of 0 counts as 1.
double MulOrDivBy(TScaleOp op, double factor, double value);

// True for "kg", "g", "mg" and "µg" in any case.
bool IsMassUnit(std::string_view unit);

// The first unit of the info unit list (state_settings.h) that occurs in the
// text, exact bytes; empty when none does.
std::string FindUnitInText(std::string_view text);

// Every occurrence of every listed unit removed (list order), then trimmed.
std::string StripUnits(std::string_view text);

// A JSON array text with combined codes ("H300/310") written as separate
// items: ["H300/310","H314"] gives ["H300","H310","H314"].
std::string ExpandHPCodes(std::string_view text);

// One combined code split: "H301/311/331" gives H301, H311, H331.
std::vector<std::string> SplitHPCodes(std::string_view code);

// "CAS: ", "EINECS: " or "Index N°: " and the first identifier that is not
// blank; empty when all three are.
std::string SubstanceIdText(std::string_view cas, std::string_view einecs,
                            std::string_view indexNo);
