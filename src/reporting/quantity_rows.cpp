// The quantity workbook's rows: product records read by a streaming JSON
// reader that keeps only the fields the sheets show, and the records split
// over threads for a large file.
#include "reporting/quantity_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include "foundation/text_conversion.h"
#include "foundation/units_texts.h"
#include "foundation/usable_cores.h"
#include "reporting/lookup_list_rows.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Threads start only for this many products each; the products are split into
// a few parts per thread, so a thread that gets less of its core takes fewer.
constexpr std::size_t kProductsPerThread = 2048;
constexpr int kMostThreads = 4;
constexpr std::size_t kPartsPerThread = 4;
constexpr std::size_t kLeastProductsPerPart = 512;

std::string FieldText(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  return v ? QuantityValueText(*v) : std::string();
}

QuantityCell CellOf(std::string text) {
  QuantityCell cell{std::move(text), std::nullopt};
  double number = 0;
  if (TryUTF8ToFloatAny(cell.text, number)) cell.number = number;
  return cell;
}

// The amounts as the parser reads back what the serializer wrote. Exact for
// whole numbers; otherwise the shortest digits are read the way the parser
// does (digits kept while the mantissa is within 2^53, then one multiply or
// divide by an exact power of ten). Other cases take the parser itself.
std::optional<double> ReadBackByParser(double amount) {
  boost::system::error_code ec;
  const json::value out = json::parse(json::serialize(json::value(amount)), ec);
  if (ec || !out.is_number()) return std::nullopt;
  return out.to_number<double>();
}

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::optional<double> ReadBackShortest(double amount) {
  char text[48];
  const auto written = std::to_chars(text, text + sizeof text, amount, std::chars_format::scientific);
  if (written.ec != std::errc()) return std::nullopt;
  const char* p = text;
  const char* const end = written.ptr;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (p == end || *p < '0' || *p > '9') return std::nullopt;
  std::uint64_t mantissa = static_cast<std::uint64_t>(*p++ - '0');
  int bias = 0;
  if (p != end && *p == '.') {
    for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
      if (mantissa > 9007199254740991ull) continue;  // the parser drops digits past 2^53
      --bias;
      mantissa = 10 * mantissa + static_cast<std::uint64_t>(*p - '0');
    }
  }
  if (p == end || *p != 'e') return std::nullopt;
  int exponent = 0;
  const auto read = std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, end, exponent);
  if (read.ec != std::errc() || read.ptr != end) return std::nullopt;
  const int power = bias + exponent;
  if (power < -22 || power > 22) return std::nullopt;
  double x = static_cast<double>(mantissa);
  if (negative) x = -x;
  return power < 0 ? x / kExactPowersOfTen[-power] : x * kExactPowersOfTen[power];
}

}  // namespace

// Named, not anonymous: the reader's state, declared in the header, holds
// these readers.
namespace quantity_parts {

// One product record, read without building its JSON tree: the four texts
// and the cells of the "aou" rows. A record where these are not plain
// (a field twice, or a list where a text belongs) is marked for the full
// reading instead, so both ways give the same rows.
class ProductScan {
 public:
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

  enum Field { ProdId, Name, Unit, Size, Aou, Other };
  static constexpr int kTexts = 4;
  static constexpr std::size_t kCellsKept = 4;  // workplace and the three amounts

  struct Entry {
    std::size_t first = 0;  // in cells
    std::size_t count = 0;
  };

  // Results of the last record.
  bool isObject = false;
  bool unusual = false;
  bool aouIsArray = false;
  std::string texts[kTexts];
  std::vector<Entry> entries;
  std::vector<std::string> cells;

  void reset() {
    isObject = unusual = aouIsArray = false;
    for (auto& t : texts) t.clear();
    for (auto& s : seen_) s = false;
    entries.clear();
    cellCount_ = 0;
    stack_.clear();
    field_ = Other;
    part_.clear();
  }
  std::string_view cell(const Entry& e, std::size_t i) const {
    return i < e.count && i < kCellsKept ? std::string_view(cells[e.first + i]) : std::string_view();
  }

