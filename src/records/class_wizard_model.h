// The classification wizard without its window: pages and their order, the
// answers, the classification request and its answer, and the results handed
// back to the product editor. The window (screens/classification) shows the
// pages this model names and feeds it the user's answers. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/classification_request.h"
#include "records/hp_sentence.h"
#include "records/wizard_conditions.h"

class TAllData;

inline constexpr int kWizardPages = 8;

// The answers of page 1 that describe the mixture itself: its state (the index 0 solid, 1 gas, 2 liquid,
// 3 aerosol), flash point, initial boiling point and pH, as texts the way the product's fields hold them.
inline constexpr const char* kWizardState = "state";
inline constexpr const char* kWizardFlashPoint = "flashpoint";
inline constexpr const char* kWizardBoilingPoint = "boilingpoint";
inline constexpr const char* kWizardPH = "phvalue";

// Buttons of the hosting dialog, as their modal results.
enum class TWizardButton { Previous = 100, Next = 101, Cancel = 102, Finish = 103 };
enum class TWizardOutcome { Cancel, Ok, Retry };

// What became of a classification answer.
enum class TWizardAnswerState {
  Applied,         // the classes are in and valid
  NoClasses,       // the service answered without classes, or failed
  Stale,           // an older request's answer after a newer one: ignored
  ItemsMismatch,   // the components do not match the request: nothing taken
};

class TClassWizardModel {
 public:
  // The rows of a wizard page (JSON texts in "o" order).
  using TPageRows = std::function<std::vector<std::string>(int page)>;

  TClassWizardModel(TWizardFilter filter, TWizardResults answers, TItemInfoRecords composition, TPageRows rows);

  int CurrentPage() const { return current_; }
  bool Guide() const { return guide_; }
  bool CreateMsds() const { return createMsds_; }
  // The service answered for the current answers (also "not classified": no classes at all).
  bool ClassificationValid() const { return valid_; }
  bool NotClassified() const { return valid_ && !HasClassifications(classification_); }
  bool RequestPending() const { return awaitedTag_ != 0; }
  const TWizardResults& Answers() const { return answers_; }
  const TWizardFilter& Filter() const { return filter_; }
  TClassificationRecord& Classification() { return classification_; }
  const TClassificationRecord& Classification() const { return classification_; }

  bool PreviousEnabled() const { return current_ > 1; }
  // Page 1 is left once the mixture's state is known.
  bool NextEnabled() const { return current_ < kWizardPages && (current_ != 1 || filter_.StateGiven); }
  bool OnLastPage() const { return current_ == kWizardPages; }

  // Whether a page has anything to show: pages 2 to 4 only when one of their rows' conditions holds.
  bool PageShows(int page) const;
  // Moves one step (guide: 1 -> 5 after answering page 2 itself, 5 -> 1), passing empty pages.
  int Navigate(bool forward);
  // The rows of a page the window makes boxes of; rows with "msds" follow CreateMsds.
  std::vector<std::string> PageRows(int page) const;
  // The wizard's own rows of a page: class rows (5, 6), the EUH list (7).
  // Page 7 also takes the label's chosen EUH codes as the answer "euh".
  std::vector<std::string> OwnRows(int page);
  bool RowHolds(const std::string& condition) const;

  // An answer given in a box and its effect (invalidates the classification, guide, ...);
  // true when the document language changed and a new request is wanted.
  bool SetAnswer(const TWizardResult& answer);
  TWizardResult Answer(const std::string& name) const { return GetWizardResult(answers_, name); }
  // The box of that name was emptied: its answer goes, and with it what it said of the mixture.
  void ClearAnswer(const std::string& name);

  // A request to send: its tag and body. Pending until its answer arrives.
  struct TRequest {
    std::uint64_t tag = 0;
    std::string body;
  };
  TRequest StartRequest(TAllData& registry);
  // The service's answer of a request (ok false: it failed or timed out).
  TWizardAnswerState ApplyAnswer(std::uint64_t tag, bool ok, const std::string& answer);
  // Whether showing a page needs a classification request first.
  bool NeedsRequest(int page) const { return (page == 5 || page == 6) && !valid_ && awaitedTag_ == 0; }

  // The wizard's result for the button (or closing) that ended it.
  TWizardOutcome Finish(std::optional<TWizardButton> button);
  void RequestRetry() { retry_ = true; }
  // Accepted results: 0 class codes (numbers), 1 H codes, 2 P codes (pdur, pdop, post), as a JSON array text.
  std::string GetResults(int kind) const;

 private:
  TWizardFilter filter_;
  TWizardResults answers_;
  TItemInfoRecords composition_;
  TPageRows rows_;
  TClassificationRecord classification_;
  int current_ = 1;
  bool guide_ = false;
  bool createMsds_ = true;
  bool valid_ = false;
  bool retry_ = false;
  std::uint64_t nextTag_ = 0, awaitedTag_ = 0;
  std::size_t requestedItems_ = 0;

  void Invalidate();
  // A page-1 answer on the mixture's own data into the filter; false for any other answer.
  bool TakePhysicalAnswer(const std::string& name, const std::string& value);
};
