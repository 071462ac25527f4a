// The label template's record of one variant.
#include "reporting/label_template_data.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <boost/json.hpp>

#include "foundation/html_text.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/adr_info.h"
#include "reporting/record_texts.h"
#include "store/all_data.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Turns one label variant into the JSON record that the label template is filled from.
// BuildLabelData drives the work: it stops at once when the variant has no label texts, then sets
// the keys block by block, asking the other functions for captions, statement lists, the sheet
// name and the packaging notes. These look wording up by key in the variant's label texts, and
// take code lists and limits from the first label rule found under a key. The variant is read and
// not changed: statement lists are copied before their marks or texts are altered.
std::string Text(const TLabelData& variant, const std::string& key) {
  const TLDLabel* texts = variant.Texts();
  return texts ? LabelText(*texts, key) : std::string();
}

// Member names are compared without regard to case, so "Class" answers a request for "class". The
// first match in the object's order wins, and a missing member gives an empty text, which callers
// cannot tell from an empty value.
std::string FieldOf(const json::object& o, std::string_view name) {
  for (const auto& m : o) {
    const std::string_view key = m.key();
    if (key.size() != name.size()) continue;
    bool same = true;
    // tolower is undefined for negative values, so each byte goes through unsigned char first;
    // bytes of UTF-8 letters would be negative where char is signed.
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (!same) continue;
    return RecordValueText(m.value());
  }
  return {};
}

