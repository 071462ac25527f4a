/*
 * Keeps the state of a classification wizard: the answers given, the filter derived from them, the
 * current page and the last classification received. SetAnswer and ClearAnswer update the answers
 * and call Invalidate when the classification no longer fits them. StartRequest then builds a
 * request under a new tag, and ApplyAnswer accepts only the reply to that tag. OwnRows builds the
 * rows of the result pages from the accepted classification, the user's choices return through
 * SetAnswer, and GetResults and Finish read the outcome.
 */
#include "records/class_wizard_model.h"

#include <algorithm>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/loose_json.h"

namespace json = boost::json;

namespace {

json::array WizardSentences(const THPSentences& list) {
  json::array out;
  for (const auto& s : list) out.push_back(json::object{{"n", s.n}, {"t", s.t}});
  return out;
}

json::object WizardClassJSON(const TClassification& c) {
  return json::object{{"code", c.code}, {"ctext", c.ctext}, {"cltyp", c.cltyp}, {"h", WizardSentences(c.h)},
                      {"pdur", WizardSentences(c.pdur)}, {"post", WizardSentences(c.post)},
                      {"pdop", WizardSentences(c.pdop)}, {"typ", c.typ}, {"et", c.et}, {"ed", c.ed}, {"ec", c.ec}};
}

// Accepts a null pointer, so the result of if_contains can be passed straight in. Elements that
// are not strings are dropped.
std::vector<std::string> WizardCodeList(const json::value* v) {
  std::vector<std::string> out;
  if (!v || !v->is_array()) return out;
  for (const auto& x : v->as_array())
    if (x.is_string()) out.emplace_back(x.as_string());
  return out;
}

// Keeps the order in which codes are first met. Values compare with their JSON type, so the number
// 5 and the text "5" would be two entries.
void AddWizardResultCode(json::array& out, const json::value& code) {
  if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
}

}  // namespace

TClassWizardModel::TClassWizardModel(TWizardFilter filter, TWizardResults answers, TItemInfoRecords composition,
                                     TPageRows rows)
    : filter_(std::move(filter)), answers_(std::move(answers)), composition_(std::move(composition)),
      rows_(std::move(rows)) {
  classification_.Components = composition_;
  // Kept answers of an earlier run set the switches as they were left (their pages' answers stay).
  if (const TWizardResult a = Answer("guide"); !a.Name.empty()) guide_ = StripBrackets(WizardAnswerText(a)) == "1";
  // The answer is the position of the choice, and "0" is the one that turns the switch on.
  if (const TWizardResult a = Answer("createmsds"); !a.Name.empty())
    createMsds_ = StripBrackets(WizardAnswerText(a)) == "0";
  // Answers to other questions pass through without effect, so the whole list can be offered.
  for (const TWizardResult& a : answers_) TakePhysicalAnswer(a.Name, WizardAnswerText(a));
}

// Returns whether name is one of the physical properties, not whether value was usable. The
// callers take the result as a sign that the filter was touched, also when an empty value resets
// it.
bool TClassWizardModel::TakePhysicalAnswer(const std::string& name, const std::string& value) {
  if (name == kWizardState) {
    // Positions 0 to 3 are states, so "[2]" selects position 2. Any other text only marks the
    // state as not given.
    std::int64_t index = -1;
    if (TryTextToInt64(StripBrackets(TrimUTF8(value)), index) && index >= 0 && index <= 3)
      SetWizardState(filter_, static_cast<std::int32_t>(index));
    else
      filter_.StateGiven = false;
  } else if (name == kWizardFlashPoint) {
    filter_.FlashPoint = WizardRangeEnd(value);
  } else if (name == kWizardBoilingPoint) {
    filter_.BoilingPoint = WizardRangeEnd(value);
  } else if (name == kWizardPH) {
    filter_.PH = WizardRangeEnd(value);
  } else {
    return false;
  }
  return true;
}

