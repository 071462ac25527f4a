#include "fn_classification_engine.h"

#include <algorithm>
#include <array>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "records/clp_precedence.h"
#include "records/sensitiser_names.h"
#include "records/statement_markers.h"
#include "service_call.h"

namespace json = boost::json;

namespace {

// A number of the request: a number, or a text with "." or "," as decimal
// separator (an empty text and null are none). Anything else (true, [], a text
// that is no number) or a non-finite value (it would poison every sum) is refused.
double MixtureNumberOf(const json::value& v, const char* what) {
  double n = 0;
  if (v.is_bool() || v.is_array() || v.is_object())
    throw TRefusal(400, std::string("classification: the ") + what + " " + json::serialize(v) + " is not a number");
  if (v.is_number()) {
    n = v.to_number<double>();
  } else if (v.is_string()) {
    std::string s(v.as_string());
    for (char& c : s)
      if (c == ',') c = '.';
    const char* first = s.data();
    const char* last = s.data() + s.size();
    while (first != last && *first == ' ') ++first;
    while (last != first && last[-1] == ' ') --last;
    if (first != last && *first == '+') ++first;
    if (first != last) {
      const auto [end, err] = std::from_chars(first, last, n);
      if (err == std::errc::result_out_of_range) n = HUGE_VAL;
      else if (err != std::errc() || end != last)
        throw TRefusal(400, std::string("classification: the ") + what + " \"" + std::string(v.as_string()) +
                                "\" is not a number");
    }
  }
  if (!std::isfinite(n)) throw TRefusal(400, std::string("classification: a ") + what + " is not a finite number");
  return n;
}

// Flash and boiling points below absolute zero are the "not given" mark.
std::optional<double> MixtureTemperature(const json::object& request, const char* key) {
  const json::value* v = request.if_contains(key);
  if (!v || v->is_null() || (v->is_string() && v->as_string().empty())) return std::nullopt;
  const double t = MixtureNumberOf(*v, "temperature");
  if (t < -273.15) return std::nullopt;
  return t;
}

struct TMixtureRow {
  int cls = 0;
  std::string h;
  std::string organs;  // organ keys of a target organ class
  int m = 0;
  double low = 0, high = 0;
  bool scl = false;
};

struct TMixtureComponent {
  std::int64_t id = 0;
  std::string name;  // for messages: the substance's name, else "component n"
  std::string label;  // for statements that name it: the substance's name in the request's language
  std::string cas;
  std::vector<std::string> supplemental;  // EUH codes the component's own data carries
  double c = 0;
  double lowest = 0;  // the lower end of a range, else c
  std::vector<std::string> notes;
  std::array<double, 5> ld{};  // oral, dermal, gas, vapour, dust; <= 0 not given
  bool unknown = false;
  std::vector<TMixtureRow> rows;
};

int MixtureInt(const json::value& v) {
  // Out of range reads as none: a class or identifier that large names nothing.
  const auto fits = [](double d) { return std::isfinite(d) && d > -2147483648.0 && d < 2147483648.0; };
  if (v.is_int64()) return fits(static_cast<double>(v.as_int64())) ? static_cast<int>(v.as_int64()) : 0;
  if (v.is_uint64()) return fits(static_cast<double>(v.as_uint64())) ? static_cast<int>(v.as_uint64()) : 0;
  if (v.is_double()) return fits(v.as_double()) ? static_cast<int>(v.as_double()) : 0;
  if (v.is_string()) {
    int n = 0;
    const std::string s(v.as_string());
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (err == std::errc() && end == s.data() + s.size()) return n;
  }
  return 0;
}

std::vector<TMixtureRow> MixtureRows(const json::value* v) {
  std::vector<TMixtureRow> rows;
  if (!v || !v->is_array()) return rows;
  for (const auto& r : v->as_array()) {
    const json::array* a = r.if_array();
    if (!a || a->size() < 6) continue;
    TMixtureRow row;
    row.cls = MixtureInt((*a)[0]);
    if (row.cls <= 0) continue;
    if ((*a)[1].is_string()) row.h = std::string((*a)[1].as_string());
    row.m = MixtureInt((*a)[2]);
    row.low = MixtureNumberOf((*a)[3], "limit");
    row.high = MixtureNumberOf((*a)[4], "limit");
    row.scl = MixtureInt((*a)[5]) != 0;
    if (a->size() > 7 && (*a)[7].is_string()) row.organs = std::string((*a)[7].as_string());
    rows.push_back(row);
  }
  return rows;
}

// Generic limits (%) by which a component of a source class counts towards a target class.
using TMixtureSourceLimits = std::map<int, double>;

struct TMixtureRule {
  int target;
  TMixtureSourceLimits sources;
};

// The contribution C / limit of one component to a target: its specific limit
// for the target when it has specific limits in the family, else the generic
// limit of its most severe source class.
double MixtureContribution(const TMixtureComponent& comp, const TMixtureRule& rule) {
  bool specific = false;
  std::optional<double> sclLow;
  std::optional<double> generic;
  for (const auto& row : comp.rows) {
    const bool inFamily = row.cls == rule.target || rule.sources.count(row.cls) > 0;
    if (!inFamily) continue;
    if (row.scl) {
      specific = true;
      if (row.cls == rule.target) sclLow = sclLow ? std::min(*sclLow, row.low) : row.low;
      continue;
    }
    if (const auto it = rule.sources.find(row.cls); it != rule.sources.end())
      generic = generic ? std::min(*generic, it->second) : it->second;
  }
  const std::optional<double> limit = specific ? sclLow : generic;
  if (!limit || comp.c <= 0) return 0;
  if (*limit <= 0) return HUGE_VAL;  // "C >= 0 %": any amount classifies
  return comp.c / *limit;
}

// One found class with the reason shown beside it.
struct TFoundClass {
  int cls;
  std::string reason;
  std::string hRefined;  // e.g. "H361d" of the component that gave a CMR class
  std::string organs;    // organ keys of the components that gave a STOT class
};

std::string MixtureFormat(double v) {
  char buf[64];
  const double rounded = std::round(v * 100) / 100;
  const auto [end, err] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 2);
  return err == std::errc() ? std::string(buf, end) : std::string("?");
}