bool HasText(const TTextArray& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// When no rule is found a default one is returned, so callers read its fields without checking
// first.
TLLRule FirstRule(const TLabelData& variant, const std::string& key) {
  TLLRules rules;
  LoadLabelRules(variant.Registry(), rules, key, {}, TRulesLoad::Replace, -1);
  return rules.empty() ? TLLRule{} : rules.front();
}

json::object FontObject(const TLabelFont& font) { return {{"name", font.name}, {"Size", font.Size}}; }

json::object CompanyObject(const TlabelCompany& c) {
  return {{"ID", c.ID},         {"typ", c.typ},     {"Name", c.Name}, {"Street", c.Street},
          {"City", c.City},     {"PSC", c.PSC},     {"Stat", c.Stat}, {"IC", c.IC},
          {"DIC", c.DIC},       {"Tel", c.Tel},     {"web", c.web},   {"email", c.email},
          {"Logo", c.Logo}};
}

json::array TextsArray(const std::vector<std::string>& texts) {
  json::array a;
  for (const std::string& t : texts) a.emplace_back(t);
  return a;
}

// The printed statements as texts: with their codes in front when asked.
std::vector<std::string> PrintedTexts(const THPSentences& list, bool withCodes) {
  std::vector<std::string> texts;
  for (const THPSentence& s : list)
    if (s.v) texts.push_back(withCodes ? s.n + " " + s.t : s.t);
  return texts;
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not replaced again and the loop ends. The pattern must not be empty: an empty one is found at
// each position and the loop would never finish.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string CompanyRoleText(const TLabelData& variant, int companyType) {
  return Text(variant, "ETK_V" + std::to_string(companyType));
}

std::string CompanyTypeCaption(const TLabelData& variant, int companyType) {
  const std::string text = Text(variant, "ETK_D" + std::to_string(companyType));
  return text == "null" ? std::string() : text;
}

THPSentences StatementsForSize(const TLabelData& variant, int sizeIndex, const THPSentences& statements,
                               bool intendedUseZero, bool hazardList) {
  // The cuts are made on a copy, and they clear the print mark instead of removing the entry, so
  // order and length stay those of the given list. Sizes other than etk125 get the copy unchanged.
  THPSentences result;
  CopyHPSentences(result, statements);
  if (sizeIndex != etk125) return result;
  const TLLRule rule = FirstRule(variant, "ETK5R");
  // Each parameter of the rule is a JSON array of statement codes to leave out: p1 for hazard
  // statements with intendedUseZero, p2 for hazard statements without it, p3 for the other list,
  // where intendedUseZero plays no part.
  const TTextArray left = JSONArrayToTexts(hazardList ? (intendedUseZero ? rule.p1 : rule.p2) : rule.p3);
  // A code has to equal a list entry in full, while "EUH" may stand anywhere in it and needs no
  // entry. With the list ["H315"], H315 and EUH066 lose their marks and H318 keeps its own.
  for (THPSentence& s : result)
    if ((s.v && HasText(left, s.n)) || s.n.find("EUH") != std::string::npos) s.v = false;
  return result;
}

// The result must be the name of a sheet in the template. The checks run in order of precedence:
// the preparation preview beats everything, then more than six pictograms beat the size, and only
// then does the size index choose the part.
std::string LabelSheetName(const TLabelData& variant, int sizeIndex, int pictogramCount, bool printPreparation) {
  if (printPreparation) return "PREVIEW";
  // The sheets of four to six pictograms hold them three to a row, each as
  // large as its stock asks; only more than six go to the sheet of eight.
  int group = pictogramCount < 4 ? 3 : 5;
  if (pictogramCount > 6) return "ETK7_GHS5_P2";
  const int companies = (variant.Producer.ID > 0 ? 1 : 0) + (variant.Distributor.ID > 0 ? 1 : 0);
  int part = 0;
  // The part is fixed for the sizes named here and follows the number of companies for the rest,
  // where no company counts as one. Two pictograms with a producer and a distributor give
  // "ETK<size>_GHS3_P2" in the default case; etk125 and etk6Symbol use group 5 even for a single
  // pictogram.
  switch (sizeIndex) {
    case etk3: part = 1; break;
    case etkMulti:
    case etkAdr: part = 2; break;
    case etk125:
    case etk6Symbol:
      part = 2;
      group = 5;
      break;
    default: part = companies == 0 ? 1 : companies; break;
  }
  return "ETK" + std::to_string(sizeIndex) + "_GHS" + std::to_string(group) + "_P" + std::to_string(part);
}

// The hazard classes are asked first, and the composition is looked at only when they did not call
// for the child text. The result is the tactile text, then the child text, then the extra texts of
// the classes, with empty parts left out.
std::string LabelPackagingNotes(const TLabelData& variant) {
  if (variant.IntendedUseZero) return {};
  const TLLRule decl = FirstRule(variant, "ETKHMDECL");
  const TTextArray tactile = JSONArrayToTexts(decl.p1);
  const TTextArray child = JSONArrayToTexts(decl.p2);
  // A flat list of pairs: a hazard class, then the key of the label text it adds, then the next
  // class.
  const TTextArray pairs = JSONArrayToTexts(decl.p3);
  // The field is put into one pair of brackets so that it can be parsed as a JSON array like the
  // rule lists.
  const TTextArray classes = JSONArrayToTexts("[" + StripBrackets(FieldOf(variant.ProductData, "class")) + "]");
  bool tactileFlag = false, childFlag = false;
  std::string extra;
  for (const std::string& c : classes) {
    if (HasText(tactile, c)) tactileFlag = true;
    if (HasText(child, c)) childFlag = true;
    // The flag stays set once a class has raised it, so the order of the classes counts: those
    // after the first child class look for an extra text too, those before it do not.
    if (!childFlag) continue;
    // Steps over whole pairs; the bound i + 1 drops a last element without a partner. For
    // ["A","K1","B","K2"] and class B the match is at i = 2 and the text of K2 is added. The first
    // pair of a class decides, even when its text is empty.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] != c) continue;
      const std::string t = Text(variant, pairs[i + 1]);
      if (!t.empty()) extra += (extra.empty() ? "" : " ") + t;
      break;
    }
  }
  if (!childFlag) {
    // Another flat list of pairs: an index number, then the concentration from which a component
    // with that number calls for the child text.
    const TTextArray limits = JSONArrayToTexts(FirstRule(variant, "ETKHMDEKON").p1);
    for (const TItemInfoRecord& item : variant.Components) {
      // An index number of one or two characters is treated as none.
      if (item.IndexNo.size() <= 2) continue;
      bool hit = false;
      for (std::size_t i = 0; i + 1 < limits.size() && !hit; i += 2) {
        if (limits[i] != item.IndexNo) continue;
        double limit = 0;
        // The limit itself already counts: with a limit of 3, an upper value of 3 is a hit and 2.9
        // is not. A limit that cannot be read is no hit, and the search goes on to later pairs of
        // the same number.
        hit = TryUTF8ToFloatAny(limits[i + 1], limit) && item.Upper >= limit;
      }
      if (hit) {
        childFlag = true;
        break;
      }
    }
  }
  std::string result = tactileFlag ? Text(variant, "ETK_HM") : std::string();
  if (childFlag) {
    // The extra text is empty when the composition raised the flag, since it is gathered from the
    // classes alone.
    for (const std::string& part : {Text(variant, "ETK_Deti"), extra}) {
      if (part.empty()) continue;
      result += (result.empty() ? "" : " ") + part;
    }
  }
  return result;
}