void TClassWizardModel::ClearAnswer(const std::string& name) {
  const int at = IndexOfWizardResult(answers_, name);
  if (at < 0) return;
  // Read before the erase, after which the position no longer refers to this answer.
  const std::int32_t page = answers_[static_cast<std::size_t>(at)].Page;
  answers_.erase(answers_.begin() + at);
  // The filter call has to come first: behind the page test it would be skipped for pages 2 to 4,
  // and the filter would keep the value of the deleted answer.
  if (TakePhysicalAnswer(name, {}) || (page >= 2 && page <= 4)) Invalidate();
}

// Only the verdict counts here; the output text of the evaluation is discarded.
bool TClassWizardModel::RowHolds(const std::string& condition) const {
  std::string output;
  return EvaluateWizardCondition(filter_, guide_, condition, output);
}

bool TClassWizardModel::PageShows(int page) const {
  // Conditions decide on pages 2 to 4 only; the other pages within the range always show.
  if (page < 2 || page > 4) return page >= 1 && page <= kWizardPages;
  for (const auto& text : rows_ ? rows_(page) : std::vector<std::string>{}) {
    const json::value v = ParseLooseOrNull(text);
    const json::object* row = v.if_object();
    if (!row) continue;
    if (const json::value* typ = row->if_contains("typ"); typ && typ->is_string() && typ->as_string() == "caption")
      continue;
    const json::value* condition = row->if_contains("condition");
    // One row without a condition is enough to show the page. Caption rows were passed over
    // before, so a page with nothing but headings stays hidden.
    if (!condition) return true;
    // A conditional row with a "visible" member has no say in whether the page shows, whatever its
    // condition would give.
    if (row->contains("visible")) continue;
    if (RowHolds(condition->is_string() ? std::string(condition->as_string()) : json::serialize(*condition)))
      return true;
  }
  return false;
}

int TClassWizardModel::Navigate(bool forward) {
  int next = current_;
  if (forward && current_ == 1 && guide_) {
    // The guided path answers the questions from the rows of page 2 and jumps to the results.
    // These answers go directly into answers_ rather than through SetAnswer, hence the explicit
    // Invalidate.
    AutoAnswer(filter_, guide_, rows_ ? rows_(2) : std::vector<std::string>{}, answers_);
    Invalidate();
    next = 5;
  } else if (!forward && current_ == 5 && guide_) {
    // Mirrors the forward jump, so that going back does not stop at the pages the guide left out.
    next = 1;
  } else {
    next += forward ? 1 : -1;
  }
  while (next >= 1 && next <= kWizardPages && !PageShows(next)) next += forward ? 1 : -1;
  // Hidden pages are stepped over in the same direction: from page 1, with page 2 hidden and page
  // 3 shown, the result is 3. When no page is left that way, the current one stays.
  if (next >= 1 && next <= kWizardPages) current_ = next;
  return current_;
}