  bool on_document_begin(boost::system::error_code&) { return true; }
  bool on_document_end(boost::system::error_code&) { return true; }
  bool on_object_begin(boost::system::error_code&) { return open(false); }
  bool on_object_end(std::size_t, boost::system::error_code&) { return close(); }
  bool on_array_begin(boost::system::error_code&) { return open(true); }
  bool on_array_end(std::size_t, boost::system::error_code&) { return close(); }
  bool on_key_part(json::string_view s, std::size_t, boost::system::error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, boost::system::error_code&) {
    if (stack_.size() == 1 && stack_.back() == Place::Record) {
      const std::string_view key = whole(s);
      field_ = key == "prod_id" ? ProdId : key == "nazev_prod" ? Name : key == "jn" ? Unit
               : key == "baleni" ? Size : key == "aou" ? Aou : Other;
    }
    part_.clear();
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, boost::system::error_code&) {
    if (wantsText()) part_.append(s.data(), s.size());
    return true;
  }
  bool on_string(json::string_view s, std::size_t, boost::system::error_code&) {
    if (wantsText()) scalar(whole(s));
    part_.clear();
    return true;
  }
  bool on_number_part(json::string_view, boost::system::error_code&) { return true; }
  bool on_int64(std::int64_t i, json::string_view, boost::system::error_code&) { return number(i); }
  bool on_uint64(std::uint64_t u, json::string_view, boost::system::error_code&) { return number(u); }
  bool on_double(double d, json::string_view, boost::system::error_code&) {
    if (wantsText()) scalar(json::serialize(json::value(d)));
    return true;
  }
  bool on_bool(bool b, boost::system::error_code&) {
    if (wantsText()) scalar(b ? "true" : "false");
    return true;
  }
  bool on_null(boost::system::error_code&) {
    if (wantsText()) scalar({});
    return true;
  }
  bool on_comment_part(json::string_view, boost::system::error_code&) { return true; }
  bool on_comment(json::string_view, boost::system::error_code&) { return true; }

 private:
  enum class Place : std::uint8_t { Record, AouList, AouRow, Other };

  std::string_view whole(json::string_view last) {
    if (part_.empty()) return {last.data(), last.size()};
    part_.append(last.data(), last.size());
    return part_;
  }
  // A value directly in the record under a field we keep, or a cell of an "aou" row.
  bool wantsText() const {
    if (stack_.empty()) return false;
    return (stack_.back() == Place::Record && stack_.size() == 1 && field_ != Other) ||
           stack_.back() == Place::AouRow;
  }
  template <class Number>
  bool number(Number n) {
    if (!wantsText()) return true;
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, n);
    scalar(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
    return true;
  }
  // Marks a field of the record as read; a second time needs the full reading.
  void see(Field f) {
    if (seen_[f]) unusual = true;
    seen_[f] = true;
  }
  void scalar(std::string_view text) {
    if (stack_.back() == Place::AouRow) {
      Entry& e = entries.back();
      if (e.count < kCellsKept) {
        if (cellCount_ == cells.size()) cells.emplace_back();
        cells[cellCount_++].assign(text);
      }
      ++e.count;
      return;
    }
    see(field_);
    if (field_ == Aou)
      aouIsArray = false;
    else
      texts[field_].assign(text);
  }
  bool open(bool isArray) {
    Place place = Place::Other;
    if (stack_.empty()) {
      isObject = !isArray;
      if (isObject) place = Place::Record;
    } else if (stack_.back() == Place::Record && stack_.size() == 1) {
      if (field_ == Aou) {
        see(Aou);
        aouIsArray = isArray;
        if (isArray) place = Place::AouList;
      } else if (field_ != Other) {
        unusual = true;  // a list or object where a text belongs
      }
    } else if (stack_.back() == Place::AouList) {
      if (isArray) {
        place = Place::AouRow;
        entries.push_back({cellCount_, 0});
      }
    } else if (stack_.back() == Place::AouRow) {
      unusual = true;  // a cell holding a list or object
    }
    stack_.push_back(place);
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  bool seen_[Other + 1] = {};
  std::size_t cellCount_ = 0;
  std::vector<Place> stack_;
  Field field_ = Other;
  std::string part_;
};

class PartReader {
 public:
  PartReader(const std::vector<QuantityWorkplace>& places,
              const std::unordered_map<std::string_view, std::size_t>& index)
      : places_(places), index_(index), buffer_(64 * 1024), memory_(buffer_.data(), buffer_.size()) {}

  QuantityPart read(const std::string_view* first, const std::string_view* last) {
    QuantityPart part;
    part.rows.resize(places_.size());
    part.products.reserve(static_cast<std::size_t>(last - first));
    for (const std::string_view* record = first; record != last; ++record) readRecord(*record, part);
    return part;
  }

