// Register data of four products with their real classification: ethanol,
// acetone, sodium hydroxide and a cleaning mixture of ethanol and acetone,
// stored in two workplaces of the demo company. The documents of the legal
// reports and of the classification wizard are built from it, in CZ and EN.
#pragma once

#include <string>
#include <vector>

#include <boost/json.hpp>

namespace document_fixtures {

namespace json = boost::json;

// Builds the JSON documents that the report tests feed to the document builders, in Czech or
// English. Products() supplies the raw rows, and WizardDocument() and DataSheetDocument()
// rearrange one product's rows into the column order the builders read. On the way, Statement()
// turns hazard codes into sentences and Local() translates substance names. AccidentRecord() and
// EcoRecord() take no product: their stored amounts are written out by hand, so a change to the
// register data doesn't reach them. Wherever a language is passed, exactly "EN" gives English and
// every other value gives Czech.
inline const char* T(const std::string& language, const char* cz, const char* en) {
  return language == "EN" ? en : cz;
}

// Returns a new object on each call, so a caller may change its copy. The number and the postcode
// are text, not JSON numbers. WizardDocument() repeats the name and address as one literal in
// "dodavatel", so a change here must be made there too.
inline json::object Company() {
  return json::object{{"n", "Demo Chemie s.r.o."}, {"ic", "12345678"}, {"street", "Průmyslová 12"},
                      {"city", "Pardubice"},       {"psc", "53002"},   {"tel", "+420 466 000 000"}};
}

// One statement in both languages. The code is kept out of the texts because Statement() puts it
// in front.
struct TStatement {
  const char* code;
  const char* cz;
  const char* en;
};

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. A code used in Products() needs a row here to be printed with its sentence.
inline const std::vector<TStatement>& Statements() {
  static const std::vector<TStatement> rows = {
      {"H225", "Vysoce hořlavá kapalina a páry.", "Highly flammable liquid and vapour."},
      {"H290", "Může být korozivní pro kovy.", "May be corrosive to metals."},
      {"H314", "Způsobuje těžké poleptání kůže a poškození očí.",
       "Causes severe skin burns and eye damage."},
      {"H319", "Způsobuje vážné podráždění očí.", "Causes serious eye irritation."},
      {"H336", "Může způsobit ospalost nebo závratě.", "May cause drowsiness or dizziness."},
      {"EUH066", "Opakovaná expozice může způsobit vysušení nebo popraskání kůže.",
       "Repeated exposure may cause skin dryness or cracking."},
      {"P210",
       "Chraňte před teplem, horkými povrchy, jiskrami, otevřeným ohněm a jinými zdroji zapálení. "
       "Zákaz kouření.",
       "Keep away from heat, hot surfaces, sparks, open flames and other ignition sources. No "
       "smoking."},
      {"P233", "Uchovávejte obal těsně uzavřený.", "Keep container tightly closed."},
      {"P280", "Používejte ochranné rukavice/ochranný oděv/ochranné brýle/obličejový štít.",
       "Wear protective gloves/protective clothing/eye protection/face protection."},
      {"P301+P330+P331", "PŘI POŽITÍ: Vypláchněte ústa. NEVYVOLÁVEJTE zvracení.",
       "IF SWALLOWED: Rinse mouth. Do NOT induce vomiting."},
      {"P305+P351+P338",
       "PŘI ZASAŽENÍ OČÍ: Několik minut opatrně vyplachujte vodou. Vyjměte kontaktní čočky, "
       "jsou-li nasazeny a pokud "
       "je lze vyjmout snadno. Pokračujte ve vyplachování.",
       "IF IN EYES: Rinse cautiously with water for several minutes. Remove contact lenses, if "
       "present and easy to do. "
       "Continue rinsing."},
      {"P403+P235", "Skladujte na dobře větraném místě. Uchovávejte v chladu.",
       "Store in a well-ventilated place. Keep cool."},
  };
  return rows;
}

// Looks the code up as one whole string, so a combined code such as "P305+P351+P338" needs its own
// row and is never put together from its parts. "H225" in EN gives "H225 Highly flammable liquid
// and vapour."; a code without a row comes back alone, with no error.
inline std::string Statement(const std::string& code, const std::string& language) {
  for (const TStatement& s : Statements())
    if (code == s.code) return code + " " + (language == "EN" ? s.en : s.cz);
  return code;
}

// One product of the register with what the documents need of it.
struct TProduct {
  // Products() fills this struct by position, so a field added or moved here must be added or
  // moved in all four initialisers. Many neighbouring fields share a type, and the compiler would
  // accept swapped values.
  const char* id;
  const char* cz;
  const char* en;
  // Holds a single CAS number without the EC number, and is empty for the mixture, whose numbers
  // stand in its component rows.
  const char* cas;                                   // components' CAS and EC
  // WizardDocument() reads four cells of each row by index without checking, so a row must have
  // all four. The name is the Czech one, which Local() translates later.
  std::vector<std::vector<std::string>> components;  // CAS / EC, name, per cent, classification
  // Each row needs both cells. The category stays attached to the class, as in "Flam. Liq. 2", and
  // HazardClassName() matches only the beginning.
  std::vector<std::vector<std::string>> classes;     // class and category, H code
  // Codes only; Texts() adds the sentences. EUH codes have a list of their own and don't belong in
  // h.
  std::vector<std::string> h, euh, prevention, response, storage;
  std::vector<std::string> pictograms;
  std::vector<std::string> adr;
  const char* un;
  std::vector<std::vector<std::string>> limits;  // national: substance, CAS, kind, value
  std::vector<std::vector<std::string>> euLimits;
  // Rows of four cells, the substance first and the last one empty. An empty list means the
  // document gets an empty array.
  std::vector<std::vector<std::string>> dnel, pnec, tox, eco;
};

// Returns a new vector by value. Keep the vector itself in a variable: a reference to
// Products()[0] would dangle as soon as the statement ends. The ids run from "1" to "4" in order,
// and AccidentRecord() repeats them with the product names.
inline std::vector<TProduct> Products() {
  return {
      {"1",
       "Ethanol",
       "Ethanol",
       "64-17-5",
       {{"64-17-5 / 200-578-6", "ethanol", "100", "Flam. Liq. 2; Eye Irrit. 2"}},
       {{"Flam. Liq. 2", "H225"}, {"Eye Irrit. 2", "H319"}},
       {"H225", "H319"},
       {},
       {"P210", "P233", "P280"},
       {"P305+P351+P338"},
       {"P403+P235"},
       {"GHS02", "GHS07"},
       {"ADR_3"},
       "UN 1170",
       {{"ethanol", "64-17-5", "PEL", "1000 mg/m³"}, {"ethanol", "64-17-5", "NPK-P", "3000 mg/m³"}},
       {},
       {{"ethanol", "inhal., long-term, systemic", "950 mg/m³", ""}},
       {{"ethanol", "freshwater", "0.96 mg/l", ""}},
       {{"ethanol", "LD50 oral, rat", "10470 mg/kg", ""}},
       {{"ethanol", "LC50 96 h, Pimephales promelas", "14200 mg/l", ""}}},
      {"2",
       "Aceton",
       "Acetone",
       "67-64-1",
       {{"67-64-1 / 200-662-2", "aceton", "100", "Flam. Liq. 2; Eye Irrit. 2; STOT SE 3"}},
       {{"Flam. Liq. 2", "H225"}, {"Eye Irrit. 2", "H319"}, {"STOT SE 3", "H336"}},
       {"H225", "H319", "H336"},
       {"EUH066"},
       {"P210", "P233"},
       {"P305+P351+P338"},
       {"P403+P235"},
       {"GHS02", "GHS07"},
       {"ADR_3"},
       "UN 1090",
       {{"aceton", "67-64-1", "PEL", "800 mg/m³"}, {"aceton", "67-64-1", "NPK-P", "1500 mg/m³"}},
       {{"aceton", "67-64-1", "TWA 8 h", "1210 mg/m³ (500 ppm)"}},
       {{"aceton", "inhal., long-term, systemic", "1210 mg/m³", ""}},
       {{"aceton", "freshwater", "10.6 mg/l", ""}},
       {{"aceton", "LD50 oral, rat", "5800 mg/kg", ""}},
       {{"aceton", "LC50 96 h, Oncorhynchus mykiss", "5540 mg/l", ""}}},
      {"3",
       "Hydroxid sodný",
       "Sodium hydroxide",
       "1310-73-2",
       {{"1310-73-2 / 215-185-5", "hydroxid sodný", "100", "Met. Corr. 1; Skin Corr. 1A"}},
       {{"Met. Corr. 1", "H290"}, {"Skin Corr. 1A", "H314"}},
       {"H290", "H314"},
       {},
       {"P280"},
       {"P301+P330+P331", "P305+P351+P338"},
       {},
       {"GHS05"},
       {"ADR_8"},
       "UN 1823",
       {{"hydroxid sodný", "1310-73-2", "PEL", "1 mg/m³"},
        {"hydroxid sodný", "1310-73-2", "NPK-P", "2 mg/m³"}},
       {},
       {{"hydroxid sodný", "inhal., long-term, local", "1 mg/m³", ""}},
       {},
       {},
       {}},
      {"4",
       "Čisticí směs EA 70/30",
       "Cleaning mixture EA 70/30",
       "",
       {{"64-17-5 / 200-578-6", "ethanol", "70", "Flam. Liq. 2; Eye Irrit. 2"},
        {"67-64-1 / 200-662-2", "aceton", "30", "Flam. Liq. 2; Eye Irrit. 2; STOT SE 3; EUH066"}},
       {{"Flam. Liq. 2", "H225"}, {"Eye Irrit. 2", "H319"}, {"STOT SE 3", "H336"}},
       {"H225", "H319", "H336"},
       {"EUH066"},
       {"P210", "P233"},
       {"P305+P351+P338"},
       {"P403+P235"},
       {"GHS02", "GHS07"},
       {"ADR_3"},
       "UN 1993",
       {{"ethanol", "64-17-5", "PEL", "1000 mg/m³"}, {"aceton", "67-64-1", "PEL", "800 mg/m³"}},
       {{"aceton", "67-64-1", "TWA 8 h", "1210 mg/m³ (500 ppm)"}},
       {},
       {},
       {},
       {}},
  };
}

// The substance names of the fixture rows in English.
inline std::string Local(const std::string& text, const std::string& language) {
  // Only a cell that equals the whole Czech name, in lower case, is replaced. "Aceton" or a longer
  // text containing the name passes unchanged, and "ethanol" needs no entry because it is the same
  // in both languages.
  if (language != "EN") return text;
  if (text == "aceton") return "acetone";
  if (text == "hydroxid sodný") return "sodium hydroxide";
  return text;
}

// Every cell goes through Local(), not just the first, so the substance name may stand in any
// column. Rows keep their order and their own length; short ones aren't padded. With the default
// language the cells are copied as they are, which suits rows already written in the target
// language.
inline json::array Rows(const std::vector<std::vector<std::string>>& rows,
                        const std::string& language = "CZ") {
  json::array a;
  for (const auto& row : rows) {
    json::array r;
    for (const std::string& v : row) r.emplace_back(Local(v, language));
    // Moving hands over the finished row without copying its cells; r is made anew for the next
    // row.
    a.push_back(std::move(r));
  }
  return a;
}

// The hazard class of a class-and-category text, as the service names it.
inline std::string HazardClassName(const std::string& classAndCategory, const std::string& language) {
  static const struct {
    const char *prefix, *cz, *en;
  } kNames[] = {
      {"Flam. Liq.", "Hořlavé kapaliny", "Flammable liquids"},
      {"Eye Irrit.", "Vážné poškození očí / podráždění očí", "Serious eye damage / eye irritation"},
      {"Eye Dam.", "Vážné poškození očí / podráždění očí", "Serious eye damage / eye irritation"},
      {"Skin Corr.", "Žíravost / dráždivost pro kůži", "Skin corrosion / irritation"},
      {"Skin Irrit.", "Žíravost / dráždivost pro kůži", "Skin corrosion / irritation"},
      {"STOT SE", "Toxicita pro specifické cílové orgány – jednorázová expozice",
       "Specific target organ toxicity – single exposure"},
      {"Met. Corr.", "Látky a směsi korozivní pro kovy", "Corrosive to metals"},
  };
  for (const auto& n : kNames)
    if (classAndCategory.starts_with(n.prefix)) return language == "EN" ? n.en : n.cz;
  return {};
}

// One text per code, in the order given; an empty list gives an empty array, not null.
inline json::array Texts(const std::vector<std::string>& codes, const std::string& language) {
  json::array a;
  for (const std::string& c : codes) a.emplace_back(Statement(c, language));
  return a;
}

// Copies the strings untranslated, for picture names such as "GHS02" that must stay the same in
// every language.
inline json::array Names(const std::vector<std::string>& names) {
  json::array a;
  for (const std::string& n : names) a.emplace_back(n);
  return a;
}

// The classification wizard's document of a product, as the safety data
// sheet and the protocol read it.
inline json::object WizardDocument(const TProduct& p, const std::string& language) {
  const std::string name = language == "EN" ? p.en : p.cz;
  // Rows in the builders' column order: class, statement, reason, method, hazard class.
  std::vector<std::vector<std::string>> classes;
  // The class code splits into the statement and the class name. In EN, "Flam. Liq. 2" with "H225"
  // becomes "Flam. Liq. 2", "H225 Highly flammable liquid and vapour.", an empty reason,
  // "calculation" and "Flammable liquids".
  for (const auto& c : p.classes)
    classes.push_back({c[0], Statement(c[1], language), "", T(language, "výpočtem", "calculation"),
                       HazardClassName(c[0], language)});
  // Components as the builders write them: name, concentration, identifiers, classes, statements.
  std::vector<std::vector<std::string>> items;
  // Moves the identifiers from first to third place. The mixture's first component becomes
  // "ethanol", "70", "64-17-5 / 200-578-6", its classes and an empty statement cell.
  for (const auto& c : p.components) items.push_back({c[1], c[2], c[0], c[3], ""});
  json::object d;
  d["nazev_prod"] = name;
  d["msdsname"] = name + " " + T(language, "(CZ)", "(EN)");
  d["datum"] = "15.12.2026";
  d["datumvytvoreni"] = "15.12.2026";
  // The signal word is fixed, not worked out from the classes. It fits these products because each
  // carries H225 or H314; a product with milder classes only would need another word.
  d["signal"] = T(language, "Nebezpečí", "Danger");
  d["signalword"] = T(language, "NEBEZPEČÍ", "DANGER");
  // Register identifiers the builders write; "0" names no producer.
  d["producer_id"] = "0";
  d["supplier_id"] = "0";
  d["msdsclass"] = "";
  d["msdsrev"] = "1";
  d["msdsdate"] = "15.12.2026";
  d["issuedate"] = "15.12.2026";
  d["params"] = json::object{{"nazev_prod", name},
                             {"dodavatel", "Demo Chemie s.r.o., Průmyslová 12, 53002 Pardubice"}};
  d["ghsimage"] = Names(p.pictograms);
  d["adrimage"] = Names(p.adr);
  d["items_list"] = Rows(items, language);
  // The language is left out because these cells were already written in the right language above.
  d["class_list"] = Rows(classes);
  // Same columns as class_list, but here the reason is filled and the method is empty. The H226
  // sentence is written out because Statements() has no row for it, and Statement() would return
  // the bare code.
  d["rclass_list"] =
      Rows({{"Flam. Liq. 3", T(language, "H226 Hořlavá kapalina a páry.", "H226 Flammable liquid and vapour."),
             T(language, "bod vzplanutí pod 23 °C, bod varu nad 35 °C",
               "flash point below 23 °C, initial boiling point above 35 °C"),
             "", HazardClassName("Flam. Liq. 3", language)}});
  // Keeps the row above only for products whose first H code is H225; sodium hydroxide starts with
  // H290 and gets an empty list. The size test looks at classes while the index reads h, so a
  // product with classes must list at least one H code.
  if (p.classes.size() > 0 && p.h[0] != "H225") d["rclass_list"] = json::array();
  d["h_list"] = Texts(p.h, language);
  d["euh_list"] = Texts(p.euh, language);
  d["pdur_list"] = Texts(p.prevention, language);
  d["pdop_list"] = Texts(p.response, language);
  d["post_list"] = Texts(p.storage, language);
  d["other_list"] = json::array();
  d["removed_list"] = json::array();
  d["itemnote_list"] = json::array();
  // The same sentences as h_list; the EUH statements are not in it.
  d["h16_list"] = Texts(p.h, language);
  // In this and the other value tables only the substance names change with the language. Kinds,
  // routes, species and units print as they stand in Products().
  d["npk_list"] = Rows(p.limits, language);
  d["npkeu_list"] = Rows(p.euLimits, language);
  d["pnec_list"] = Rows(p.pnec, language);
  d["dnel_list"] = Rows(p.dnel, language);
  d["tis_list"] = json::array();
  d["study11_list"] = Rows(p.tox, language);
  d["study12_list"] = Rows(p.eco, language);
  return d;
}

// The wizard's document for the product data sheet.
inline json::object DataSheetDocument(const TProduct& p, const std::string& language) {
  json::object d;
  d["nazev_prod"] = language == "EN" ? p.en : p.cz;
  d["date"] = "15.12.2026";
  d["producer_id"] = "0";
  // The components above 10 % with name, CAS, INCI and concentration; the
  // lower concentration blocks stay empty.
  std::vector<std::vector<std::string>> components;
  // Drops the classification and puts an empty INCI cell before the concentration. Nothing here
  // tests the percentage: all components go to the first block, which holds because the smallest
  // share is 30.
  for (const auto& c : p.components) components.push_back({c[1], c[0], "", c[2]});
  d["items_list1"] = Rows(components, language);
  d["items_list2"] = json::array();
  d["items_list3"] = json::array();
  d["items_list4"] = json::array();
  return d;
}

// The major-accident record: acetone 200 t and ethanol 60 t in the store of
// flammables give 0.04 and 0.012 of the 5000 t of category P5c: type 1.
inline json::object AccidentRecord(const std::string& language) {
  const char* category =
      T(language, "P5c Hořlavé kapaliny kategorie 2 nebo 3 neuvedené v P5a a P5b",
        "P5c Flammable liquids, categories 2 or 3 not covered by P5a and P5b");
  const char* mixtures =
      T(language, "Látky a směsi podle kategorie", "Substances and mixtures by category");
  const char* store = T(language, "Sklad hořlavin", "Store of flammables");
  const char* liquid = T(language, "kapalina", "liquid");
  json::object r;
  // Matches the lists filled below: Items1 and Items11 carry this report's rows, while Items0,
  // Items2 and Items3 stay empty.
  r["ReportType"] = "1";
  // 0.04 + 0.012 = 0.052, in the second place as Items1 is the second list. The mixture's
  // 0.0000003 is lost in rounding. The zeros are stored as integers and the sum as a double, so a
  // reader must accept both kinds.
  r["Sum"] = json::array{0, 0.052, 0, 0};
  r["issue"] = "15.12.2026";
  r["round"] = "4";
  r["roundn"] = "4";
  r["Company"] = Company();
  r["Items0"] = json::array();
  // For acetone, 4 x 50000 kg is 200 t and 200 / 5000 = 0.04; for ethanol, 3 x 20000 kg is 60 t
  // and 60 / 5000 = 0.012. These rows write amounts as text with a decimal comma, while the
  // mixture uses a point and ends in two real numbers, so one column can hold different kinds.
  // Product names stay Czech in both languages.
  r["Items1"] =
      json::array{json::array{"2", "Aceton", mixtures, "Flam. Liq. 2", category, "4x50000 kg",
                              store, liquid, "200,0000", "0,0400", "5000", "1"},
                  json::array{"1", "Ethanol", mixtures, "Flam. Liq. 2", category, "3x20000 kg",
                              store, liquid, "60,0000", "0,0120", "5000", "1"},
                  json::array{"4", "Čisticí směs EA 70/30", mixtures, "Flam. Liq. 2", category,
                              "10x200 l", store, liquid, "0.0016", "0.0000003", 5000, 0}};
  r["Items2"] = json::array();
  r["Items3"] = json::array();
  // Counted rows of another report type are no part of this report.
  r["Items10"] =
      json::array{json::array{"9", "Type 0 only", "", "", "", "", "", "", "0", "0", "1", "1"}};
  // Repeats the two Items1 rows that end in "1" and leaves out the mixture, which ends in 0. A
  // change to either row must be made in both lists.
  r["Items11"] =
      json::array{json::array{"2", "Aceton", mixtures, "Flam. Liq. 2", category, "4x50000 kg",
                              store, liquid, "200,0000", "0,0400", "5000", "1"},
                  json::array{"1", "Ethanol", mixtures, "Flam. Liq. 2", category, "3x20000 kg",
                              store, liquid, "60,0000", "0,0120", "5000", "1"}};
  return r;
}

// The environmental record of the same store: no product is toxic or
// hazardous to water, the LZV groups hold the stored amounts.
inline json::object EcoRecord(std::int64_t companyId) {
  json::object r;
  // Written as 0.0 so that the values are stored as doubles, like the amounts below, and not as
  // integers.
  for (const char* m : {"eco14_5A", "eco14_5B", "eco14_5C", "eco14_5D", "eco14_5E"}) r[m] = 0.0;
  r["eco9_6A"] = 0.0;
  r["eco9_6B"] = 262000.0;  // kg of ethanol and acetone
  // The same 10 x 200 l that AccidentRecord() lists for the mixture.
  r["eco9_6C"] = 2000.0;    // l of the mixture
  // Every amount key above has a partner ending in T, present here but empty.
  for (const char* m : {"eco14_5AT", "eco14_5BT", "eco14_5CT", "eco14_5DT", "eco14_5ET", "eco9_6AT",
                        "eco9_6BT", "eco9_6CT"})
    r[m] = "";
  r["company"] = Company();
  // The id comes from the caller, while the company details are the same for every id.
  r["company_id"] = companyId;
  return r;
}

}  // namespace document_fixtures
