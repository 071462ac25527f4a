// Transport data of a product: its ADR row (UN number, class, packing group,
// limited quantities, labels, tunnel code), the environmental mark that the
// product's H codes and amount call for, and the transport category and limit
// amount of the below-limit rule; the summary text, label pictures and JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "store/load_data.h"

class TAllData;

struct TADRInfo {
  std::string id;
  QString UN, DngCode, ADRName, Tunel, ADRClass, KlasKod, ObSkupina, lq1, lq2, lq2val, cbz;
  bool isFish = false;
  QString ic_n, ic_nebezpeci, PLimitKat, PLimitAmmount;
};

// Fetches the transport objects of an identifier in a language from the data
// service ("[]" when it has none; nothing when the service could not be asked).
// Installed by the program while it runs; empty uninstalls.
using TADRDataFetcher =
    std::function<std::optional<std::string>(TAllData& registry, std::int64_t adrID, const std::string& lang)>;
void SetADRDataFetcher(TADRDataFetcher fetcher);

// Where LoadADRInfo reads the transport data (another language always asks the service).
enum class TADRSource { Local, Service };
// Fills info for transport row adrID of a product in unit with the H codes (JSON array) and amount.
// Data of another language come from the service: raises Err_no_connection
// when it cannot be asked, so that this never passes for "no transport data".
void LoadADRInfo(TAllData& registry, TADRInfo& info, std::string_view adrID, std::string_view unit, TADRSource source,
                 const std::string& lang, std::string_view hCodes, double amount);
// Reads "adr", "baleni", "jn" and "h" of a product row.
void LoadADRInfoOfRow(TAllData& registry, TADRInfo& info, LoadData table, const std::string& lang, std::int64_t id);
// One transport object of the data service; repeated "podlimit" members are all read.
void ADRInfoFromJSON(TADRInfo& info, std::string_view json);
bool ADRNeedsFishMark(TAllData& registry, const TADRInfo& info, std::string_view unit, std::string_view hCodes,
                      double amount);
// Whether ADRLabelList adds the environmental mark.
enum class TFishMark { Without, With };
// Picture names "ADR_3", "ADR_61" ... and "ADR_ZP" for the environmental mark.
std::vector<std::string> ADRLabelList(const TADRInfo& info, TFishMark fish);
// "UN 1203, 3,LQ1 5 L, LQ2 "; empty without a UN number.
QString ADRShortText(const TADRInfo& info);
std::string ADRInfoToJSON(const TADRInfo& info);