 private:
  void readRecord(std::string_view data, QuantityPart& part) {
    ProductScan& scan = scanner_.handler();
    scanner_.reset();
    scan.reset();
    boost::system::error_code ec;
    const std::size_t used = scanner_.write_some(false, data.data(), data.size(), ec);
    if (ec || used != data.size() || !scan.isObject) return;
    if (scan.unusual) return readWhole(data, part);
    if (!scan.aouIsArray) return;
    QuantityProduct product{std::move(scan.texts[ProductScan::ProdId]), std::move(scan.texts[ProductScan::Name]),
                            CellOf(std::move(scan.texts[ProductScan::Unit])),
                            CellOf(std::move(scan.texts[ProductScan::Size]))};
    bool added = false;
    for (const auto& entry : scan.entries) {
      if (entry.count == 0) continue;
      added |= addRow(product, part, scan.cell(entry, 0), scan.cell(entry, 1), scan.cell(entry, 2),
                      scan.cell(entry, 3));
    }
    if (added) part.products.push_back(std::move(product));
  }

  // The same from the record's JSON tree.
  void readWhole(std::string_view data, QuantityPart& part) {
    tree_.reset();  // a failed record's values go before their memory
    memory_.release();
    tree_.reset(&memory_);
    boost::system::error_code ec;
    tree_.write(data, ec);
    if (ec) return;
    const json::value value = tree_.release();
    const auto& o = value.as_object();
    const auto* aou = o.if_contains("aou");
    if (!aou || !aou->is_array()) return;
    QuantityProduct product{FieldText(o, "prod_id"), FieldText(o, "nazev_prod"), CellOf(UnitName(FieldText(o, "jn"))),
                            CellOf(FieldText(o, "baleni"))};
    bool added = false;
    for (const auto& entry : aou->as_array()) {
      const auto* cells = entry.if_array();
      if (!cells || cells->empty()) continue;
      const auto cell = [&](std::size_t i) { return i < cells->size() ? QuantityValueText((*cells)[i]) : std::string(); };
      added |= addRow(product, part, cell(0), cell(1), cell(2), cell(3));
    }
    if (added) part.products.push_back(std::move(product));
    tree_.reset();
  }

  bool addRow(const QuantityProduct& product, QuantityPart& part, std::string_view place, std::string_view rsp,
              std::string_view skl, std::string_view prmn) {
    const auto at = index_.find(place);
    if (at == index_.end()) return false;
    const auto amounts = StockRowAmounts(rsp, skl, prmn, product.size.text, product.unit.text);
    QuantityRow row{part.products.size(), {}};
    for (std::size_t i = 0; i < amounts.size(); ++i) {
      const auto number = AmountAfterJson(amounts[i]);
      if (!number) return false;
      row.amounts[i] = *number;
    }
    part.rows[at->second].push_back(row);
    return true;
  }

  const std::vector<QuantityWorkplace>& places_;
  const std::unordered_map<std::string_view, std::size_t>& index_;
  json::basic_parser<ProductScan> scanner_{json::parse_options()};
  std::vector<unsigned char> buffer_;
  json::monotonic_resource memory_;
  json::parser tree_;
};

}  // namespace quantity_parts

std::string QuantityValueText(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  if (v.is_null()) return {};
  return json::serialize(v);
}

std::optional<double> AmountAfterJson(double amount) {
  if (amount == std::trunc(amount) && amount >= 0 && amount < 1e15 && !std::signbit(amount)) return amount;
  if (std::isfinite(amount) && amount != 0) {
    if (const auto shortest = ReadBackShortest(amount)) return shortest;
  }
  return ReadBackByParser(amount);
}

using quantity_parts::PartReader;

struct QuantityReader::State {
  // A run of products, read by whichever thread takes it first.
  struct Slot {
    std::vector<std::string_view> products;
    int state = 0;  // 0 free, 1 being read, 2 read
    QuantityPart part;
    std::exception_ptr failure;
  };

  std::vector<QuantityWorkplace> places;
  std::unordered_map<std::string_view, std::size_t> index;
  int threads = 1;
  bool threadsAsked = false;
  std::size_t products = 0;
  std::mutex lock;                 // guards the slots' states and the queue
  std::condition_variable changed;  // a part added, read, or the end
  std::deque<Slot> queue;          // only grows: its elements stay where they are
  bool stopping = false;
  std::optional<PartReader> own;  // the caller's
  std::vector<std::jthread> helpers;