// The sum of the contributions of the components (additive rules).
double MixtureSum(const std::vector<TMixtureComponent>& comps, const TMixtureRule& rule) {
  double sum = 0;
  for (const auto& c : comps) sum += MixtureContribution(c, rule);
  return sum;
}

// Families of additive rules: the first target whose sum reaches 1 is the mixture's class.
const std::vector<std::vector<TMixtureRule>>& MixtureAdditiveFamilies() {
  static const std::vector<std::vector<TMixtureRule>> families = {
      // skin corrosion 1A/1B/1C, then irritation (10 x corrosive + irritant >= 10 %)
      {{62, {{62, 5}}},
       {63, {{62, 5}, {63, 5}}},
       {64, {{62, 5}, {63, 5}, {64, 5}}},
       {65, {{62, 1}, {63, 1}, {64, 1}, {65, 10}}}},
      // serious eye damage, then eye irritation
      {{66, {{62, 3}, {63, 3}, {64, 3}, {66, 3}}},
       {67, {{62, 1}, {63, 1}, {64, 1}, {66, 1}, {67, 10}}}},
      {{82, {{82, 20}}}},
      {{83, {{83, 20}}}},
  };
  return families;
}

// Families of rules a single component must reach on its own.
const std::vector<std::vector<TMixtureRule>>& MixtureIndividualFamilies() {
  static const std::vector<std::vector<TMixtureRule>> families = {
      {{68, {{68, 1}}}},
      {{69, {{69, 1}}}},
      {{70, {{70, 0.1}}}, {71, {{71, 0.1}}}, {72, {{70, 1}, {71, 1}, {72, 1}}}},
      {{73, {{73, 0.1}}}, {74, {{74, 0.1}}}, {75, {{73, 1}, {74, 1}, {75, 1}}}},
      {{76, {{76, 0.3}}}, {77, {{77, 0.3}}}, {78, {{76, 3}, {77, 3}, {78, 3}}}},
      {{79, {{79, 0.3}}}},
      {{80, {{80, 10}}}, {81, {{80, 1}, {81, 10}}}},
      {{84, {{84, 10}}}, {85, {{84, 1}, {85, 10}}}},
  };
  return families;
}

// Acute toxicity: routes, the classes of categories 1 to 4, the category
// limits and the converted point estimates of a class without a value.
struct TAcuteRoute {
  int firstClass;
  std::array<double, 4> limits;
  std::array<double, 4> pointEstimates;
  const char* unit;
};
const TAcuteRoute kMixtureOral{50, {5, 50, 300, 2000}, {0.5, 5, 100, 500}, "mg/kg"};
const TAcuteRoute kMixtureDermal{54, {50, 200, 1000, 2000}, {5, 50, 300, 1100}, "mg/kg"};
const TAcuteRoute kMixtureGas{58, {100, 500, 2500, 20000}, {10, 100, 700, 4500}, "ppmV"};
const TAcuteRoute kMixtureVapour{58, {0.5, 2, 10, 20}, {0.05, 0.5, 3, 11}, "mg/l"};
const TAcuteRoute kMixtureDust{58, {0.05, 0.5, 1, 5}, {0.005, 0.05, 0.5, 1.5}, "mg/l"};

std::optional<TFoundClass> MixtureAcuteClass(const std::vector<TMixtureComponent>& comps, const TAcuteRoute& route,
                                      std::size_t ldIndex) {
  double sumRatio = 0, unknown = 0;
  for (const auto& c : comps) {
    if (c.unknown) unknown += c.c;
    double ate = c.ld[ldIndex];
    if (ate <= 0) {
      for (const auto& row : c.rows)
        if (row.cls >= route.firstClass && row.cls < route.firstClass + 4) {
          const double estimate = route.pointEstimates[static_cast<std::size_t>(row.cls - route.firstClass)];
          ate = ate > 0 ? std::min(ate, estimate) : estimate;
        }
    }
    if (ate <= 0 || ate > route.limits[3] || c.c <= 0) continue;  // not relevant for the mixture
    sumRatio += c.c / ate;
  }
  if (sumRatio <= 0) return std::nullopt;
  // More than 10 % of components of unknown toxicity: the estimate covers the known rest only.
  const double known = unknown > 10 ? 100 - unknown : 100;
  if (known <= 0) return std::nullopt;  // nothing of known toxicity to estimate from
  const double ateMix = known / sumRatio;
  for (std::size_t k = 0; k < 4; ++k)
    if (ateMix <= route.limits[k])
      return TFoundClass{route.firstClass + static_cast<int>(k),
                         "ATEmix = " + MixtureFormat(ateMix) + " " + route.unit, {}};
  return std::nullopt;
}

