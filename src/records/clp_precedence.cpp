// Label precedence over pictograms, hazard and precautionary statements.
#include "records/clp_precedence.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <utility>

namespace {

using TCodes = std::vector<std::string>;

// Matches whole codes only, so "P330" is not found through "P301+P330".
bool PrecedenceIn(const TCodes& codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Keeps the order of first appearance, which the later steps read as the order of severity, and
// ignores empty codes and repeats.
void PrecedenceAdd(TCodes& codes, const std::string& code) {
  if (!code.empty() && !PrecedenceIn(codes, code)) codes.push_back(code);
}

// Evident duplicates: a kept statement takes these away.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& PrecedenceTakes() {
  // The rules are looked up one step deep and not followed as a chain, so H410 has to name H412
  // and H413 itself: with H410 and H413 given and no H411, only that entry removes H413.
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> takes = {
      {"H314", {"H315", "H318", "H319"}},
      {"H318", {"H319"}},
      {"H410", {"H400", "H411", "H412", "H413"}},
      {"H411", {"H412", "H413"}},
      {"H412", {"H413"}},
  };
  return takes;
}

// Tests each code against everything given rather than against what has been kept so far, so the
// result does not depend on the order of the rows. With H319, H318 and H314 given, H318 still
// counts as a taker of H319 although H314 removes it too; only H314 stays.
TCodes PrecedenceKeptHazards(const std::vector<TLabelHazard>& rows) {
  TCodes given;
  for (const auto& row : rows) PrecedenceAdd(given, row.code);
  TCodes kept;
  for (const auto& code : given) {
    const bool taken = std::any_of(PrecedenceTakes().begin(), PrecedenceTakes().end(), [&](const auto& rule) {
      return PrecedenceIn(given, rule.first) &&
             std::find(rule.second.begin(), rule.second.end(), code) != rule.second.end();
    });
    if (!taken) kept.push_back(code);
  }
  return kept;
}

bool PrecedenceRowOf(const std::vector<TLabelHazard>& rows, std::string_view code, std::string_view pictogram) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const TLabelHazard& r) { return r.code == code && r.pictogram == pictogram; });
}

// Collects the pictograms of kept hazards in a set, which also gives the ascending order of the
// result, then removes those a stronger one replaces.
TCodes PrecedencePictograms(const std::vector<TLabelHazard>& rows, const TCodes& kept) {
  std::set<std::string> found;
  for (const auto& row : rows)
    if (!row.pictogram.empty() && PrecedenceIn(kept, row.code)) found.insert(row.pictogram);
  const auto has = [&](const char* p) { return found.count(p) > 0; };
  // GHS07 stays while one kept hazard gives it for a reason no stronger pictogram covers.
  if (has("GHS07")) {
    TCodes covered;
    if (has("GHS05")) covered = {"H315", "H319"};
    // Replaces the GHS05 list instead of adding to it; nothing is lost because this list contains
    // both of its codes. H317 alone therefore keeps GHS07 beside GHS05, but not beside an H334 row
    // with GHS08.
    if (PrecedenceRowOf(rows, "H334", "GHS08") && PrecedenceIn(kept, "H334")) covered = {"H315", "H319", "H317"};
    const bool reason = std::any_of(rows.begin(), rows.end(), [&](const TLabelHazard& r) {
      return r.pictogram == "GHS07" && PrecedenceIn(kept, r.code) && !PrecedenceIn(covered, r.code);
    });
    // GHS06 removes GHS07 whatever the reason found above; without GHS06, one uncovered hazard is
    // enough to keep it.
    if (has("GHS06") || !reason) found.erase("GHS07");
  }
  // GHS01 makes GHS02 and GHS03 optional, except where one hazard needs both.
  if (has("GHS01"))
    for (const char* optional : {"GHS02", "GHS03"}) {
      // A hazard needs both when its code has one row with GHS01 and another with the optional
      // pictogram; two different hazards giving one each do not count.
      const bool needed = std::any_of(rows.begin(), rows.end(), [&](const TLabelHazard& r) {
        return r.pictogram == optional && PrecedenceIn(kept, r.code) && PrecedenceRowOf(rows, r.code, "GHS01");
      });
      if (!needed) found.erase(optional);
    }
  return {found.begin(), found.end()};
}

// "P301+P330+P331" as {301, 330, 331}.
std::vector<int> PrecedenceNumbers(std::string_view code) {
  std::vector<int> out;
  for (std::size_t at = 0; at < code.size();) {
    while (at < code.size() && (code[at] < '0' || code[at] > '9')) ++at;
    int n = 0;
    const auto [end, err] = std::from_chars(code.data() + at, code.data() + code.size(), n);
    // Ends the loop when only non-digits were left, since the parse then starts at the end of the
    // text, and also on a number too large for int; numbers read before that are returned.
    if (err != std::errc()) break;
    out.push_back(n);
    at = static_cast<std::size_t>(end - code.data());
  }
  return out;
}

bool PrecedenceCodeLess(const std::string& a, const std::string& b) {
  // Number lists compare element by element and a prefix comes first, so P302 sorts before
  // P302+P352. Codes with equal numbers fall back to their text, which keeps the order strict for
  // different codes.
  const auto na = PrecedenceNumbers(a), nb = PrecedenceNumbers(b);
  return na != nb ? na < nb : a < b;
}

