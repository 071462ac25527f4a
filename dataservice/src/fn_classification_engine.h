// A small mixture classification after the CLP calculation rules: the
// components' class rows (class, H code, M factor, specific limits) and
// acute-toxicity estimates, with the mixture's flash and boiling point, give
// the mixture's classes with their statements. Pure: the reference tables are
// handed in, so tests can feed their own.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>

struct TClassificationTables {
  const boost::json::array* hazards = nullptr;     // hghs rows: {"data":{"h","class","dng","ghstyp","pdur",...}}
  const boost::json::array* classes = nullptr;     // class rows: {"id","lang","data":{"cl","t"}}
  const boost::json::array* statements = nullptr;  // ghshp rows: {"lang","data":{"veta","t"}}
  const boost::json::array* substances = nullptr;  // eccs rows: {"id","lang","data":{"t","c","e","i","r"}}
  const boost::json::array* annex = nullptr;       // annexvi rows: {"data":{"i","classno","haddon","haddonlimit",...}}
  const boost::json::array* organs = nullptr;      // annexorgan rows: {"lang","data":{"key","t"}}
  const boost::json::array* limits = nullptr;      // Union exposure limits: {"data":{"cas",...}}
};

// The answer object for a request in the client's shape ("items" with
// "hmotnost", "ld" and "classforcalculation"; "bvzplanuti", "bvaru", "ph",
// "state", "aerosol", "lang", "npk" (the product's exposure limit rows), and the wizard's answers "phreserve", "flammable" and
// "viscosity" (mm²/s at 40 °C)): {"status":"Ok","class":[...],"label":{"euh",
// "other","removed","ghs","h","p","dng"},"euh":[...],"items":[...],"npk":{...},
// "adr":...}; "label" is what the label shows after the precedence rules.
// Throws TRefusal 400, naming the component, on numbers that are no numbers, a
// concentration outside 0-100 % and concentrations that add up to over 100 %.
boost::json::object ClassifyMixture(const boost::json::object& request, const TClassificationTables& tables);

// The hazard, class and statement tables of the service's shared seed.
TClassificationTables ClassificationSeedTables();

// Value sent for "not given" (flash point, boiling point, pH, estimates).
inline constexpr double kClassificationNotGiven = -1000;