std::string MainSubstanceText(const TLabelData& variant) {
  if (!variant.IsSubstance || variant.Components.empty()) return {};
  // The main substance is the component with the highest upper concentration; the strict
  // comparison keeps the first one when several are equal.
  const TItemInfoRecord* main = &variant.Components.front();
  for (const TItemInfoRecord& item : variant.Components)
    if (item.Upper > main->Upper) main = &item;
  const std::string id = ItemIdentifierText(*main);
  const std::string concentration = StrToUTF8(FloatText(variant.Registry(), 2, main->Upper)) + "%";
  // Settings 0 and 1 print the concentration, the others leave it out; 1 and the default put the
  // identifier in brackets. For the identifier X at 50% the results are " X 50%", " (X) 50%", " X
  // " and " (X) ".
  switch (variant.Setup.slformat) {
    case 0: return " " + id + " " + concentration;
    case 1: return " (" + id + ") " + concentration;
    case 2: return " " + id + " ";
    default: return " (" + id + ") ";
  }
}

// The caption goes with a UFI that is more than blanks; without one no rule is loaded. Substances
// and other products have separate rules, and the caption is the rule's text, not a label text.
std::string UFICaptionText(const TLabelData& variant) {
  if (TrimUTF8(variant.UFI).empty()) return {};
  return FirstRule(variant, variant.IsSubstance ? "REGNO" : "REGUFI").t;
}

std::string VolumeRangeText(const TLabelData& variant, int sizeIndex) {
  return Text(variant, "ETKRT" + std::to_string(sizeIndex));
}

std::string LabelSizeText(const TLabelData& variant) {
  const TLabelSize& s = variant.LabelSize;
  return Text(variant, s.Typ) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " mm.";
}

std::string PictogramSizeText(const TLabelData& variant) {
  // With imgsize 23 and isdiagonal 32 this gives "23x23 mm. <text> 32 mm)". The closing bracket
  // has no partner here, so the text of ETK_ROZM2 must bring the opening one.
  const TLabelSize& s = variant.LabelSize;
  // Joined, not formatted: a "%" in the label text stays a character.
  return std::to_string(s.imgsize) + "x" + std::to_string(s.imgsize) + " mm. " + Text(variant, "ETK_ROZM2") + " " +
         std::to_string(s.isdiagonal) + " mm)";
}