  // The first free slot from `from`, taken; null when none is free.
  Slot* claim(std::size_t from) {
    for (std::size_t i = from; i < queue.size(); ++i)
      if (queue[i].state == 0) {
        queue[i].state = 1;
        return &queue[i];
      }
    return nullptr;
  }
  void read(Slot& slot, PartReader& reader) {
    try {
      slot.part = reader.read(slot.products.data(), slot.products.data() + slot.products.size());
    } catch (...) {
      slot.failure = std::current_exception();
    }
    {
      const std::lock_guard hold(lock);
      slot.state = 2;
    }
    changed.notify_all();
  }
  void readAhead() {
    PartReader reader(places, index);
    std::unique_lock hold(lock);
    while (!stopping) {
      if (Slot* slot = claim(0)) {
        hold.unlock();
        read(*slot, reader);
        hold.lock();
      } else {
        changed.wait(hold);
      }
    }
  }
};

QuantityReader::QuantityReader(const std::vector<TExportRecord>& workplaces, int threads)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  std::unordered_map<std::string, std::size_t> seenPlaces;
  for (const auto& rec : workplaces) {
    std::string id = std::to_string(rec.ID);
    if (seenPlaces.contains(id)) continue;
    boost::system::error_code ec;
    const json::value value = json::parse(rec.Data, ec);
    std::string name = !ec && value.is_object() ? FieldText(value.as_object(), "aou") : std::string();
    if (name.empty()) name = id;
    seenPlaces.emplace(id, s.places.size());
    s.places.push_back({std::move(id), std::move(name)});
  }
  for (std::size_t i = 0; i < s.places.size(); ++i) s.index.emplace(s.places[i].id, i);
  s.threadsAsked = threads > 0;
  s.threads = threads > 0 ? threads : std::min(UsableCores(), kMostThreads);
}

QuantityReader::~QuantityReader() {
  {
    const std::lock_guard hold(state_->lock);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->helpers.clear();  // each ends after the part at hand
}

void QuantityReader::add(const std::vector<std::string_view>& products) {
  State& s = *state_;
  if (products.empty()) return;
  s.products += products.size();
  // Helpers only for enough products to pay for starting them, unless the
  // caller asked for threads.
  const std::size_t threads = static_cast<std::size_t>(s.threads);
  const std::size_t wanted =
      s.threadsAsked ? threads - 1 : std::min(threads, s.products / kProductsPerThread + 1) - 1;
  const std::size_t count = products.size();
  const std::size_t parts =
      wanted == 0 ? 1
                  : std::clamp<std::size_t>(count / kLeastProductsPerPart, std::min(count, wanted + 1),
                                            kPartsPerThread * (wanted + 1));
  {
    const std::lock_guard hold(s.lock);
    for (std::size_t i = 0; i < parts; ++i)
      s.queue.emplace_back().products.assign(products.begin() + static_cast<std::ptrdiff_t>(count * i / parts),
                                             products.begin() + static_cast<std::ptrdiff_t>(count * (i + 1) / parts));
  }
  s.changed.notify_all();
  while (s.helpers.size() < wanted) {
    try {
      s.helpers.emplace_back([&s] { s.readAhead(); });
    } catch (const std::system_error&) {
      break;  // no thread to be had: the caller reads what is left
    }
  }
}

const std::vector<QuantityWorkplace>& QuantityReader::places() const { return state_->places; }

std::size_t QuantityReader::partCount() const {
  const std::lock_guard hold(state_->lock);
  return state_->queue.size();
}

const QuantityPart& QuantityReader::part(std::size_t i) {
  State& s = *state_;
  std::unique_lock hold(s.lock);
  State::Slot& wanted = s.queue.at(i);
  // While a helper reads it, this thread reads ahead too rather than wait.
  while (wanted.state != 2) {
    State::Slot* slot = wanted.state == 0 ? s.claim(i) : s.claim(i + 1);
    if (!slot) {
      s.changed.wait(hold);
      continue;
    }
    hold.unlock();
    if (!s.own) s.own.emplace(s.places, s.index);
    s.read(*slot, *s.own);
    hold.lock();
  }
  if (wanted.failure) std::rethrow_exception(wanted.failure);
  return wanted.part;
}

QuantityData QuantityReader::takeAll() {
  QuantityData data;
  const std::size_t count = partCount();
  for (std::size_t i = 0; i < count; ++i) part(i);
  {
    const std::lock_guard hold(state_->lock);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->helpers.clear();
  data.places = std::move(state_->places);
  for (auto& slot : state_->queue) data.parts.push_back(std::move(slot.part));
  return data;
}

QuantityData CollectQuantityRows(const std::vector<std::string_view>& products,
                                 const std::vector<TExportRecord>& workplaces, int threads) {
  QuantityReader reader(workplaces, threads);
  reader.add(products);
  return reader.takeAll();
}

}  // namespace reporting
