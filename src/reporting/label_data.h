// Hazard-label data: one product's label in one language (a variant), the
// label rules and texts of the label table per language, the size geometry
// and the batch-number proposal. The label composer keeps up to three
// variants; label_template_data turns an active one into the data the label
// template prints.
//
// Threads: any thread that may read the store; a variant is used by one
// thread at a time and reads no process-wide state (settings and the data
// language are given to it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "platform/window_messages.h"
#include "records/adr_info.h"
#include "records/hghs_info.h"
#include "records/hp_sentence.h"
#include "records/item_info.h"
#include "store/app_setting.h"

class TAllData;
class TBasicData;

namespace reporting {

// Size classes; the ordinal is the number behind "ETKR" in the size rule key.
enum TEtkSize : int {
  etk3 = 0,        // up to 3 l or kg
  etk50 = 1,       // 4 to 50
  etk500 = 2,      // 51 to 500
  etk500plus = 3,  // above 500
  etkMulti = 4,    // up to three languages side by side
  etk125 = 5,      // small package: shortened statement lists
  etkAdr = 6,      // always with the transport block
  etk6Symbol = 7,  // room for more pictograms
};

struct TLabelFont {
  std::string name;
  int Size = 0;
};

// Geometry in millimetres.
struct TLabelSize {
  TLabelFont Headerfont, TextFont;
  std::string Typ;  // "ETKR" + ordinal
  TEtkSize etkSize = etk3;
  int width = 0, height = 0, imgsize = 0, isdiagonal = 0;
};

// One label rule; lists in p1..p4 are JSON array texts.
struct TLLRule {
  std::string typ, p1, p2, p3, p4, t;
};
using TLLRules = std::vector<TLLRule>;

// The label texts of one language: one member per label-table row, typ -> t.
struct TLDLabel {
  boost::json::object Data;
  std::string TIS;  // emergency-information text
  std::string Lang;
};
using TLDLabelData = std::vector<TLDLabel>;

struct TlabelCompany {
  std::int64_t ID = 0;
  int typ = 0;
  std::string Name, Street, City, PSC, Stat, IC, DIC, Tel, web, email;
  bool Logo = false;
};

// Whether LoadLabelRules adds to the rules or replaces them.
enum class TRulesLoad { Replace, Append };
// ---- rules and texts (language: a code; empty means the current data language)
// Rules of one key in a language; sort -1 table order, 1..3 by p1..p3.
void LoadLabelRules(TAllData& registry, TLLRules& rules, const std::string& key, const std::string& language,
                    TRulesLoad load, int sort);
// The first rule whose typ + p3 equals key; an empty rule when none does.
TLLRule FindLabelRule(const TLLRules& rules, const std::string& key);
// Ascending by the leading integer of p1, p2 or p3 ("201A" as 201; none counts as 0); stable.
void SortLabelRules(TLLRules& rules, int field);
// Adds the texts of a language unless present; true when one was added.
bool LoadLabelLanguage(TAllData& registry, TLDLabelData& texts, const std::string& language);
int IndexOfLabelLanguage(const TLDLabelData& texts, const std::string& language);
// The supplemental statements that name substances (EUH208 "Contains <name
// of sensitising substance>. …") get the names (", "-joined) in their marker.
// Without names a printed one stops the label (PrintedNamingText names the
// product and the statement); one not printed keeps its marker.
void FillNamingStatements(THPSentences& statements, std::string_view product, std::string_view names);
// The text of a key in a label-text entry; empty when absent or not a text.
std::string LabelText(const TLDLabel& texts, const std::string& key);
// Fills size from the rule "ETKR" + index of the current data language. Without
// that rule the size keeps its geometry and only Typ and etkSize change.
void ApplyLabelSize(TAllData& registry, TLabelSize& size, int index);
void LoadLabelCompany(TAllData& registry, TlabelCompany& company, std::int64_t id);

// ---- batch numbers
// The last three characters read as a number and counted up ("A-007" -> "A-008",
// "B999" -> "B000"); unchanged when they are no plain run of digits.
std::string NextBatchNumber(const std::string& text);

// The question of a proposal: current and proposed number; the answer.
struct TBatchAnswer {
  bool accept = false;      // take the proposed number
  bool saveToProduct = false;  // also store it in the product record
};
using TBatchQuestion = std::function<TBatchAnswer(const std::string& current, const std::string& proposed)>;
// Stores the number in the product's record; throws ETolvaException when refused.
using TBatchStore = std::function<void(std::int64_t productId, const std::string& batch)>;

// The batch number after a proposal: current when nothing is proposed or the
// user declines; the proposed number when accepted (and then stored when asked).
std::string ProposeNextBatchNumber(const std::string& current, std::int64_t productId, const TBatchQuestion& ask,
                                   const TBatchStore& store);

// Stores a batch number in the product's record through the record saver (the
// data service): needs the edit right of the logged-in user, else throws
// Err_user_rights before anything is sent; a refused or failed save throws the
// saver's error. A product that is not found changes nothing. Main thread or
// a thread that may wait for a save.
void SaveProductBatch(TAllData& registry, TBasicData* table, std::int64_t productId, const std::string& batch,
                      const TWindowHandle& progressWindow);

// ---- the variant
class TLabelData {
 public:
  // language empty: the current data language. Loads the product at once.
  TLabelData(TAllData& registry, const TLabelSetup& setup, const std::string& language, std::int64_t productId,
             TBasicData* table);
  // A further variant: the source's product, statements and texts; components,
  // composition, batch and UFI are not copied.
  TLabelData(const TLabelData& source, bool active);
  TLabelData& operator=(const TLabelData&) = delete;

