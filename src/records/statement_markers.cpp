// Statement texts without the regulation's fill-in markers.
#include "records/statement_markers.h"

#include <algorithm>

#include "foundation/tolva_exception.h"

namespace {

// Several bytes long in UTF-8, so it is searched for and removed as a string, not as a single
// char.
constexpr std::string_view kEllipsis = "…";

void TrimRightBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

bool IsOrganMarker(std::string_view marker) {
  // Czech, Slovak and English texts all name the organs with this stem.
  for (std::string_view stem : {"organ", "orgán"})
    if (marker.find(stem) != std::string_view::npos) return true;
  return false;
}

// Searching resumes behind the inserted text, so the loop ends even if "to" contains "from".
// "from" must not be empty.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Blanks doubled by a removed marker and blanks left before punctuation.
std::string Tidy(std::string text) {
  // Doubled blanks go first, so that a mark has a single blank before it to lose: "word  ."
  // becomes "word ." and then "word.".
  ReplaceAll(text, "  ", " ");
  for (std::string_view mark : {" .", " ,", " ;", " )"}) ReplaceAll(text, mark, mark.substr(1));
  TrimRightBlanks(text);
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

bool HasOrganMarker(std::string_view text) {
  for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
    const std::size_t close = text.find('>', open);
    // An opening sign without a closing one ends the search, as no later marker could be closed
    // either.
    if (close == std::string_view::npos) return false;
    if (IsOrganMarker(text.substr(open, close - open + 1))) return true;
  }
  return false;
}

// A statement left with a blank to fill in stops the document that would print it.
[[noreturn]] void RefuseBlank(std::string_view who, std::string_view text) {
  throw ETolvaException(TError::Err_report, {std::string(who) + ": " + std::string(text)});
}

}  // namespace

// Copies the text piece by piece, dropping each closed marker and putting the organs in where they
// belong. Tidy then repairs the blanks, and organs that found no marker are added at the end.
std::string ResolveHazardMarkers(std::string_view text, std::string_view organs) {
  const std::string suffix = organs.empty() ? std::string() : " (" + std::string(organs) + ")";
  // Determined before copying, because an earlier marker may take the organs only if no organ
  // marker follows it.
  const bool organMarker = HasOrganMarker(text);
  // Without organs there is nothing to place, which also switches off the step after the loop.
  bool placed = suffix.empty();
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find('<', pos);
    const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
    // No further closed marker: the rest is copied as it stands, including an unclosed "<".
    if (close == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    // The suffix brings its own leading blank, so the one before the marker has to go.
    TrimRightBlanks(out);
    const std::string_view marker = text.substr(open, close - open + 1);
    // With organ markers present, each of them receives the organs; otherwise only the first
    // marker does.
    if (!suffix.empty() && (organMarker ? IsOrganMarker(marker) : !placed)) {
      out += suffix;
      placed = true;
    }
    // Keeps the words on both sides of a marker apart; where this blank is too many, Tidy removes
    // it.
    out += ' ';
    pos = close + 1;
  }
  out = Tidy(std::move(out));
  // "Causes damage to organs." with "liver" loses its full stop, gains " (liver)" and gets the
  // stop back: "Causes damage to organs (liver).".
  if (!placed) {
    const bool stop = !out.empty() && out.back() == '.';
    if (stop) out.pop_back();
    TrimRightBlanks(out);
    out += suffix + (stop ? "." : "");
  }
  return out;
}

std::string FillNameMarker(std::string_view text, std::string_view names) {
  const std::size_t open = text.find('<');
  const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
  // close is npos both when there is no "<" and when it is never closed; both cases are left to
  // the general function.
  if (names.empty() || close == std::string_view::npos) return ResolveHazardMarkers(text, {});
  std::string filled(text.substr(0, open));
  filled += names;
  filled += text.substr(close + 1);
  // The first marker is already replaced, so this pass removes only the remaining ones and tidies
  // the blanks.
  return ResolveHazardMarkers(filled, {});
}

std::string PrintedNamingText(std::string_view product, std::string_view text, std::string_view names) {
  // HasFillInMarker is also true for an ellipsis or a choice bracket, so the "<" test lets texts
  // with only those through.
  if (names.empty() && text.find('<') != std::string_view::npos && HasFillInMarker(text)) RefuseBlank(product, text);
  return FillNameMarker(text, names);
}

std::string ResolveChoiceBrackets(std::string_view text) {
  std::string out(text);
  for (std::size_t open = out.find('['); open != std::string::npos; open = out.find('[', open)) {
    const std::size_t close = out.find(']', open);
    if (close == std::string::npos) break;
    std::string inner = out.substr(open + 1, close - open - 1);
    // The forms with a slash go before the bare ellipsis, so that no slash is left over:
    // "[electrical/…]" gives "electrical".
    ReplaceAll(inner, std::string("/") + std::string(kEllipsis), "");
    ReplaceAll(inner, std::string(kEllipsis) + "/", "");
    ReplaceAll(inner, kEllipsis, "");
    out.replace(open, close - open + 1, inner);
    // Continues behind the inserted text, so what came out of a bracket is not resolved again.
    open += inner.size();
  }
  // A list of alternatives left open at the end ("POISON CENTER/doctor/…")
  // ends as the sentence it is once the ellipsis goes.
  const std::string openEnd = "/" + std::string(kEllipsis);
  // Looks at the original text, since the ellipsis that marks an open end is about to be removed
  // from out.
  std::string_view tail = text;
  while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
  const bool endsOpen = tail.size() >= openEnd.size() && tail.substr(tail.size() - openEnd.size()) == openEnd;
  // Must precede the next replacement, which would turn "a/…/b" into "a/b" instead of "a b".
  ReplaceAll(out, "/" + std::string(kEllipsis) + "/", " ");
  ReplaceAll(out, openEnd, "");
  out = Tidy(std::move(out));
  // "doctor/…" has become "doctor" here and ends as "doctor."; a text that already closes with a
  // sentence mark gets no second one.
  if (endsOpen && !out.empty() && std::string_view(".!?").find(out.back()) == std::string_view::npos) out += '.';
  return out;
}

bool HasFillInMarker(std::string_view text) {
  if (text.find(kEllipsis) != std::string_view::npos || text.find("...") != std::string_view::npos) return true;
  const std::size_t bracket = text.find('[');
  if (bracket != std::string_view::npos && text.find(']', bracket) != std::string_view::npos) return true;
  // "<" and ">" as comparison signs stand apart ("< 50 °C"); a marker opens on its first word.
  for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
    // Stops at either sign: if another "<" comes first, this one opens no marker and the loop
    // tries the next.
    const std::size_t close = text.find_first_of("<>", open + 1);
    if (close == std::string_view::npos || text[close] != '>' || close == open + 1) continue;
    // A letter has to follow directly; bytes from 0x80 up begin a non-ASCII character in UTF-8,
    // such as an accented letter. A blank or digit means a comparison.
    const char first = text[open + 1];
    if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') ||
        static_cast<unsigned char>(first) >= 0x80)
      return true;
  }
  return false;
}

std::string PrintedPrecautionText(std::string_view code, std::string_view text) {
  std::string printed = ResolveChoiceBrackets(text);
  // Checked after resolving, so choices and slash-joined ellipses do not count, while an ellipsis
  // standing alone after a blank still throws.
  if (HasFillInMarker(printed)) RefuseBlank(code, printed);
  return printed;
}