std::vector<std::string> TClassWizardModel::PageRows(int page) const {
  std::vector<std::string> out;
  for (const auto& text : rows_ ? rows_(page) : std::vector<std::string>{}) {
    const json::value v = ParseLooseOrNull(text);
    const json::object* row = v.if_object();
    if (!row) continue;
    // A row with a numeric "msds" belongs to one setting of createMsds_: non-zero needs it on, 0
    // needs it off. Rows without such a number appear in both cases.
    if (const json::value* msds = row->if_contains("msds"); msds && msds->is_number()) {
      const bool forMsds = msds->to_number<double>() != 0;
      if (forMsds != createMsds_) continue;
    }
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> TClassWizardModel::OwnRows(int page) {
  std::vector<std::string> out;
  // Nothing is offered from a classification that no longer matches the answers.
  if (!valid_) return out;
  if (page == 5 || page == 6) {
    int order = 0;
    for (const auto& c : classification_.Classifications) {
      // Type 0 belongs to page 5 and type 1 to page 6. The class code becomes the row's name, and
      // GetResults later looks the answer up under that same name.
      if (c.typ != page - 5) continue;
      const json::object row{{"page", page}, {"o", order++}, {"typ", "class"}, {"n", std::to_string(c.code)},
                             {"v", json::array{json::string(json::serialize(WizardClassJSON(c)))}},
                             {"l", c.et}, {"t", c.ec}};
      out.push_back(json::serialize(row));
    }
  } else if (page == 7) {
    const json::object row{{"page", 7}, {"o", 0}, {"typ", "chlist"}, {"n", "euh"},
                           {"v", json::array{json::string(json::serialize(WizardSentences(classification_.EUH)))}}};
    out.push_back(json::serialize(row));
    // Building page 7 also stores the label's current choice as the answer "euh", so this method
    // changes answers_. SetWizardResult is called directly, which leaves the classification valid.
    json::array chosen;
    for (const auto& code : classification_.Label.euh) chosen.emplace_back(code);
    TWizardResult euh;
    InitWizardResult(euh, "euh", json::serialize(chosen), 7);
    SetWizardResult(answers_, euh);
  }
  return out;
}

// Only the validity is withdrawn; the contents of classification_ stay until an accepted reply
// replaces them.
void TClassWizardModel::Invalidate() {
  valid_ = false;
  awaitedTag_ = 0;  // an answer still on its way belongs to answers that changed since
}

bool TClassWizardModel::SetAnswer(const TWizardResult& answer) {
  if (answer.Name.empty()) return false;
  // Has to be worked out before the new answer overwrites the old one.
  const bool same = IndexOfWizardResult(answers_, answer.Name) >= 0 && Answer(answer.Name).Answer == answer.Answer;
  SetWizardResult(answers_, answer);
  const std::string value = WizardAnswerText(answer);
  // Applies even if the answer is unchanged, unlike the physical data below.
  if (answer.Page >= 2 && answer.Page <= 4) Invalidate();
  // The mixture's own data asks for a new classification once it changes (a page shown again repeats it).
  if (TakePhysicalAnswer(answer.Name, value) && !same) Invalidate();
  if (answer.Name == "createmsds") {
    createMsds_ = StripBrackets(value) == "0";
  } else if (answer.Name == "guide") {
    const bool on = StripBrackets(value) == "1";
    if (on != guide_) {
      guide_ = on;
      // Answers from the other mode do not carry over when the guide is switched. Repeating the
      // same setting leaves them alone.
      for (int page = 2; page <= 4; ++page) DeleteWizardPage(answers_, page);
      Invalidate();
    }
  } else if (answer.Name == "euh") {
    // Only statements the service offered become the label's: the codes go into the product's lists.
    std::vector<std::string> chosen;
    const json::value v = ParseLooseOrNull(value);
    for (const auto& code : WizardCodeList(&v))
      if (std::any_of(classification_.EUH.begin(), classification_.EUH.end(),
                      [&](const THPSentence& s) { return s.n == code; }))
        chosen.push_back(code);
    classification_.Label.euh = chosen;
  } else if (answer.Name == "msdslanguage") {
    const json::value v = ParseLooseOrNull(value);
    const json::value* lng = v.is_object() ? v.as_object().if_contains("lng") : nullptr;
    const std::string language = lng && lng->is_string() ? std::string(lng->as_string()) : std::string();
    // An empty language counts as "CZ", so choosing "CZ" at the start changes nothing and asks for
    // no new classification.
    const std::string current = classification_.Lang.empty() ? "CZ" : classification_.Lang;
    if (!language.empty() && language != current) {
      classification_.Lang = language;
      Invalidate();
      // The only case that returns true: the caller learns that the language really changed.
      return true;
    }
  }
  return false;
}

TClassWizardModel::TRequest TClassWizardModel::StartRequest(TAllData& registry) {
  classification_.Components = composition_;
  classification_.State = filter_.StateCode;
  classification_.Aerosol = filter_.Aerosol;
  // -1000 stands for a value that was not given, here and in the two lines below.
  classification_.bvzplanuti = filter_.FlashPoint.value_or(-1000);
  classification_.bvaru = filter_.BoilingPoint.value_or(-1000);
  classification_.ph = filter_.PH.value_or(-1000);
  classification_.NoWizard = guide_;
  TRequest request;
  // Each request gets its own number. If requests 4 and 5 are both under way, only 5 is awaited
  // and the reply to 4 is stale.
  request.tag = ++nextTag_;
  request.body = BuildClassificationRequest(registry, classification_, answers_);
  // Taken after the body is built and kept for ApplyAnswer, which compares it with the number of
  // items in the reply.
  requestedItems_ = classification_.Items.size();
  awaitedTag_ = request.tag;
  return request;
}

TWizardAnswerState TClassWizardModel::ApplyAnswer(std::uint64_t tag, bool ok, const std::string& answer) {
  // Tag 0 means that nothing is awaited. A stale reply changes no state at all, so a newer request
  // is not disturbed.
  if (tag == 0 || tag != awaitedTag_) return TWizardAnswerState::Stale;
  // A tag is used up by its first reply, also by a failed one; delivering it again counts as
  // stale.
  awaitedTag_ = 0;
  if (!ok) {
    valid_ = false;
    return TWizardAnswerState::NoClasses;
  }
  // The reply is parsed into a copy, so that a mismatch below can be rejected with classification_
  // untouched.
  TClassificationRecord read = classification_;
  ParseClassificationResponse(read, answer);
  if (HasClassifications(read) && read.Items.size() != requestedItems_) {
    // Components paired by a shifted position would put one substance's data under another.
    valid_ = false;
    return TWizardAnswerState::ItemsMismatch;
  }
  // "Ok" without a class is a result too: the mixture is not classified.
  const json::value parsed = ParseLooseOrNull(answer);
  const json::value* status = parsed.is_object() ? parsed.as_object().if_contains("status") : nullptr;
  const bool answered = status && status->is_string() && status->as_string() == "Ok";
  // The parsed record is taken over even without the status "Ok", but valid_ then stays false and
  // OwnRows shows nothing of it.
  classification_ = std::move(read);
  valid_ = answered;
  return valid_ ? TWizardAnswerState::Applied : TWizardAnswerState::NoClasses;
}

TWizardOutcome TClassWizardModel::Finish(std::optional<TWizardButton> button) {
  // A pending retry outranks the button, Cancel included.
  if (retry_) return TWizardOutcome::Retry;
  if (button == TWizardButton::Cancel) return TWizardOutcome::Cancel;
  const std::string setting = StripBrackets(TrimUTF8(WizardAnswerText(Answer("msdssetting"))));
  const bool result = HasClassifications(classification_) || NotClassified();
  // Without a button the outcome depends on the answers alone: the setting must be "1" and there
  // must be a result, otherwise the wizard counts as cancelled.
  return setting == "1" && result ? TWizardOutcome::Ok : TWizardOutcome::Cancel;
}

// Kind 0 collects the codes of the accepted classes, kind 1 their h codes and the chosen euh
// codes, kind 2 the checked sentences; another kind gives an empty array.
std::string TClassWizardModel::GetResults(int kind) const {
  json::array out;
  for (const auto& c : classification_.Classifications) {
    json::value v = WizardResultValue(Answer(std::to_string(c.code)));
    if (v.is_string()) v = ParseLooseOrNull(v.as_string());  // an object's text is stored as text
    const json::object* a = v.if_object();
    if (!a) continue;
    const json::value* validValue = a->if_contains("valid");
    // The mark may be stored as the number 1 or the text "1". A class without it contributes
    // nothing.
    const bool accepted = validValue && ((validValue->is_number() && validValue->to_number<double>() == 1) ||
                                         (validValue->is_string() && validValue->as_string() == "1"));
    if (!accepted) continue;
    if (kind == 0) {
      AddWizardResultCode(out, json::value(c.code));
    } else if (kind == 1) {
      for (const auto& h : c.h) AddWizardResultCode(out, json::value(json::string(h.n)));
    } else if (kind == 2) {
      for (const auto& [key, list] : {std::pair{"pdur", &c.pdur}, std::pair{"pdop", &c.pdop}, std::pair{"post", &c.post}}) {
        // Goes through the sentences of the class and keeps those that were checked, so a checked
        // code the class does not have is ignored and the class's order is kept.
        const auto checked = WizardCodeList(a->if_contains(key));
        for (const auto& s : *list)
          if (std::find(checked.begin(), checked.end(), s.n) != checked.end())
            AddWizardResultCode(out, json::value(json::string(s.n)));
      }
    }
  }
  // These belong to the label rather than to one class, so they are added even if no class was
  // accepted.
  if (kind == 1)
    for (const auto& code : classification_.Label.euh) AddWizardResultCode(out, json::value(json::string(code)));
  return json::serialize(out);
}