// A single statement that a combination in the list already says.
bool PrecedenceInCombination(const TCodes& all, const std::string& code) {
  // Combinations are never dropped here, even when a longer one contains all their parts.
  if (code.find('+') != std::string::npos) return false;
  return std::any_of(all.begin(), all.end(), [&](const std::string& other) {
    if (other.find('+') == std::string::npos) return false;
    std::size_t from = 0;
    for (std::size_t plus; (plus = other.find('+', from)) != std::string::npos; from = plus + 1)
      if (std::string_view(other).substr(from, plus - from) == code) return true;
    return std::string_view(other).substr(from) == code;
  });
}

// The numeric order is the order of preference: std::min picks the better rank and the filling
// loop counts from Main to General, so General has to stay last.
enum class TPrecautionRank { Main = 0, Hygiene, Storage, Disposal, General };

bool PrecedenceInhalation(std::string_view hazard) {
  for (const char* code : {"H330", "H331", "H332", "H334", "H335", "H336", "EUH071"})
    if (hazard == code) return true;
  return false;
}

TPrecautionRank PrecedenceRank(const std::string& code, std::string_view hazard) {
  const auto numbers = PrecedenceNumbers(code);
  // The hundreds digit of the first number is the section: 280 / 100 gives 2. A code without a
  // number is treated as section 1 and so ranks as General.
  const int section = numbers.empty() ? 1 : numbers.front() / 100;
  if (section == 4) return TPrecautionRank::Storage;
  if (section == 5) return TPrecautionRank::Disposal;
  if (section != 2 && section != 3) return TPrecautionRank::General;
  for (const char* hygiene : {"P264", "P270", "P271", "P272", "P321", "P330", "P363", "P362+P364"})
    if (code == hygiene) return TPrecautionRank::Hygiene;
  // The one code whose rank depends on the hazard: Main for H331, Hygiene for H314.
  if (code == "P304+P340" && !PrecedenceInhalation(hazard)) return TPrecautionRank::Hygiene;
  return TPrecautionRank::Main;
}

// Works in three steps: gather the precautions of the kept hazards, choose the required main
// statements without a limit, then fill up to the limit by rank and sort.
TCodes PrecedencePrecautions(const std::vector<TLabelHazard>& rows, const TCodes& kept) {
  constexpr std::size_t kAtMost = 6;
  std::vector<const TLabelHazard*> order;
  TCodes all;
  for (const auto& code : kept)
    for (const auto& row : rows)
      if (row.code == code) {
        // A hazard with two pictograms enters twice; the repeat adds nothing, because the checks
        // on chosen recognise statements already there.
        order.push_back(&row);
        for (const auto& p : row.precautions) PrecedenceAdd(all, p);
      }
  // Looks through the precautions of all kept hazards, so a combination from one hazard also
  // removes the single code listed by another.
  const auto present = [&](const std::string& p) { return PrecedenceIn(all, p) && !PrecedenceInCombination(all, p); };
  // A statement ranks by the best reason any kept hazard has for it.
  const auto rankOf = [&](const std::string& p) {
    TPrecautionRank best = TPrecautionRank::General;
    for (const auto* row : order)
      if (PrecedenceIn(row->precautions, p)) best = std::min(best, PrecedenceRank(p, row->code));
    return best;
  };
  TCodes chosen;
  // What the hazards need: one main prevention and one main response statement each.
  for (const auto* row : order)
    for (const int section : {2, 3}) {
      const auto isMain = [&](const std::string& p) {
        const auto n = PrecedenceNumbers(p);
        return present(p) && !n.empty() && n.front() / 100 == section &&
               PrecedenceRank(p, row->code) == TPrecautionRank::Main;
      };
      // A main statement chosen for an earlier hazard also serves this one: when both list P280,
      // the second hazard adds no other from section 2.
      if (std::any_of(row->precautions.begin(), row->precautions.end(),
                      [&](const std::string& p) { return isMain(p) && PrecedenceIn(chosen, p); }))
        continue;
      const auto first = std::find_if(row->precautions.begin(), row->precautions.end(), isMain);
      if (first != row->precautions.end()) chosen.push_back(*first);
    }
  // The limit is tested before each addition, so a list that already has six or more from the step
  // above stays as it is.
  for (int rank = 0; rank <= static_cast<int>(TPrecautionRank::General); ++rank)
    for (const auto* row : order)
      for (const auto& p : row->precautions)
        if (chosen.size() < kAtMost && present(p) && static_cast<int>(rankOf(p)) == rank) PrecedenceAdd(chosen, p);
  // Sorted only after the choice, because the limit cuts by rank and hazard order, not by code.
  std::sort(chosen.begin(), chosen.end(), PrecedenceCodeLess);
  return chosen;
}

}  // namespace

// The hazards must be settled first: both other steps take the kept list, so that a dropped hazard
// brings neither pictogram nor precautions.
TLabelElements ApplyLabelPrecedence(const std::vector<TLabelHazard>& hazards) {
  TLabelElements out;
  out.hazards = PrecedenceKeptHazards(hazards);
  out.pictograms = PrecedencePictograms(hazards, out.hazards);
  out.precautions = PrecedencePrecautions(hazards, out.hazards);
  return out;
}
