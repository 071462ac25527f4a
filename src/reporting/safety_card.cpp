// The safety-card data: section rules and one card object per product.
#include "reporting/safety_card.h"

#include <algorithm>

#include <boost/json.hpp>

#include <QDate>
#include <QString>

#include "foundation/dates_locale.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Letter of the numbered keys by physical state.
const char* NumberedStateLetter(int state) {
  // Aerosols (3) and pastes (4) have letters of their own here, unlike in GeneralStateLetter. A
  // state outside 0 to 4 gives no letter; SafetyCardPPText relies on that by passing 10.
  switch (state) {
    case 0: return "S";
    case 1: return "G";
    case 2: return "L";
    case 3: return "A";
    case 4: return "P";
    default: return "";
  }
}

// Letter of the category-1 "L" section: aerosols read as liquids, pastes as solids.
const char* GeneralStateLetter(int state) {
  switch (state) {
    case 0: case 4: return "S";
    case 1: return "G";
    case 2: case 3: return "L";
    default: return "";
  }
}

// The first row with the key wins. The pointer leads into rows, so it is good only while that list
// lives unchanged.
const TCardRow* FindRow(const TCardRows& rows, const std::string& key) {
  for (const TCardRow& row : rows)
    if (row.n == key) return &row;
  return nullptr;
}

