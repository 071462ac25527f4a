// Window placement records in the local settings rows.
#include "core/window_placement.h"

#include <QByteArray>
#include <boost/json.hpp>
#include <cstring>

#include "store/all_data.h"

namespace {

// Turns a window placement into a marked Base64 text and back, and keeps it in a form's local
// settings row. Saving encodes the record and hands it to the registry; restoring parses the row
// as JSON, decodes the field and compares monitor counts. Encoder and decoder share the same byte
// offsets, so they must change together.
constexpr std::string_view kMarker = "\xEF\xBF\xB0";  // U+FFF0
constexpr std::size_t kRecordSize = 24;
constexpr const char* kPositionField = "position";

// Shifting an unsigned copy puts the low byte first on any machine and keeps negative coordinates:
// -2 is stored as FE FF FF FF.
void PutInt(unsigned char* at, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(u >> (8 * i));
}

std::int32_t GetInt(const unsigned char* at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

std::string RowName(const std::string& formName) { return "screen" + formName; }

}  // namespace

std::string EncodePlacement(const TScreen& placement) {
  // Zeroed so that the padding bytes 21 to 23 are fixed and equal placements give equal texts.
  unsigned char record[kRecordSize] = {};
  PutInt(record + 0, placement.MonitorCount);
  PutInt(record + 4, placement.Left);
  PutInt(record + 8, placement.Top);
  PutInt(record + 12, placement.Right);
  PutInt(record + 16, placement.Bottom);
  record[20] = static_cast<unsigned char>(placement.WindowState);
  const QByteArray base64 =
      QByteArray(reinterpret_cast<const char*>(record), static_cast<int>(kRecordSize)).toBase64();
  return std::string(kMarker) + base64.toStdString();
}

std::optional<TScreen> DecodePlacement(std::string_view text) {
  if (text.substr(0, kMarker.size()) != kMarker) return std::nullopt;
  const QByteArray encoded(text.data() + kMarker.size(), static_cast<int>(text.size() - kMarker.size()));
  auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  // The exact size is checked before any offset is read; 24 bytes make 32 Base64 characters.
  if (!decoded || decoded.decoded.size() != static_cast<int>(kRecordSize)) return std::nullopt;
  const auto* record = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
  // Checked before the cast below, so a byte above 2 never becomes a window state.
  if (record[20] > static_cast<unsigned char>(TWindowState::Maximized)) return std::nullopt;
  TScreen placement;
  placement.MonitorCount = GetInt(record + 0);
  placement.Left = GetInt(record + 4);
  placement.Top = GetInt(record + 8);
  placement.Right = GetInt(record + 12);
  placement.Bottom = GetInt(record + 16);
  placement.WindowState = static_cast<TWindowState>(record[20]);
  return placement;
}

bool SaveWindowPlacement(TAllData& registry, TScreen placement, const std::string& formName) {
  // Changes the by-value copy; the caller's placement stays minimised.
  if (placement.WindowState == TWindowState::Minimized) placement.WindowState = TWindowState::Normal;
  return registry.StoreLocalValues(RowName(formName), {kPositionField},
                                   {boost::json::value(EncodePlacement(placement))}, -1);
}

bool RestoreWindowPlacement(TAllData& registry, TScreen& placement, const std::string& formName,
                            int monitorCount) {
  if (auto data = registry.LocalRowData(RowName(formName))) {
    boost::json::error_code ec;
    const boost::json::value doc = boost::json::parse(*data, ec);
    if (!ec && doc.is_object()) {
      if (const auto* position = doc.get_object().if_contains(kPositionField); position && position->is_string())
        if (auto stored = DecodePlacement(position->get_string())) placement = *stored;
    }
  }
  // Also reached when nothing was loaded: the caller's own MonitorCount then decides. On false,
  // placement may already hold the stored values.
  return placement.MonitorCount == monitorCount;
}
