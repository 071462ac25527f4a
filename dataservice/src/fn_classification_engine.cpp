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

#include "service_call.h"

namespace json = boost::json;

namespace {

// A concentration: a number, or a text with "." or "," as decimal separator
// (an empty text is none). Anything else, a negative value (it would subtract
// from the others) or a non-finite one (it would poison every sum) is refused.
double MixtureNumberOf(const json::value& v, const char* what) {
  double n = 0;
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
  int m = 0;
  double low = 0, high = 0;
  bool scl = false;
};

struct TMixtureComponent {
  double c = 0;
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
      if (!found.hRefined.empty() && found.hRefined.rfind(code, 0) == 0) code = found.hRefined;
      AppendClassificationCode(h, code);
      if (const json::value* p = d->if_contains("pdur"); p && p->is_array())
        for (const auto& x : p->as_array())
          if (x.is_string()) AppendClassificationCode(pdur, std::string(x.as_string()));
    }
  auto textsOf = [&](const json::array& codes) {
    json::array out;
    for (const auto& c : codes) out.emplace_back(texts.StatementText(std::string(c.as_string())));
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
  o["htext"] = textsOf(h);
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

json::object ClassifyMixture(const json::object& request, const TClassificationTables& tables) {
  const json::value* itemsValue = request.if_contains("items");
  if (!itemsValue || !itemsValue->is_array())
    throw TRefusal(400, "classification: \"items\" must list the components");
  const json::array& items = itemsValue->as_array();
  std::vector<TMixtureComponent> comps;
  double total = 0;
  for (const auto& item : items) {
    const json::object* o = item.if_object();
    if (!o) throw TRefusal(400, "classification: a component is not an object");
    TMixtureComponent c;
    if (const json::value* conc = o->if_contains("hmotnost")) c.c = MixtureNumberOf(*conc, "concentration");
    if (c.c < 0) throw TRefusal(400, "classification: a concentration cannot be negative");
    if (!std::isfinite(total += c.c)) throw TRefusal(400, "classification: the concentrations add up past any number");
    if (const json::value* ld = o->if_contains("ld"); ld && ld->is_array())
      for (std::size_t k = 0; k < 5 && k < ld->as_array().size(); ++k) {
        const double v = MixtureNumberOf(ld->as_array()[k], "estimate");
        c.ld[k] = v > 0 ? v : 0;
      }
    if (const json::value* u = o->if_contains("unknown")) c.unknown = MixtureInt(*u) != 0;
    c.rows = MixtureRows(o->if_contains("classforcalculation"));
    comps.push_back(std::move(c));
  }

  std::vector<TFoundClass> found;
  for (const auto& family : MixtureAdditiveFamilies())
    for (const auto& rule : family) {
      const double sum = MixtureSum(comps, rule);
      if (sum < 1) continue;
      found.push_back({rule.target, "Σ Ci/GCLi = " + (std::isfinite(sum) ? MixtureFormat(sum) : std::string("∞")) + " ≥ 1", {}});
      break;
    }
  // A corrosive mixture is taken as damaging the eyes: its skin class says it.
  const auto has = [&](int cls) {
    return std::any_of(found.begin(), found.end(), [&](const TFoundClass& f) { return f.cls == cls; });
  };
  if (has(62) || has(63) || has(64))
    found.erase(std::remove_if(found.begin(), found.end(), [](const TFoundClass& f) { return f.cls == 66 || f.cls == 67; }),
                found.end());
  bool sensitiserBelowLimit = false;
  for (const auto& family : MixtureIndividualFamilies())
    for (const auto& rule : family) {
      const TMixtureComponent* hit = nullptr;
      double best = 0;
      for (const auto& c : comps) {
        const double part = MixtureContribution(c, rule);
        if (part >= 1 && part > best) best = part, hit = &c;
        if ((rule.target == 68 || rule.target == 69) && part >= 0.1 && part < 1) sensitiserBelowLimit = true;
      }
      if (!hit) continue;
      std::string refined;
      for (const auto& row : hit->rows)
        if (row.cls == rule.target || (refined.empty() && rule.sources.count(row.cls))) refined = row.h;
      found.push_back({rule.target, "C ≥ " + MixtureFormat(hit->c / best) + " %", refined});
      break;
    }
  if (has(68) || has(69)) sensitiserBelowLimit = false;

  // Acute toxicity by route; inhalation by the mixture's form.
  const int state = request.contains("state") ? MixtureInt(request.at("state")) : 0;
  for (const auto& [route, index] : {std::pair{&kMixtureOral, std::size_t{0}}, std::pair{&kMixtureDermal, std::size_t{1}},
                                     state == 1 ? std::pair{&kMixtureGas, std::size_t{2}}
                                     : state == 2 ? std::pair{&kMixtureVapour, std::size_t{3}}
                                                  : std::pair{&kMixtureDust, std::size_t{4}}})
    if (auto f = MixtureAcuteClass(comps, *route, index)) found.push_back(*f);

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
  if (acute1 >= 25) found.push_back({90, "Σ M×C = " + MixtureFormat(acute1) + " ≥ 25 %", {}});
  if (chronic1 >= 25) found.push_back({91, "Σ M×C = " + MixtureFormat(chronic1) + " ≥ 25 %", {}});
  else if (10 * chronic1 + chronic2 >= 25)
    found.push_back({92, "10×Σ M×C1 + ΣC2 = " + MixtureFormat(10 * chronic1 + chronic2) + " ≥ 25 %", {}});
  else if (100 * chronic1 + 10 * chronic2 + chronic3 >= 25)
    found.push_back({93, "100×Σ M×C1 + 10×ΣC2 + ΣC3 = " + MixtureFormat(100 * chronic1 + 10 * chronic2 + chronic3) + " ≥ 25 %", {}});
  else if (chronic1Plain + chronic2 + chronic3 + chronic4 >= 25)
    found.push_back({94, "ΣC1..C4 = " + MixtureFormat(chronic1Plain + chronic2 + chronic3 + chronic4) + " ≥ 25 %", {}});

  // Flammable liquids from the mixture's own flash and boiling points.
  const auto flash = MixtureTemperature(request, "bvzplanuti");
  const auto boiling = MixtureTemperature(request, "bvaru");
  if (state == 2 && flash) {
    const std::string reason = "FP " + MixtureFormat(*flash) + " °C" + (boiling ? ", BP " + MixtureFormat(*boiling) + " °C" : "");
    // Without a boiling point category 1 cannot be ruled out.
    if (*flash < 23) found.push_back({(!boiling || *boiling <= 35) ? 20 : 21, reason, {}});
    else if (*flash <= 60) found.push_back({22, reason, {}});
  }

  std::sort(found.begin(), found.end(), [](const TFoundClass& a, const TFoundClass& b) { return a.cls < b.cls; });
  std::string lang = request.contains("lang") && request.at("lang").is_string()
                         ? std::string(request.at("lang").as_string()) : std::string("CZ");
  if (lang.empty()) lang = "CZ";
  const TMixtureTexts texts{tables, lang};
  json::array classes;
  for (const auto& f : found) classes.push_back(MixtureClassObject(f, tables, texts));

  json::array chosen, removed;
  if (sensitiserBelowLimit) chosen.emplace_back("EUH208");
  if (has(90) && has(91)) removed.push_back(json::array{"H400", "H410"});
  json::array euh;
  if (tables.statements) {
    std::set<std::string> seen;
    for (const auto& r : *tables.statements) {
      const json::object* d = ClassificationRowData(r);
      if (!d) continue;
      const std::string code = ClassificationText(*d, "veta");
      if (code.rfind("EUH", 0) != 0 || !seen.insert(code).second) continue;
      euh.push_back(json::object{{"veta", code}, {"t", texts.StatementText(code)}});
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
  answer["label"] = json::object{{"euh", chosen}, {"other", json::array()}, {"removed", removed}};
  answer["euh"] = std::move(euh);
  answer["items"] = std::move(answerItems);
  const json::value* npk = request.if_contains("npk");
  answer["npk"] = npk && npk->is_object() ? *npk : json::value(json::object());
  answer["adr"] = request.contains("adr") ? request.at("adr") : json::value(0);
  return answer;
}