  void LoadProduct(std::int64_t id);
  // Switches to a language; false (nothing changed) when it has no label texts.
  bool LoadLanguageTexts(const std::string& language);
  void SetProducerID(std::int64_t id);
  void SetDistributorID(std::int64_t id);
  // A package text such as "2,5 l"; an amount that does not read keeps the old value.
  void SetVolume(const std::string& text);
  std::string ComponentText(const TItemInfoRecord& item) const;
  bool ComponentOnLabel(const TItemInfoRecord& item) const;
  // The current data language of the store.
  std::string DataLanguage() const;
  TAllData& Registry() const { return *registry_; }
  // The label texts of the variant's language; null when none are loaded.
  const TLDLabel* Texts() const;

  boost::json::object ProductData;
  TLabelSize LabelSize;
  bool Active = false;
  bool IsSubstance = false;
  bool IntendedUseZero = false;
  bool IsGas = false;
  TLabelSetup Setup;
  TBasicData* Table = nullptr;
  TLDLabelData LabelTexts;
  TlabelCompany Distributor, Producer;
  std::int64_t ID = 0;
  TADRInfo Transport;
  TItemInfoRecords Components;
  std::string Language;
  THGHSInfo HazardRecords;
  std::vector<std::string> GHS;
  std::string ProdId, Name, VolumeLabel, Volume, Note;
  int VolumeAmount = 0;
  std::string Slozeni, Sarze, UFI;
  THPSentences H, P, D;

 private:
  std::string ProductField(std::string_view name) const;
  TAllData* registry_;
};

// ---- saved label templates (rows of ldLabelSave: "n", "t", "prod_id", "d", "output")
// The published properties of a variant as one JSON object text.
std::string LabelVariantToJson(const TLabelData& variant);
// Sets the properties present in the text; Active tells whether it read.
bool LabelVariantFromJson(TLabelData& variant, std::string_view text);
// {"n": "", "t": table, "prod_id", "d": [the active variants]}.
std::string BuildLabelTemplateJson(const std::vector<TLabelData*>& variants);
// Restores up to three variants: without an element a variant becomes
// inactive; an element of another language loads that language's texts first.
void ApplyLabelTemplate(const std::vector<TLabelData*>& variants, std::string_view text);
// The saved template of that ID applied; its text (empty when none).
std::string LoadLabelTemplate(const std::vector<TLabelData*>& variants, std::int64_t id);

}  // namespace reporting