// A missing row and an empty text look the same to the callers, and both are skipped when sections
// are joined.
std::string RowText(const TCardRows& rows, const std::string& key) {
  const TCardRow* row = FindRow(rows, key);
  return row ? row->t : std::string();
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size is tested first because the subtraction would wrap round for a text shorter than the
  // tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// First letter upper case, the rest lower case.
std::string SentenceCase(const std::string& text) {
  // Goes through QString so that accented letters change case too. Everything after the first
  // letter is lowered, abbreviations included: "PVC gloves" becomes "Pvc gloves".
  const QString q = QString::fromStdString(text);
  if (q.isEmpty()) return text;
  return (q.left(1).toUpper() + q.mid(1).toLower()).toStdString();
}

std::vector<std::string> OnLetters(const TEquipment& equipment) {
  std::vector<std::string> letters;
  // Equipment and kEquipmentLetters run in parallel: the flag at position i switches on the letter
  // at position i. A change to one needs the same change to the other.
  for (std::size_t i = 0; i < equipment.size(); ++i)
    if (equipment[i]) letters.emplace_back(1, kEquipmentLetters[i]);
  return letters;
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

json::array ToArray(const std::vector<std::string>& texts) {
  json::array a;
  for (const std::string& t : texts) a.emplace_back(t);
  return a;
}

}  // namespace

std::string SafetyCardDate(int year, int month, int day, const std::string& language) {
  // An empty language means Czech here.
  return FormatDateLang(language.empty() ? std::string("CZ") : language, QDate(year, month, day));
}

// The key is name, infix of the category, number and state letter: OOPP, state 2, number 3,
// category 6 give "OOPP_6_3L". SafetyCardKeyList asks for the rows with this same function, so a
// change here changes the request and the lookup together.
std::string SafetyCardKey(const std::string& name, int state, int number, int category) {
  // A negative state leaves out both the category and the letter: PPOB with number 2 is "PPOB2" in
  // every category.
  if (state < 0) return name + std::to_string(number);
  // Indexed by category, and the number in the infix is not the category itself: 2 to 5 give _1_
  // to _4_, while 6 and 7 give _6_ and _7_. A category outside 0 to 7 gets no infix.
  static const char* const kInfix[] = {"", "", "_1_", "_2_", "_3_", "_4_", "_6_", "_7_"};
  const std::string infix = category >= 0 && category <= 7 ? kInfix[category] : "";
  return name + infix + std::to_string(number) + NumberedStateLetter(state);
}

// Tells whether a card row applies to a product. A row that names no pictograms fits every
// product; otherwise one shared pictogram is enough.
bool MatchesPictograms(const std::string& ghs, const std::vector<std::string>& pictograms) {
  if (ghs.empty()) return true;
  // A product without pictograms takes only the rows marked "BN", besides those without a
  // condition.
  if (pictograms.empty()) return ghs.find("BN") != std::string::npos;
  for (const std::string& code : pictograms) {
    // The rows hold bare numbers, so "GHS05" is cut to "05" and found in "05;06;08". Codes without
    // the prefix are compared as they are.
    const std::string number = code.rfind("GHS", 0) == 0 ? code.substr(3) : code;
    // An empty number has to be skipped, because searching for an empty text succeeds in every
    // row.
    if (!number.empty() && ghs.find(number) != std::string::npos) return true;
  }
  return false;
}

bool AnyTextInList(const std::vector<std::string>& texts, const std::vector<std::string>& list) {
  for (const std::string& t : texts)
    if (Contains(list, t)) return true;
  return false;
}

// The lists are those of SafetyCardFilterLists, in the same order. Hits in the first and second
// give 6, in the first and third 7, in the first alone 2, in the second 3 and in the third 4.
// Category 5 comes only from a preset.
int GetSafetyCardCategory(int preset, const std::vector<std::string>& hCodes,
                          const std::array<std::vector<std::string>, 3>& lists) {
  // A preset is taken as it stands, without a range check, and neither the codes nor the lists are
  // looked at.
  if (preset != 0) return preset;
  if (hCodes.empty()) return 1;
  const bool a = AnyTextInList(hCodes, lists[0]);
  const bool b = AnyTextInList(hCodes, lists[1]);
  const bool c = AnyTextInList(hCodes, lists[2]);
  // The pairs must be tested before the single lists, or 2 would hide 6 and 7. With hits in all
  // three lists the result is 6; with hits in the second and third it is 3.
  if (a && b) return 6;
  if (a && c) return 7;
  if (a) return 2;
  if (b) return 3;
  if (c) return 4;
  return 1;
}

std::array<std::vector<std::string>, 3> SafetyCardFilterLists(const TCardRows& rows) {
  std::array<std::vector<std::string>, 3> lists;
  for (int i = 0; i < 3; ++i) {
    // The position in the result is the number in the key, and GetSafetyCardCategory gives each
    // position its meaning. A missing row leaves its list empty, so that list never matches.
    const TCardRow* row = FindRow(rows, "filterkhs" + std::to_string(i));
    if (!row || row->v.empty()) continue;
    // A broken list counts as an empty one.
    json::error_code ec;
    const json::value v = json::parse(row->v, ec);
    if (ec || !v.is_array()) continue;
    // Items that are not texts are left out and the rest of the list still counts.
    for (const json::value& item : v.as_array())
      if (item.is_string()) lists[static_cast<std::size_t>(i)].emplace_back(item.as_string());
  }
  return lists;
}

// Works in two ways. For category 1 the single best row that fits the pictograms is taken; for the
// special categories the numbered rows are joined and the pictograms play no part.
std::string SafetyCardSectionText(int category, const std::vector<std::string>& pictograms, const std::string& name,
                                  const TCardRows& rows, int state) {
  if (category <= 1) {
    // State -1 asks for the bare name. With a state, "L" becomes "LS", "LG" or "LL", so an aerosol
    // (3) reads "LL".
    const std::string key = state == -1 ? name : name + GeneralStateLetter(state);
    const TCardRow* best = nullptr;
    for (const TCardRow& row : rows)
      if (row.n == key && MatchesPictograms(row.ghs, pictograms) && (!best || !(row.o < best->o))) best = &row;
    return best ? best->t : std::string();
  }
  std::string text;
  // The numbers need not be continuous: a missing or empty one is passed over without leaving a
  // stray line break.
  for (int number = 1; number <= 8; ++number) {
    const std::string t = RowText(rows, SafetyCardKey(name, state, number, category));
    if (t.empty()) continue;
    if (!text.empty()) text += "<br>";
    text += t;
  }
  return text;
}

std::string BuildProtectiveEquipmentSentence(const std::vector<std::string>& pictograms, const TEquipment& equipment,
                                             const TCardRows& rows) {
  // The letter "A" is added whatever equipment is chosen, so rows with that letter depend on the
  // pictograms alone.
  std::vector<std::string> letters = OnLetters(equipment);
  letters.insert(letters.begin(), "A");
  // The fixed list stands where a row's own condition normally does: a product with GHS05, GHS06
  // or GHS08 takes the PPOMC rows, any other the PPOM rows.
  const std::string name = MatchesPictograms("05;06;08", pictograms) && !pictograms.empty() ? "PPOMC" : "PPOM";
  // Each lead row is a sentence of its own; the list is one more sentence.
  std::string sentences, list;
  for (const TCardRow& row : rows) {
    if (row.n != name || !MatchesPictograms(row.ghs, pictograms) || !Contains(letters, row.o)) continue;
    // The full stop decides. The rows "Wear protection.", "gloves" and "goggles" give "Wear
    // protection. Gloves, goggles." The parts keep the order of the rows, but the list comes after
    // all whole sentences.
    if (EndsWith(row.t, "."))
      sentences += (sentences.empty() ? "" : " ") + SentenceCase(row.t);
    else
      list += (list.empty() ? "" : ", ") + row.t;
  }
  if (!list.empty()) sentences += (sentences.empty() ? "" : " ") + SentenceCase(list + ".");
  return sentences;
}

// Reads the PPOM rows even where the sentence uses PPOMC. The letter "A" is not added here as it
// is for the sentence, so the pictures follow the chosen equipment.
std::vector<std::string> ProtectiveEquipmentImages(const std::vector<std::string>& pictograms, int state,
                                                   const TEquipment& equipment, const TCardRows& rows) {
  std::vector<std::string> letters = OnLetters(equipment);
  // No apron without a known state (-1), nor for the states -3 and -4.
  if (state == -1 || state == -3 || state == -4) letters.erase(std::remove(letters.begin(), letters.end(), "Z"), letters.end());
  std::vector<std::string> images;
  for (const TCardRow& row : rows) {
    if (row.n != "PPOM" || !MatchesPictograms(row.ghs, pictograms) || !Contains(letters, row.o)) continue;
    const std::string image = "IMGOOP" + row.o;
    // Several rows may share a letter, but each picture is wanted once. The order is that of the
    // first row found.
    if (!Contains(images, image)) images.push_back(image);
  }
  return images;
}

std::string SafetyCardPPText(int category, const std::string& variant, int state, const TCardRows& rows) {
  std::string text;
  for (int number = 1; number <= 8; ++number) {
    // Variants other than PP have rows without a state letter but with the category infix. State
    // 10 gives just that, while a negative state would drop the infix too: PP90_1 with number 2
    // and category 3 is "PP90_1_2_2".
    const std::string t = RowText(rows, SafetyCardKey(variant, variant == "PP" ? state : 10, number, category));
    if (t.empty()) continue;
    if (!text.empty()) text += "<br>";
    text += t;
  }
  return text;
}

std::string SafetyCardPoisonText(int category, const TCardRows& rows) {
  // 3 and 6 are the categories that a hit in the second filter list leads to. For the others the
  // text is empty, which CheckSections does not object to.
  return category == 3 || category == 6 ? RowText(rows, "POISON") : std::string();
}

std::string SafetyCardTitle(int category, const TCardRows& rows) {
  // Titles are asked for as CT1 to CT7. A preset outside that range finds no title, and the card
  // is then refused for its blank "cardtitle".
  return RowText(rows, "CT" + std::to_string(category));
}

// Only rows with these keys are requested, so a key that a text function builds but this list
// lacks gives an empty text. A new section or a new number must be added here as well.
std::vector<std::string> SafetyCardKeyList(const std::string& variant) {
  std::vector<std::string> keys = {"PPOM", "PPOMC", "PPK", "PPN", "PPO", "PPP", "PPOB", "HAV", "LS", "LL", "LG", "CT1"};
  for (int number = 1; number <= 8; ++number)
    for (int state = 0; state <= 4; ++state)
      for (int category = 2; category <= 7; ++category) {
        // OZP and MAN are asked for with numbers 1 and 2 only, OOPP and PHAV with 1 to 5, though
        // SafetyCardSectionText looks for numbers up to 8. Raise these limits when the table gets
        // more rows.
        if (number <= 2) {
          keys.push_back(SafetyCardKey("OZP", state, number, category));
          keys.push_back(SafetyCardKey("MAN", state, number, category));
        }
        if (number <= 5) {
          keys.push_back(SafetyCardKey("OOPP", state, number, category));
          keys.push_back(SafetyCardKey("PHAV", state, number, category));
        }
        // Must build the keys just as SafetyCardPPText does. For a variant other than PP the key
        // does not depend on the state, so it is added five times over.
        keys.push_back(variant == "PP" ? SafetyCardKey("PP", state, number, category)
                                       : SafetyCardKey(variant, 10, number, category));
      }
  for (const char* k : {"PPOB1", "PPOB2", "POISON", "SECT", "CT2", "CT3", "CT4", "CT5", "CT6", "CT7"}) keys.emplace_back(k);
  // Removing duplicates only works on neighbours, so the keys have to be sorted first.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

namespace {

// The company's address, telephones and responsible people on a card.
void AddCompanyFields(json::object& card, const TCompanyInfo& company) {
  card["company"] = company.name;
  card["street"] = company.street;
  card["city"] = company.city;
  card["psc"] = company.psc;
  card["ic"] = company.ic;
  card["dic"] = company.dic;
  card["logo"] = company.logo;
  card["o1"] = company.o1;
  card["o2"] = company.o2;
  card["doc"] = company.doc;
  card["doctel"] = company.doctel;
  card["telh"] = company.telh;
  card["telz"] = company.telz;
  card["telpoh"] = company.telpoh;
  card["fce"] = company.opf;
  card["fcename"] = company.op;
  card["fcetel"] = company.optel;
}

// The card's section texts: the equipment pictures and first aid of the
// general card (category 1), or the texts of the special cards.
void AddSectionTexts(json::object& card, int category, const TClassInfo& info, const TSafetyCardRequest& request,
                     const std::string& variant, const TCardRows& rows) {
  // Both branches fill "ppom" and "phav" but from different rows: the general card from the chosen
  // equipment and HAV, a special card from the PP variant and PHAV.
  if (category == 1) {
    const std::vector<std::string> images =
        ProtectiveEquipmentImages(info.pictograms, info.state, request.equipment, rows);
    // The pictures are stored as imgppom0, imgppom1 and so on, and the count tells how many there
    // are. The same pattern serves the hazard pictograms.
    card["ppomsymbolcount"] = static_cast<std::int64_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) card["imgppom" + std::to_string(i)] = images[i];
    card["ppom"] = BuildProtectiveEquipmentSentence(info.pictograms, request.equipment, rows);
    // First aid and spill texts do not depend on the physical state, so -1 asks for the bare key.
    // Of the general sections only "pliq" uses the state.
    card["ppskin"] = SafetyCardSectionText(1, info.pictograms, "PPK", rows, -1);
    card["ppbreathe"] = SafetyCardSectionText(1, info.pictograms, "PPN", rows, -1);
    card["ppeye"] = SafetyCardSectionText(1, info.pictograms, "PPO", rows, -1);
    card["ppingest"] = SafetyCardSectionText(1, info.pictograms, "PPP", rows, -1);
    card["phav"] = SafetyCardSectionText(1, info.pictograms, "HAV", rows, -1);
    // Unknown states have no letter and so no liquid-spill text.
    card["pliq"] = info.state >= 0 && info.state <= 4
                       ? SafetyCardSectionText(1, info.pictograms, "L", rows, info.state)
                       : std::string();
  } else {
    card["oopp"] = SafetyCardSectionText(category, info.pictograms, "OOPP", rows, info.state);
    card["man"] = SafetyCardSectionText(category, info.pictograms, "MAN", rows, info.state);
    card["ozp"] = SafetyCardSectionText(category, info.pictograms, "OZP", rows, info.state);
    card["ppom"] = SafetyCardPPText(category, variant, info.state, rows);
    card["phav"] = SafetyCardSectionText(category, info.pictograms, "PHAV", rows, info.state);
    card["poison"] = SafetyCardPoisonText(category, rows);
  }
}

std::string StringField(const json::object& card, const char* key) {
  // A missing member or one that is not a text reads as empty, so CheckSections treats it as a
  // blank section.
  const json::value* v = card.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Refuses a card with a blank section: the error names the product, the
// card's category and the section, in the card's language where the card
// table has the words ("SECT" rows: the caption of each section by its field,
// the phrase for a missing text under an empty field).
void CheckSections(const json::object& card, int category, const TCardRows& rows) {
  // Takes the first SECT row of the field that has a text. Without one the fallback is used, so
  // the message is complete even when the table has no SECT rows.
  auto sectText = [&rows](const std::string& field, const std::string& fallback) {
    for (const TCardRow& row : rows)
      if (row.n == "SECT" && row.o == field && !row.t.empty()) return row.t;
    return fallback;
  };
  // Stops at the first blank section in the order of the list, so one error names one section even
  // if more are blank.
  for (const char* section : SafetyCardSections(category)) {
    if (!TrimUTF8(StringField(card, section)).empty()) continue;
    const std::string title = SafetyCardTitle(category, rows);
    // With no SECT rows the message reads like: Name – Title (3): no text for the section "ozp". A
    // missing title is left out together with its blank.
    throw ETolvaException(TError::Err_report,
                          {StringField(card, "nazev_prod") + " – " + (title.empty() ? "" : title + " ") + "(" +
                           std::to_string(category) + "): " + sectText("", "no text for the section") + " \"" +
                           sectText(section, section) + "\""});
  }
}

}  // namespace

// Each name must be a card member that is set before CheckSections runs. "pliq" and "poison" are
// in neither list, since they may rightly be empty. The lists are static, so the reference stays
// good.
const std::vector<const char*>& SafetyCardSections(int category) {
  static const std::vector<const char*> general = {"cardtitle", "ppgeneral", "ppom",    "ppskin",
                                                   "ppbreathe", "ppeye",     "ppingest", "phav"};
  static const std::vector<const char*> special = {"cardtitle", "ppgeneral", "ppom", "oopp", "man", "ozp", "phav"};
  return category == 1 ? general : special;
}

// No value means that there were no products or that one was refused by the check. A blank section
// throws instead, and then no card is returned, not even those already built.
std::optional<json::array> BuildSafetyCardData(const TSafetyCardRequest& request, const TSafetyCardSource& source) {
  if (request.products.empty()) return std::nullopt;
  // All products are checked before anything is read, so a refusal of the last one costs no work
  // on the others.
  if (request.check && source.checkProduct)
    for (const TSafetyCardProduct& product : request.products)
      if (!source.checkProduct(product.id)) return std::nullopt;
  // Company, card rows and filter lists are read once and shared by all cards. Each function of
  // the source may be unset, which gives empty data; without card rows, however, the first card
  // already fails for its blank title.
  const TCompanyInfo company = source.company ? source.company() : TCompanyInfo{};
  // The same variant must go to the key list and to the section texts, or the rows looked for
  // would not have been requested.
  const std::string variant = request.variant ? "PP90_1" : "PP";
  const TCardRows rows = source.cardRows ? source.cardRows(SafetyCardKeyList(variant), request.language) : TCardRows{};
  std::array<std::vector<std::string>, 3> lists;
  // A preset category never looks at the lists, so they are read only without one. They come in
  // the language of the data, not in that of the card.
  if (request.presetCategory == 0 && source.cardRows)
    lists = SafetyCardFilterLists(source.cardRows({"filterkhs0", "filterkhs1", "filterkhs2"}, source.dataLanguage));
  const std::string tis = source.tis ? source.tis(request.language) : std::string();

  json::array cards;
  for (const TSafetyCardProduct& product : request.products) {
    const TClassInfo info = source.classInfo ? source.classInfo(product.id, request.language) : TClassInfo{};
    // The category is found for each product, so one run can give general and special cards side
    // by side.
    const int category = GetSafetyCardCategory(request.presetCategory, info.h, lists);
    json::object card;
    card["nazev_prod"] = product.name;
    card["aou"] = request.workplace;
    card["faid"] = request.firstAid;
    card["date"] = request.date;
    AddCompanyFields(card, company);
    // 0 stands for the general card and 1 for every special one, the same split as in
    // AddSectionTexts and SafetyCardSections.
    card["template"] = category == 1 ? 0 : 1;
    card["mixture"] = info.substance;
    card["p"] = ToArray(info.p);
    card["h"] = ToArray(info.h);
    card["ptext"] = ToArray(info.ptext);
    card["htext"] = ToArray(info.htext);
    card["ghstext"] = info.classNames;
    card["warning"] = info.signalWord;
    card["id_latky"] = info.substanceId;
    card["slozeni"] = source.composition ? source.composition(product.id, request.language) : std::string();
    card["skupenstvi"] = info.state;
    card["data"] = info.record;
    card["ghsimgcount"] = static_cast<std::int64_t>(info.pictograms.size());
    for (std::size_t i = 0; i < info.pictograms.size(); ++i) card["imgghs" + std::to_string(i)] = info.pictograms[i];
    card["tis"] = tis;
    card["cardtitle"] = SafetyCardTitle(category, rows);
    // State -1 gives the single best PPOB row for category 1, and PPOB1 and PPOB2 joined for the
    // special cards.
    card["ppgeneral"] = SafetyCardSectionText(category, info.pictograms, "PPOB", rows, -1);
    AddSectionTexts(card, category, info, request, variant, rows);
    // Must come after the title, the general text and AddSectionTexts, as a section not yet set
    // would count as blank.
    CheckSections(card, category, rows);
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace reporting
