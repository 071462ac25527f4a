// Safety cards: the data of one workplace card per product (company, product,
// hazard statements, pictograms and the protective-equipment, first-aid and
// emergency sections from the card table) and the rules that pick those
// sections. The register is reached only through TSafetyCardSource, so the
// data can be built on any thread (windows, web API request threads) and from
// fixtures in tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/array.hpp>

namespace reporting {

// One row of the card table in a language.
struct TCardRow {
  std::string n, o, ghs, t, v;
};
using TCardRows = std::vector<TCardRow>;

// The card's company: the company row and its cached logo file.
struct TCompanyInfo {
  std::string name, street, city, psc, logo, o1, o2, telpoh, telh, telz, doc, doctel, ic, dic, opf, op, optel;
};

// The hazard data of one product in the card language.
struct TClassInfo {
  std::string record;                  // the product's whole record (JSON text)
  std::vector<std::string> h, htext;   // H codes and their texts, same order
  std::vector<std::string> p, ptext;   // P codes and their texts, same order
  std::string classes;                 // class identifiers as stored
  int state = -1;                      // physical state, -1 not given
  int substance = 0;
  std::string substanceId;             // id_latky
  std::vector<std::string> pictograms; // "GHS05" ...
  std::string classNames;              // grouped by pictogram, "<br>" between
  std::string signalWord;
};

// Protective equipment in toggle order: glove, respirator, mask, shoes,
// glasses, shield, apron, clothing.
inline constexpr std::array<char, 8> kEquipmentLetters = {'G', 'R', 'M', 'O', 'E', 'S', 'Z', 'C'};
using TEquipment = std::array<bool, 8>;

// What the card builder reads of the register. Every function may be left
// empty: it then gives nothing.
struct TSafetyCardSource {
  // The card rows of these keys in a language.
  std::function<TCardRows(const std::vector<std::string>& keys, const std::string& language)> cardRows;
  std::function<TCompanyInfo()> company;
  std::function<TClassInfo(std::int64_t productId, const std::string& language)> classInfo;
  // The composition text of the product in the card's language, numbers with
  // that language's decimal separator ("Ethanol (70.00 %), Water").
  std::function<std::string(std::int64_t productId, const std::string& language)> composition;
  // The text of the poison information centre for the language.
  std::function<std::string(const std::string& language)> tis;
  // False when the product's H statements disagree with its classes and the
  // user does not want to go on.
  std::function<bool(std::int64_t productId)> checkProduct;
  std::string dataLanguage = "CZ";  // of the category lists
};

struct TSafetyCardProduct {
  std::int64_t id = 0;
  std::string name;
};

struct TSafetyCardRequest {
  std::vector<TSafetyCardProduct> products;
  std::string workplace, firstAid;
  std::string date;  // the issue date already in the card language's short form
  std::string language = "CZ";
  int presetCategory = 0;  // 0: from the H statements
  TEquipment equipment{};
  bool variant = false;    // section texts "PP90_1" instead of "PP"
  bool check = false;      // ask checkProduct first
};

// Issue date as the card's language writes it (FormatDateLang): "2026-12-15" in
// English, "15.12.2026" in Czech and Slovak.
std::string SafetyCardDate(int year, int month, int day, const std::string& language);

std::string SafetyCardKey(const std::string& name, int state, int number, int category);
bool MatchesPictograms(const std::string& ghs, const std::vector<std::string>& pictograms);
bool AnyTextInList(const std::vector<std::string>& texts, const std::vector<std::string>& list);
// lists: the H codes of the rows filterkhs0, filterkhs1 and filterkhs2.
int GetSafetyCardCategory(int preset, const std::vector<std::string>& hCodes,
                          const std::array<std::vector<std::string>, 3>& lists);
std::array<std::vector<std::string>, 3> SafetyCardFilterLists(const TCardRows& rows);
std::string SafetyCardSectionText(int category, const std::vector<std::string>& pictograms, const std::string& name,
                                  const TCardRows& rows, int state);
// The equipment sentence: each lead row a sentence of its own, then the chosen
// items as one sentence; empty when nothing fits.
std::string BuildProtectiveEquipmentSentence(const std::vector<std::string>& pictograms, const TEquipment& equipment,
                                             const TCardRows& rows);
std::vector<std::string> ProtectiveEquipmentImages(const std::vector<std::string>& pictograms, int state,
                                                   const TEquipment& equipment, const TCardRows& rows);
std::string SafetyCardPPText(int category, const std::string& variant, int state, const TCardRows& rows);
std::string SafetyCardPoisonText(int category, const TCardRows& rows);
std::string SafetyCardTitle(int category, const TCardRows& rows);
// The fields of the sections a card of the category prints (category 1 the
// general card, "template" 0); none may be left blank.
const std::vector<const char*>& SafetyCardSections(int category);
// Every key a card may read, for one query of the card table.
std::vector<std::string> SafetyCardKeyList(const std::string& variant);

// One card object per product, or nothing when there are no products or the
// check was declined. Throws ETolvaException (Err_report) naming the
// product, category and section when a section the card prints has no text.
std::optional<boost::json::array> BuildSafetyCardData(const TSafetyCardRequest& request,
                                                      const TSafetyCardSource& source);

}  // namespace reporting