namespace {

// The producer and the distributor with their captions and logos.
void AddCompanies(json::object& r, const TLabelData& variant, const TLabelBuildContext& context) {
  // Starts as "no company" and is cleared below by either party, so a distributor alone is enough
  // to make it 0.
  r["noproducer"] = 1;
  // A logo needs a company ID, the company's logo mark and a callback; without one of them the
  // text is empty and the callback is not called.
  auto logo = [&](const TlabelCompany& c) {
    return c.ID > 0 && c.Logo && context.documentLogo ? context.documentLogo(c.ID) : std::string();
  };
  r["producer_logo"] = logo(variant.Producer);
  r["hasproducer"] = variant.Producer.ID > 0 ? 1 : 0;
  if (variant.Producer.ID > 0) r["noproducer"] = 0;
  r["producer"] = CompanyObject(variant.Producer);
  r["producerlabel"] = CompanyTypeCaption(variant, variant.Producer.typ);
  // The same company as both parties prints once, as the first.
  const bool sameCompany = variant.Distributor.ID > 0 && variant.Distributor.ID == variant.Producer.ID;
  r["distributor_logo"] = sameCompany ? std::string() : logo(variant.Distributor);
  r["hasdistributor"] = variant.Distributor.ID > 0 && !sameCompany ? 1 : 0;
  if (variant.Distributor.ID > 0) r["noproducer"] = 0;
  // The distributor's data and caption are filled even when it is the producer again;
  // hasdistributor is what tells the two cases apart.
  r["distributor"] = CompanyObject(variant.Distributor);
  r["distributorlabel"] = CompanyTypeCaption(variant, variant.Distributor.typ);
}

// The supplemental statements as printed: the company's role in place of
// "...", no HTML tags.
json::array SupplementalTexts(const TLabelData& variant) {
  THPSentences d;
  CopyHPSentences(d, variant.D);
  // A naming statement whose names the composition did not give is not printed blank.
  FillNamingStatements(d, variant.Name, {});
  if (variant.Producer.ID > 0) {
    // The point is added because the replacement takes the sentence's last dots away: with the
    // role "producer", "Contact the ..." becomes "Contact the producer."
    const std::string role = CompanyRoleText(variant, variant.Producer.typ) + ".";
    for (THPSentence& s : d)
      if (s.v) s.t = ReplaceAll(s.t, "...", role);
  }
  std::vector<std::string> dTexts;
  // Tags are stripped last, so those that came in with a name or a role go as well.
  for (const std::string& t : PrintedTexts(d, false)) dTexts.push_back(StripHTMLTagsUTF8(t));
  return TextsArray(dTexts);
}

// The transport block: the environmental mark, the ADR labels and the UN number.
void AddTransport(json::object& r, const TLabelData& variant, int sizeIndex, bool printPreparation) {
  // The preparation preview counts as a package of 1000 kg, whatever unit and amount the product
  // data hold.
  const std::string unit = printPreparation ? std::string("kg") : FieldOf(variant.ProductData, "jn");
  const double amount = printPreparation ? 1000.0 : UTF8ToFloatAny(FieldOf(variant.ProductData, "baleni"));
  const bool fish = ADRNeedsFishMark(variant.Registry(), variant.Transport, unit,
                                     FieldOf(variant.ProductData, "h"), amount);
  r["fish"] = fish ? 1 : 0;
  r["adrobsk"] = StrToUTF8(variant.Transport.ObSkupina);
  // The image list follows the same decision as the fish key, so the two cannot disagree.
  const std::vector<std::string> adrImages = ADRLabelList(variant.Transport, fish ? TFishMark::With : TFishMark::Without);
  r["adrimage"] = TextsArray(adrImages);
  r["adrclass"] = StrToUTF8(variant.Transport.ADRClass);
  // One of three reasons is enough: the variant's setting, the ADR size or the preview. Without
  // them only the UN number is blanked; class and images stay in the record, so hasadr has to be
  // asked before they are used.
  const bool adr = variant.Setup.adr == 1 || sizeIndex == etkAdr || printPreparation;
  r["hasadr"] = adr ? 1 : 0;
  r["adrun"] = adr ? StrToUTF8(variant.Transport.UN) : std::string();
  r["adrimgcount"] = static_cast<std::int64_t>(adrImages.size());
}

}  // namespace