const json::object* ClassificationRowData(const json::value& row) {
  const json::object* o = row.if_object();
  if (!o) return nullptr;
  const json::value* d = o->if_contains("data");
  return d ? d->if_object() : nullptr;
}

std::string ClassificationText(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Texts of a language, English when the language has none.
struct TMixtureTexts {
  const TClassificationTables& tables;
  std::string lang;

  const json::object* ClassRow(int cls, const std::string& language) const {
    if (!tables.classes) return nullptr;
    for (const auto& r : *tables.classes) {
      const json::object* o = r.if_object();
      if (!o || MixtureInt(o->contains("id") ? o->at("id") : json::value()) != cls) continue;
      if (o->contains("lang") && o->at("lang") == language.c_str()) return ClassificationRowData(r);
    }
    return nullptr;
  }
  std::string ClassText(int cls, const char* key) const {
    const json::object* d = ClassRow(cls, lang);
    if (!d) d = ClassRow(cls, "EN");
    return d ? ClassificationText(*d, key) : std::string();
  }
  const json::object* Substance(int id) const {
    if (!tables.substances || id <= 0) return nullptr;
    const json::object* english = nullptr;
    for (const auto& r : *tables.substances) {
      const json::object* o = r.if_object();
      if (!o || !o->contains("id") || MixtureInt(o->at("id")) != id) continue;
      const json::value* rowLang = o->if_contains("lang");
      if (rowLang && (*rowLang == lang.c_str() || *rowLang == "A")) return ClassificationRowData(r);
      if (rowLang && *rowLang == "EN") english = ClassificationRowData(r);
    }
    return english;
  }
  // Organ keys ("KIDNEYS LIVER") as the language names them.
  std::string OrganText(const std::string& keys) const {
    std::string out;
    std::size_t from = 0;
    while (from < keys.size()) {
      std::size_t end = keys.find_first_of(" ,;", from);
      if (end == std::string::npos) end = keys.size();
      const std::string key = keys.substr(from, end - from);
      from = end + 1;
      if (key.empty()) continue;
      std::string name = key, english;
      if (tables.organs)
        for (const auto& r : *tables.organs) {
          const json::object* d = ClassificationRowData(r);
          if (!d || ClassificationText(*d, "key") != key) continue;
          const auto& rowLang = r.as_object().at("lang");
          if (rowLang == lang.c_str()) name = ClassificationText(*d, "t");
          else if (rowLang == "EN") english = ClassificationText(*d, "t");
        }
      if (name == key && !english.empty()) name = english;
      if (out.find(name) == std::string::npos) out += (out.empty() ? "" : ", ") + name;
    }
    return out;
  }
  // The harmonised rows of a substance of the register, by its index number.
  std::vector<const json::object*> AnnexRows(std::int64_t id) const {
    std::vector<const json::object*> out;
    const json::object* substance = Substance(static_cast<int>(id));
    const std::string index = substance ? ClassificationText(*substance, "i") : std::string();
    if (index.empty() || !tables.annex) return out;
    for (const auto& r : *tables.annex)
      if (const json::object* d = ClassificationRowData(r); d && ClassificationText(*d, "i") == index) out.push_back(d);
    return out;
  }
  // A statement's text without its fill-in markers ("<state route of exposure ...>"), as a label prints it.
  static std::string WithoutMarkers(const std::string& text) {
    std::string out;
    int depth = 0;
    for (char c : text) {
      if (c == '<') ++depth;
      else if (c == '>' && depth > 0) --depth;
      else if (depth == 0 && !(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
    }
    for (const char* gap : {" .", " ,"})
      for (std::size_t at; (at = out.find(gap)) != std::string::npos;) out.erase(at, 1);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string StatementText(const std::string& code) const { return WithoutMarkers(RawStatementText(code)); }
  std::string RawStatementText(const std::string& code) const {
    if (!tables.statements) return {};
    std::string english;
    for (const auto& r : *tables.statements) {
      const json::object* d = ClassificationRowData(r);
      if (!d || ClassificationText(*d, "veta") != code) continue;
      const auto& rowLang = r.as_object().at("lang");
      if (rowLang == lang.c_str()) return ClassificationText(*d, "t");
      if (rowLang == "EN") english = ClassificationText(*d, "t");
    }
    return english;
  }
};

void AppendClassificationCode(json::array& a, const std::string& code) {
  if (std::find(a.begin(), a.end(), json::value(json::string(code))) == a.end()) a.emplace_back(code);
}

json::object MixtureClassObject(const TFoundClass& found, const TClassificationTables& tables, const TMixtureTexts& texts) {
  json::array h, pdur;
  if (tables.hazards)
    for (const auto& r : *tables.hazards) {
      const json::object* d = ClassificationRowData(r);
      if (!d || !d->contains("class") || MixtureInt(d->at("class")) != found.cls) continue;
      std::string code = ClassificationText(*d, "h");
      // A variant the components carry stands for the class's whole set of variants.
      if (!found.hRefined.empty()) {
        if (found.hRefined.rfind(code, 0) != 0) continue;
        code = found.hRefined;
      }
      AppendClassificationCode(h, code);
      if (const json::value* p = d->if_contains("pdur"); p && p->is_array())
        for (const auto& x : p->as_array())
          if (x.is_string()) AppendClassificationCode(pdur, std::string(x.as_string()));
    }
  const std::string organs = texts.OrganText(found.organs);
  auto textsOf = [&](const json::array& codes) {
    json::array out;
    for (const auto& c : codes) {
      const std::string code(c.as_string());
      out.emplace_back(organs.empty() || code.rfind("H3", 0) != 0 ? texts.StatementText(code)
                                                                   : ResolveHazardMarkers(texts.RawStatementText(code), organs));
    }
    return out;
  };
  // The method as the documents show it: calculated from the components, or the mixture's own data.
  const bool physical = found.cls < 50;
  const bool czech = texts.lang == "CZ", slovak = texts.lang == "SK";
  const char* method = physical ? (czech ? "z fyzikálních údajů" : slovak ? "z fyzikálnych údajov" : "from physical data")
                                : (czech ? "výpočtem" : slovak ? "výpočtom" : "calculation");
  const json::array statementTexts = textsOf(h);
  std::string statements;
  for (std::size_t i = 0; i < h.size(); ++i)
    statements += (statements.empty() ? "" : "; ") + std::string(h[i].as_string()) + " " +
                  std::string(statementTexts[i].as_string());
  json::object o;
  o["code"] = found.cls;
  o["ctext"] = texts.ClassText(found.cls, "cl");
  o["typ"] = physical ? 1 : 0;  // physical hazards are the second group
  o["cltyp"] = method;
  o["h"] = h;
  o["htext"] = statementTexts;
  o["pdur"] = pdur;
  o["pdurtext"] = textsOf(pdur);
  o["pdop"] = json::array();
  o["pdoptext"] = json::array();
  o["post"] = json::array();
  o["posttext"] = json::array();
  o["et"] = texts.ClassText(found.cls, "t");
  o["ec"] = statements;
  o["ed"] = found.reason;
  return o;
}

// The H codes of a component's rows, each once.
json::array MixtureHCodesOf(const TMixtureComponent& c) {
  json::array out;
  for (const auto& r : c.rows)
    if (!r.h.empty()) AppendClassificationCode(out, r.h);
  return out;
}

}  // namespace

namespace {

// Tolerance (percentage points) for a sum of concentrations over 100 %: rounding of the shown values.
constexpr double kMixtureSumTolerance = 0.5;
// Below the generic cut-off a component's supplemental statement does not reach the mixture.
constexpr double kMixtureSupplementalCutOff = 1;
// Aspiration: category 1 components in total, kinematic viscosity at 40 °C.
constexpr double kMixtureAspirationShare = 10;
constexpr double kMixtureAspirationViscosity = 20.5;

// The lower end of a range as the client shows it ("10 - 20", decimal comma or point), else the value.
double MixtureLowerEnd(const json::object& item, double upper) {
  const json::value* shown = item.if_contains("hmotnostdisplay");
  if (!shown || !shown->is_string()) return upper;
  std::string text(shown->as_string());
  const std::size_t dash = text.find('-', 1);
  if (dash == std::string::npos) return upper;
  text.resize(dash);
  std::replace(text.begin(), text.end(), ',', '.');
  std::erase(text, ' ');
  double low = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), low);
  return err == std::errc() && end == text.data() + text.size() && low >= 0 && low <= upper ? low : upper;
}

// The answer of a wizard question, as text ("" when not asked).
std::string MixtureWizardAnswer(const json::object& request, const char* name) {
  const json::value* wizard = request.if_contains("wizard");
  const json::value* v = wizard && wizard->is_object() ? wizard->as_object().if_contains(name) : nullptr;
  if (!v) return {};
  if (v->is_string()) return std::string(v->as_string());
  return v->is_number() ? json::serialize(*v) : std::string();
}

const TMixtureRule* MixtureIndividualRule(int target) {
  for (const auto& family : MixtureIndividualFamilies())
    for (const auto& rule : family)
      if (rule.target == target) return &rule;
  return nullptr;
}

// The reproductive toxicity statement of the mixture from the variants its
// components carry, each counted where it reaches its own category's limit:
// F and D of category 1, f and d of category 2 (H360FD, H360Df, H361fd ...).
std::string MixtureReproductionStatement(const std::vector<TMixtureComponent>& comps, int mixtureClass) {
  int fertility = 0, development = 0;  // 1 or 2: the category found; 0 none
  bool plain = false;
  const auto take = [](int& have, int category) { have = have == 0 ? category : std::min(have, category); };
  for (const auto& c : comps)
    for (const auto& row : c.rows) {
      if (row.cls < 76 || row.cls > 78) continue;
      const TMixtureRule* rule = MixtureIndividualRule(row.cls);
      if (!rule || MixtureContribution(c, *rule) < 1) continue;
      const bool first = row.h.rfind("H360", 0) == 0;
      if (!first && row.h.rfind("H361", 0) != 0) continue;
      const std::string letters = row.h.substr(4);
      if (letters.empty()) plain = true;
      for (char l : letters) {
        if (l == 'F') take(fertility, 1);
        if (l == 'D') take(development, 1);
        if (l == 'f') take(fertility, 2);
        if (l == 'd') take(development, 2);
      }
    }
  const bool first = mixtureClass != 78;
  if ((fertility == 0 && development == 0) || plain) return first ? "H360" : "H361";
  if (!first) return std::string("H361") + (fertility ? "f" : "") + (development ? "d" : "");
  std::string code = "H360";
  if (fertility) code += fertility == 1 ? "F" : "";
  if (development) code += development == 1 ? "D" : "";
  if (fertility == 2) code += "f";
  if (development == 2) code += "d";
  return code;
}

// The organ keys of the components that reach a target organ class, each once.
std::string MixtureOrgansOf(const std::vector<TMixtureComponent>& comps, const TMixtureRule& rule) {
  std::string out;
  for (const auto& c : comps) {
    if (MixtureContribution(c, rule) < 1) continue;
    for (const auto& row : c.rows)
      if ((row.cls == rule.target || rule.sources.count(row.cls)) && !row.organs.empty() &&
          out.find(row.organs) == std::string::npos)
        out += (out.empty() ? "" : " ") + row.organs;
  }
  return out;
}

bool MixtureHasNote(const TMixtureComponent& c, std::string_view note) {
  return std::find(c.notes.begin(), c.notes.end(), note) != c.notes.end();
}

// Whether a workplace exposure limit of the Union (the limit table, or an EU
// row the request names) covers the component.
bool MixtureHasExposureLimit(const TMixtureComponent& c, const json::object& request, const TClassificationTables& tables) {
  if (c.cas.empty()) return false;
  if (tables.limits)
    for (const auto& r : *tables.limits)
      if (const json::object* d = ClassificationRowData(r); d && ClassificationText(*d, "cas") == c.cas) return true;
  const json::value* npk = request.if_contains("npk");
  if (!npk || !npk->is_object()) return false;
  for (const char* list : {"oel", "stel"})
    if (const json::value* rows = npk->as_object().if_contains(list); rows && rows->is_array())
      for (const auto& row : rows->as_array())
        if (row.is_object() && ClassificationText(row.as_object(), "cas") == c.cas) return true;
  return false;
}

struct TMixtureSupplements {
  std::vector<std::string> codes;
  std::string sensitisers;  // the names EUH208 gives, ", "-joined
};

// Supplemental statements: those of the components (a harmonised row's
// "haddon", from its own limit or the generic cut-off; the EUH codes of the
// component's own data from the cut-off) and the mixture rules for a
// sensitiser below its limit (EUH208, naming it), an unclassified mixture with
// hazardous components or a component under a Union exposure limit (EUH210)
// and respirable titanium dioxide (note 10: EUH211 sprayed as a liquid or
// aerosol, EUH212 solid).
TMixtureSupplements MixtureSupplemental(const std::vector<TMixtureComponent>& comps, const TMixtureTexts& texts,
                                        const std::vector<TFoundClass>& found, const json::object& request) {
  const int state = request.contains("state") ? MixtureInt(request.at("state")) : 0;
  const bool aerosol = (request.contains("aerosol") && MixtureInt(request.at("aerosol")) != 0) || state == 3;
  TMixtureSupplements result;
  std::vector<std::string>& out = result.codes;
  const auto add = [&](const std::string& code) {
    if (!code.empty() && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
  };
  const auto classified = [&](int cls) {
    return std::any_of(found.begin(), found.end(), [&](const TFoundClass& f) { return f.cls == cls; });
  };
  for (const auto& c : comps)
    for (const json::object* row : texts.AnnexRows(c.id)) {
      const std::string code = ClassificationText(*row, "haddon");
      const json::value* limit = row->if_contains("haddonlimit");
      const double from = limit && limit->is_number() ? limit->to_number<double>() : kMixtureSupplementalCutOff;
      if (code.rfind("EUH", 0) == 0 && c.c >= from) add(code);
    }
  for (const auto& c : comps)
    for (const auto& code : c.supplemental)
      if (c.c >= kMixtureSupplementalCutOff) add(code);
  bool hazardousBelow = false;
  std::vector<std::string> sensitisers;
  for (const auto& c : comps)
    for (const auto& row : c.rows) {
      const bool sensitiser = row.cls == 68 || row.cls == 69;
      const double sensitiserFrom =
          SensitiserStatementFrom(row.scl ? TSpecificLimit::Given : TSpecificLimit::None, row.low);
      if (sensitiser && !classified(68) && !classified(69) && c.c >= sensitiserFrom &&
          std::find(sensitisers.begin(), sensitisers.end(), c.label) == sensitisers.end())
        sensitisers.push_back(c.label);
      const double from = sensitiser ? sensitiserFrom : row.cls >= 75 && row.cls <= 79 ? 0.1 : state == 1 ? 0.2 : 1;
      if (row.cls >= 50 && c.c >= from) hazardousBelow = true;
    }
  if (!sensitisers.empty()) add("EUH208");
  for (const auto& name : sensitisers)
    if (!name.empty()) result.sensitisers += (result.sensitisers.empty() ? "" : ", ") + name;
  const bool limited = std::any_of(comps.begin(), comps.end(), [&](const TMixtureComponent& c) {
    return c.c > 0 && MixtureHasExposureLimit(c, request, texts.tables);
  });
  if (found.empty() && (hazardousBelow || limited)) add("EUH210");
  for (const auto& c : comps)
    if (MixtureHasNote(c, "10") && c.c >= 1) add(state == 2 || aerosol ? "EUH211" : state == 0 ? "EUH212" : "");
  return result;
}

// The label after precedence, from the classes' statements and pictograms and the supplemental statements.
json::object MixtureLabel(const json::array& classes, const std::vector<std::string>& supplemental,
                          const TClassificationTables& tables) {
  std::vector<TLabelHazard> rows;
  int signal = 0;
  for (const auto& cls : classes) {
    const json::object& o = cls.as_object();
    const int id = MixtureInt(o.at("code"));
    std::vector<std::string> precautions;
    for (const auto& p : o.at("pdur").as_array()) precautions.emplace_back(p.as_string());
    for (const auto& h : o.at("h").as_array()) {
      const std::string code(h.as_string());
      bool pictured = false;
      if (tables.hazards)
        for (const auto& r : *tables.hazards) {
          const json::object* d = ClassificationRowData(r);
          if (!d || !d->contains("class") || MixtureInt(d->at("class")) != id) continue;
          if (code.rfind(ClassificationText(*d, "h"), 0) != 0) continue;
          if (const json::value* dng = d->if_contains("dng")) signal = std::max(signal, MixtureInt(*dng));
          rows.push_back({code, ClassificationText(*d, "ghstyp"), precautions});
          pictured = true;
        }
      if (!pictured) rows.push_back({code, "", precautions});
    }
  }
  for (const auto& code : supplemental) rows.push_back({code, "", {}});
  const TLabelElements label = ApplyLabelPrecedence(rows);
  const auto array = [](const std::vector<std::string>& codes) {
    json::array a;
    for (const auto& c : codes) a.emplace_back(c);
    return a;
  };
  json::array removed;
  for (const auto& [dropped, by] : label.removed) removed.push_back(json::array{json::string(dropped), json::string(by)});
  return json::object{{"euh", array(supplemental)}, {"other", json::array()}, {"removed", std::move(removed)},
                      {"ghs", array(label.pictograms)}, {"h", array(label.hazards)},
                      {"p", array(label.precautions)}, {"dng", signal}};
}

}  // namespace

json::object ClassifyMixture(const json::object& request, const TClassificationTables& tables) {
  const json::value* itemsValue = request.if_contains("items");
  if (!itemsValue || !itemsValue->is_array())
    throw TRefusal(400, "classification: \"items\" must list the components");
  std::string lang = request.contains("lang") && request.at("lang").is_string()
                         ? std::string(request.at("lang").as_string()) : std::string("CZ");
  if (lang.empty()) lang = "CZ";
  const TMixtureTexts texts{tables, lang};
  const json::array& items = itemsValue->as_array();
  std::vector<TMixtureComponent> comps;
  double total = 0;
  for (const auto& item : items) {
    const json::object* o = item.if_object();
    if (!o) throw TRefusal(400, "classification: a component is not an object");
    TMixtureComponent c;
    c.id = o->contains("id") ? MixtureInt(o->at("id")) : 0;
    const json::object* substance = texts.Substance(static_cast<int>(c.id));
    c.name = "component " + std::to_string(comps.size() + 1);
    if (substance && !ClassificationText(*substance, "t").empty()) c.name += " (" + ClassificationText(*substance, "t") + ")";
    c.label = substance ? ClassificationText(*substance, "t") : std::string();
    if (c.label.empty()) c.label = ClassificationText(*o, "text");
    c.cas = ClassificationText(*o, "cas");
    if (c.cas.empty() && substance) c.cas = ClassificationText(*substance, "c");
    if (const json::value* codes = o->if_contains("h"); codes && codes->is_array())
      for (const auto& code : codes->as_array())
        if (code.is_string() && code.as_string().starts_with("EUH")) c.supplemental.emplace_back(code.as_string());
    // Every number of a component is read here, so a refusal can name it.
    try {
      if (const json::value* conc = o->if_contains("hmotnost")) c.c = MixtureNumberOf(*conc, "concentration");
      if (c.c < 0 || c.c > 100)
        throw TRefusal(400, "classification: the concentration " + MixtureFormat(c.c) + " % is outside 0 to 100 %");
      if (const json::value* ld = o->if_contains("ld"); ld && ld->is_array())
        for (std::size_t k = 0; k < 5 && k < ld->as_array().size(); ++k) {
          const double v = MixtureNumberOf(ld->as_array()[k], "estimate");
          c.ld[k] = v > 0 ? v : 0;
        }
      c.rows = MixtureRows(o->if_contains("classforcalculation"));
    } catch (const TRefusal& refusal) {
      throw TRefusal(refusal.Status(), std::string(refusal.what()) + " (" + c.name + ")");
    }
    c.lowest = MixtureLowerEnd(*o, c.c);
    total += c.lowest;
    if (const json::value* u = o->if_contains("unknown")) c.unknown = MixtureInt(*u) != 0;
    if (const json::value* notes = o->if_contains("note"); notes && notes->is_array())
      for (const auto& n : notes->as_array())
        if (n.is_string()) c.notes.emplace_back(n.as_string());
    comps.push_back(std::move(c));
  }
  if (total > 100 + kMixtureSumTolerance)
    throw TRefusal(400, "classification: the concentrations add up to " + MixtureFormat(total) + " %, more than 100 %");

  std::vector<TFoundClass> found;
  const auto has = [&](int cls) {
    return std::any_of(found.begin(), found.end(), [&](const TFoundClass& f) { return f.cls == cls; });
  };
  const auto drop = [&](std::initializer_list<int> classes) {
    std::erase_if(found, [&](const TFoundClass& f) { return std::find(classes.begin(), classes.end(), f.cls) != classes.end(); });
  };
  for (const auto& family : MixtureAdditiveFamilies())
    for (const auto& rule : family) {
      const double sum = MixtureSum(comps, rule);
      if (sum < 1) continue;
      found.push_back({rule.target, "Σ Ci/GCLi = " + (std::isfinite(sum) ? MixtureFormat(sum) : std::string("∞")) + " ≥ 1", {}, {}});
      break;
    }
  // Extreme pH: corrosive unless the user states that the reserve or a test shows otherwise.
  const auto ph = MixtureTemperature(request, "ph");
  if (ph && *ph >= 0 && (*ph <= 2 || *ph >= 11.5) && MixtureWizardAnswer(request, "phreserve") != "1" &&
      !has(62) && !has(63) && !has(64)) {
    drop({65});
    // No sub-category can be told from the pH alone: the most severe one is taken.
    found.push_back({62, "pH = " + MixtureFormat(*ph) + (*ph <= 2 ? " ≤ 2" : " ≥ 11.5"), {}, {}});
  }
  // A corrosive mixture damages the eyes: Eye Dam. 1 beside it, never Eye Irrit. 2.
  if (has(62) || has(63) || has(64)) {
    drop({66, 67});
    found.push_back({66, "Skin Corr. 1 → Eye Dam. 1", {}, {}});
  }
  for (const auto& family : MixtureIndividualFamilies())
    for (const auto& rule : family) {
      const TMixtureComponent* hit = nullptr;
      double best = 0;
      for (const auto& c : comps) {
        const double part = MixtureContribution(c, rule);
        if (part >= 1 && part > best) best = part, hit = &c;
      }
      if (!hit) continue;
      std::string refined;
      if (rule.target >= 76 && rule.target <= 78) refined = MixtureReproductionStatement(comps, rule.target);
      else
        for (const auto& row : hit->rows)
          if (row.cls == rule.target || (refined.empty() && rule.sources.count(row.cls))) refined = row.h;
      const bool organ = rule.target == 80 || rule.target == 81 || rule.target == 84 || rule.target == 85;
      found.push_back({rule.target, "C ≥ " + MixtureFormat(hit->c / best) + " %", refined,
                       organ ? MixtureOrgansOf(comps, rule) : std::string()});
      break;
    }

  // Acute toxicity by route; inhalation by the mixture's form.
  const int state = request.contains("state") ? MixtureInt(request.at("state")) : 0;
  for (const auto& [route, index] : {std::pair{&kMixtureOral, std::size_t{0}}, std::pair{&kMixtureDermal, std::size_t{1}},
                                     state == 1 ? std::pair{&kMixtureGas, std::size_t{2}}
                                     : state == 2 ? std::pair{&kMixtureVapour, std::size_t{3}}
                                                  : std::pair{&kMixtureDust, std::size_t{4}}})
    if (auto f = MixtureAcuteClass(comps, *route, index)) found.push_back(*f);

  // Aspiration: category 1 components of 10 % or more with a low viscosity.
  if (state != 1) {
    double share = 0;
    for (const auto& c : comps)
      if (std::any_of(c.rows.begin(), c.rows.end(), [](const TMixtureRow& r) { return r.cls == 86; })) share += c.c;
    if (share >= kMixtureAspirationShare) {
      const std::string shown = MixtureWizardAnswer(request, "viscosity");
      const std::optional<double> viscosity =
          shown.empty() ? std::nullopt : std::optional<double>(MixtureNumberOf(json::value(shown), "viscosity"));
      const std::string reason = "ΣC = " + MixtureFormat(share) + " % ≥ 10 %";
      if (!viscosity)
        found.push_back({86, reason + "; kinematic viscosity at 40 °C not known (≤ 20.5 mm²/s assumed)", {}, {}});
      else if (*viscosity <= kMixtureAspirationViscosity)
        found.push_back({86, reason + ", ν = " + MixtureFormat(*viscosity) + " mm²/s ≤ 20.5 mm²/s", {}, {}});
    }
  }

  // Aquatic hazards: M factors multiply the very toxic components.
  double acute1 = 0, chronic1 = 0, chronic1Plain = 0, chronic2 = 0, chronic3 = 0, chronic4 = 0;
  for (const auto& c : comps)
    for (const auto& row : c.rows) {
      const double m = row.m > 0 ? row.m : 1;
      switch (row.cls) {
        case 90: acute1 += m * c.c; break;
        case 91: chronic1 += m * c.c; chronic1Plain += c.c; break;
        case 92: chronic2 += c.c; break;
        case 93: chronic3 += c.c; break;
        case 94: chronic4 += c.c; break;
        default: break;
      }
    }
  if (acute1 >= 25) found.push_back({90, "Σ M×C = " + MixtureFormat(acute1) + " ≥ 25 %", {}, {}});
  if (chronic1 >= 25) found.push_back({91, "Σ M×C = " + MixtureFormat(chronic1) + " ≥ 25 %", {}, {}});
  else if (10 * chronic1 + chronic2 >= 25)
    found.push_back({92, "10×Σ M×C1 + ΣC2 = " + MixtureFormat(10 * chronic1 + chronic2) + " ≥ 25 %", {}, {}});
  else if (100 * chronic1 + 10 * chronic2 + chronic3 >= 25)
    found.push_back({93, "100×Σ M×C1 + 10×ΣC2 + ΣC3 = " + MixtureFormat(100 * chronic1 + 10 * chronic2 + chronic3) + " ≥ 25 %", {}, {}});
  else if (chronic1Plain + chronic2 + chronic3 + chronic4 >= 25)
    found.push_back({94, "ΣC1..C4 = " + MixtureFormat(chronic1Plain + chronic2 + chronic3 + chronic4) + " ≥ 25 %", {}, {}});

  // Flammable liquids from the mixture's own flash and boiling points, else from the user's answer.
  const auto flash = MixtureTemperature(request, "bvzplanuti");
  const auto boiling = MixtureTemperature(request, "bvaru");
  if (state == 2 && flash) {
    const std::string reason = "FP " + MixtureFormat(*flash) + " °C" + (boiling ? ", BP " + MixtureFormat(*boiling) + " °C" : "");
    // Without a boiling point category 1 cannot be ruled out.
    if (*flash < 23) found.push_back({(!boiling || *boiling <= 35) ? 20 : 21, reason, {}, {}});
    else if (*flash <= 60) found.push_back({22, reason, {}, {}});
  } else if (state == 2) {
    const std::string answer = MixtureWizardAnswer(request, "flammable");
    if (answer == "1" || answer == "2" || answer == "3")
      found.push_back({19 + (answer[0] - '0'), "Flam. Liq. " + answer, {}, {}});
  }

  std::sort(found.begin(), found.end(), [](const TFoundClass& a, const TFoundClass& b) { return a.cls < b.cls; });
  json::array classes;
  for (const auto& f : found) classes.push_back(MixtureClassObject(f, tables, texts));

  const TMixtureSupplements supplements = MixtureSupplemental(comps, texts, found, request);
  json::array euh;
  if (tables.statements) {
    std::set<std::string> seen;
    for (const auto& r : *tables.statements) {
      const json::object* d = ClassificationRowData(r);
      if (!d) continue;
      const std::string code = ClassificationText(*d, "veta");
      if (code.rfind("EUH", 0) != 0 || !seen.insert(code).second) continue;
      // The sensitiser statement names the components that call for it.
      const std::string text = code == "EUH208" ? FillNameMarker(texts.RawStatementText(code), supplements.sensitisers)
                                                : texts.StatementText(code);
      euh.push_back(json::object{{"veta", code}, {"t", text}});
    }
  }
  // The components go back in request order and count, with their H codes and class texts.
  json::array answerItems;
  for (std::size_t i = 0; i < items.size(); ++i) {
    json::object item = items[i].as_object();
    const json::array h = MixtureHCodesOf(comps[i]);
    std::string classText, hText;
    for (const auto& row : comps[i].rows) {
      const std::string cl = texts.ClassText(row.cls, "cl");
      if (!cl.empty() && classText.find(cl) == std::string::npos) classText += (classText.empty() ? "" : ", ") + cl;
    }
    for (const auto& code : h) hText += (hText.empty() ? "" : ", ") + std::string(code.as_string());
    // A substance of the register the client named only by its identifier gets its name and numbers.
    if (const json::object* substance = texts.Substance(item.contains("id") ? MixtureInt(item.at("id")) : 0))
      for (const auto& [key, field] : {std::pair{"text", "t"}, std::pair{"cas", "c"}, std::pair{"einec", "e"},
                                       std::pair{"index", "i"}, std::pair{"regno", "r"}})
        if (const json::value* v = item.if_contains(key); !v || (v->is_string() && v->as_string().empty()))
          item[key] = ClassificationText(*substance, field);
    item["h"] = h;
    item["classdisplay"] = classText;
    item["hdisplay"] = hText;
    answerItems.push_back(std::move(item));
  }

  json::object answer;
  answer["status"] = "Ok";
  answer["class"] = std::move(classes);
  answer["label"] = MixtureLabel(answer["class"].as_array(), supplements.codes, tables);
  answer["euh"] = std::move(euh);
  answer["items"] = std::move(answerItems);
  const json::value* npk = request.if_contains("npk");
  answer["npk"] = npk && npk->is_object() ? *npk : json::value(json::object());
  answer["adr"] = request.contains("adr") ? request.at("adr") : json::value(0);
  return answer;
}