// There are two ways to get no record: missing label texts, and an error raised while the
// supplemental statements are prepared. Both have been logged and, given a callback, shown, so the
// caller need not report them again.
std::optional<json::object> BuildLabelData(const TLabelData& variant, int sizeIndex, bool printPreparation,
                                           const TLabelBuildContext& context) {
  const TLDLabel* texts = variant.Texts();
  if (!texts) {
    ETolvaException error(TError::Err_report, {"BuildLabelData", variant.Language});
    error.LogError();
    if (context.showError) context.showError(error);
    return std::nullopt;
  }
  json::object r;
  r["sarze"] = context.programSarze == 1 ? variant.Sarze : std::string();
  AddCompanies(r, variant, context);
  r["lang"] = variant.Language;
  r["h_format"] = FontObject(variant.LabelSize.Headerfont);
  r["t_format"] = FontObject(variant.LabelSize.TextFont);
  r["o_format"] = json::object{{"name", variant.LabelSize.TextFont.name}, {"Size", -1}};
  r["name"] = variant.Name;
  r["nameaddon"] = "";
  r["addonlatka"] = MainSubstanceText(variant);
  r["ufilabel"] = UFICaptionText(variant);
  r["ufi"] = variant.UFI;
  r["hasvolume"] = variant.Setup.vol;
  // The preview fills the volume texts whatever the setting says, while hasvolume passes on the
  // bare setting.
  const bool volume = variant.Setup.vol == 1 || printPreparation;
  r["volume"] = volume ? variant.Volume : std::string();
  r["volumelabel"] = volume ? variant.VolumeLabel : std::string();
  r["slozeni"] = variant.Slozeni;
  r["rawdata"] = variant.ProductData;
  r["note"] = ReplaceAll(variant.Note, "\r\n", "<br>");
  const bool prefix = sizeIndex != etk125 && variant.Setup.hpprefix != 0;
  r["h_list"] = TextsArray(PrintedTexts(StatementsForSize(variant, sizeIndex, variant.H, variant.IntendedUseZero, true), prefix));
  r["p_list"] = TextsArray(PrintedTexts(StatementsForSize(variant, sizeIndex, variant.P, variant.IntendedUseZero, false), prefix));
  try {
    r["d_list"] = SupplementalTexts(variant);
  } catch (ETolvaException& refused) {
    refused.LogError();
    if (context.showError) context.showError(refused);
    return std::nullopt;
  }
  std::vector<std::string> images;
  // Size etk3 takes its own pictures, named with an "L" behind the code: GHS02 becomes GHS02L. The
  // preview keeps the plain names.
  for (const std::string& code : variant.GHS) images.push_back(sizeIndex == etk3 && !printPreparation ? code + "L" : code);
  r["ghsimage"] = TextsArray(images);
  r["ghsimgcount"] = static_cast<std::int64_t>(variant.GHS.size());
  const int dng = HGHSMaxDng(variant.HazardRecords);
  // Level 1 and level 2 each have their own signal word; other levels print none.
  r["signalword"] = dng == 1 ? Text(variant, "ETKHV") : dng == 2 ? Text(variant, "ETKHN") : std::string();
  r["pagename"] = LabelSheetName(variant, sizeIndex, static_cast<int>(variant.GHS.size()), printPreparation);
  r["pu"] = variant.IntendedUseZero ? Text(variant, "ETK_PU") : std::string();
  std::vector<std::string> files;
  for (const std::string& code : variant.GHS) {
    std::string lower = code;
    // These names come from the plain codes, without the "L" of etk3: GHS02 gives "ghs02.png".
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    files.push_back(lower + ".png");
  }
  r["s_list"] = TextsArray(files);
  AddTransport(r, variant, sizeIndex, printPreparation);
  r["volumetxt"] = VolumeRangeText(variant, sizeIndex);
  r["sizetxt"] = LabelSizeText(variant);
  // The nominal box the printed label keeps to, in millimetres.
  r["labelwidth"] = variant.LabelSize.width;
  r["labelheight"] = variant.LabelSize.height;
  r["imgsizetxt"] = PictogramSizeText(variant);
  r["additional"] = LabelPackagingNotes(variant);
  r["ldata"] = texts->Data;
  r["tis"] = texts->TIS;
  return r;
}

}  // namespace reporting
