/*
 * Builds the wizard's question boxes from JSON rows and turns the user's input into answer texts.
 * TTolvaObjectList::CreateBox picks the class by the row's "typ"; the base constructor parses the
 * row, sets the title and tests the condition before the derived constructor adds its inputs.
 * Input handlers store the answer through SetAnswerText, which calls the owner's callback only
 * when told to report, and GetAnswer packs the stored text into a result. LoadResult goes the
 * other way and sets the inputs from a stored result. Kinds of box differ in which changes they
 * report, so the callback does not see every change.
 */
#include "screens/classification/wizard_boxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/dates_locale.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/load_data_names.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/lists/lookup_list.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// A missing key and a null both give an empty text; a value that is not a string comes back as
// JSON, so 3 becomes "3".
std::string WizardBoxText(const json::object& row, const char* key) {
  const json::value* v = row.if_contains(key);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return std::string(v->as_string());
  return json::serialize(*v);
}

// Unreadable text becomes a null value, so the callers' is_object and is_array tests also cover
// bad input.
json::value WizardBoxParse(const std::string& text) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  return ec ? json::value() : v;
}

// "code text" of each statement of a list given as JSON rows {"n","t"}.
std::vector<std::pair<std::string, std::string>> WizardBoxSentences(const json::value& list) {
  std::vector<std::pair<std::string, std::string>> out;
  // A value that is no array yields no statements, and an element that is no object is passed
  // over.
  if (!list.is_array()) return out;
  for (const auto& s : list.as_array())
    if (const auto* o = s.if_object())
      out.emplace_back(WizardBoxText(*o, "n"), WizardBoxText(*o, "t"));
  return out;
}

// A statement's text wraps beside its check box (a check box's own caption never wraps, and the page
// scrolled sideways); a click on the text toggles the box as a click on a caption does.
class TWizardCheckText final : public QLabel {
 public:
  TWizardCheckText(const QString& text, QCheckBox* check, QWidget* parent) : QLabel(text, parent), check_(check) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setBuddy(check);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release has to land inside the label, so dragging off it cancels the click. click() is
    // used because it emits clicked, which the boxes rebuild their answers on; setChecked would
    // not.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && check_->isEnabled())
      check_->click();
    QLabel::mouseReleaseEvent(event);
  }

 private:
  QCheckBox* check_;
};

// The check box of a statement, in a line of its own added to the layout; the line is its parent.
QCheckBox* WizardStatementCheck(const QString& text, QWidget* parent, QVBoxLayout* into) {
  // Callers hide or delete a statement through check->parentWidget(), which takes the box and its
  // text together, so the check box must stay a direct child of this line.
  auto* line = new QWidget(parent);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* check = new QCheckBox(line);
  // The check box has no caption of its own, so assistive tools get the statement's text from
  // here.
  check->setAccessibleName(text);
  layout->addWidget(check, 0, Qt::AlignTop);
  layout->addWidget(new TWizardCheckText(text, check, line), 1);
  into->addWidget(line);
  return check;
}

// Writes {0, 2} as "[0,2]" and an empty list as "[]".
std::string WizardBoxIndexArray(const std::vector<int>& indices) {
  std::string out = "[";
  for (std::size_t i = 0; i < indices.size(); ++i) out += (i ? "," : "") + std::to_string(indices[i]);
  return out + "]";
}

// --- "radio": one button per choice; the answer is the checked index.
class TTolvaListViewRadio final : public TTolvaListView {
 public:
  TTolvaListViewRadio(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent), group_(new QButtonGroup(this)) {
    const auto choices = Choices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
      auto* button = new QRadioButton(UTF8ToStr(choices[i]), this);
      // The button's identifier is the choice's position from 0, and that number is the answer.
      group_->addButton(button, static_cast<int>(i));
      Body()->addWidget(button);
    }
    // idClicked comes from the user's clicks and not from setChecked, which is why Check sets the
    // answer itself.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { SetAnswerText(std::to_string(id), true); });
    const json::value* d = Definition().if_contains("d");
    // A preset choice is reported from inside the constructor, before CreateBox has added the box
    // to its list, so FindByName cannot find the box during that callback.
    if (d && d->is_number()) Check(static_cast<int>(d->to_number<double>()));
  }
  void LoadResult(const TWizardResult& result) override {
    const std::string text = StripBrackets(WizardAnswerPlain(result));
    int index = -1;
    // Digits only and at most eight of them, so std::stoi can neither throw nor overflow; "12"
    // gives 12, while "1,2" stays at -1.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 9)
      index = std::stoi(text);
    // No button has the identifier -1, so an unusable answer leaves the present choice, such as
    // the preset one, as it is.
    Check(index);
  }
  QWidget* FirstInput() const override { return group_->checkedButton(); }

 private:
  // A check by the row, a stored answer or the user all count as the user's click.
  void Check(int index) {
    QAbstractButton* button = group_->button(index);
    if (!button) return;
    button->setChecked(true);
    SetAnswerText(std::to_string(index), true);
  }
  static std::string WizardAnswerPlain(const TWizardResult& result) {
    const json::value v = WizardResultValue(result);
    return v.is_string() ? std::string(v.as_string()) : (v.is_null() ? std::string() : json::serialize(v));
  }
  QButtonGroup* group_;
};

// --- "qe": one edit; its text is the answer, or the picked identifiers when "ld" names a table.
class TTolvaListViewEdt final : public TTolvaListView {
 public:
  TTolvaListViewEdt(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent), table_(LoadDataOfName(Text("ld"))) {
    // Holds back reports while the inputs are being set up.
    loading_ = true;
    QWidget* input = nullptr;
    if (table_ != ldNone) {
      // A pick field: the button opens the table's list, the picked rows' identifiers are the answer.
      pick_ = new TEditBtn(this);
      pick_->setObjectName(UTF8ToStr("edt_" + boxName_));
      SetupEditBtn(pick_, ekPick, 0);
      // Typing is barred because the answer consists of identifiers, which come from the table's
      // list and not from the names shown.
      pick_->Edit()->setReadOnly(true);
      // The registry's object for this control carries the field name, the table and the picked
      // value; TakePicked reads the value from there.
      AllControls().GetObject(pick_)->SetFieldName(boxName_);
      AllControls().GetObject(pick_)->LookupTable = table_;
      connect(pick_, &TEditBtn::ButtonClicked, this, [this] {
        OpenLookupList(pick_);
        // Runs whenever OpenLookupList returns, so the value is reported again even if it did not
        // change.
        TakePicked(true);
      });
      input = pick_;
    } else {
      edit_ = new QLineEdit(this);
      edit_->setObjectName(UTF8ToStr("edt_" + boxName_));
      // Each change of the text is reported, including the one LoadResult makes through setText.
      connect(edit_, &QLineEdit::textChanged, this,
              [this](const QString& text) { SetAnswerText(text.toStdString(), !loading_); });
      input = edit_;
    }
    auto* line = new QHBoxLayout();
    line->addWidget(input, 1);
    if (const json::value* w = Definition().if_contains("width"); w && w->is_number()) {
      // The share becomes stretch factors: a width of 0.25 gives 25 for the input and 75 for the
      // empty space. The clamp keeps the input from vanishing or taking more than the line.
      const double share = std::clamp(w->to_number<double>(), 0.05, 1.0);
      line->setStretch(0, static_cast<int>(share * 100));
      line->addStretch(static_cast<int>((1 - share) * 100));
    }
    Body()->addLayout(line);
    loading_ = false;
  }
  ~TTolvaListViewEdt() override {
    // This body runs before the base destructor deletes the child control, so the registry does
    // not keep a pointer to a dead one.
    if (pick_) AllControls().Unregister({pick_});
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    if (v.is_null()) return;
    const std::string text = v.is_string() ? std::string(v.as_string()) : json::serialize(v);
    // A null or empty stored answer leaves the box untouched.
    if (text.empty()) return;
    if (!pick_) {
      edit_->setText(UTF8ToStr(text));
      return;
    }
    // The value goes into the control first because TakePicked reads it back from there; unlike
    // the plain edit, the pick field is restored without a report.
    AllControls().GetObject(pick_)->Value = text;
    TakePicked(false);
  }
  QWidget* FirstInput() const override { return pick_ ? static_cast<QWidget*>(pick_->Edit()) : edit_; }

 private:
  // The picked identifiers as the answer, their names in the edit.
  void TakePicked(bool report) {
    const std::string value = AllControls().GetObject(pick_)->Value;
    TAllData* registry = UiTables();
    // Without the tables the names cannot be resolved and the edit keeps its text, but the answer
    // is still set.
    if (registry)
      pick_->setText(UTF8ToStr(ResolveIdListText(*registry, value, "t", table_, registry->State().GetLanguage())));
    // An empty pick "[]" is stored as an empty text, which makes GetAnswer return no result for
    // the box.
    SetAnswerText(value == "[]" ? std::string() : value, report && !loading_);
  }
  LoadData table_;
  QLineEdit* edit_ = nullptr;
  TEditBtn* pick_ = nullptr;
};

// How the lists of a drop-down box hang together.
enum class TWizardComboChain {
  Single,       // "q": one list
  Chained,      // "qdbl": each further list shows when the one before has a choice other than its first
  Alternative,  // "qdbla": the first list's choice k shows list k, all in one place
};

// --- "q", "qdbl" and "qdbla": drop-down lists; the answer holds the index of each.
class TTolvaListViewCmb final : public TTolvaListView {
 public:
  TTolvaListViewCmb(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent,
                    TWizardComboChain chain)
      : TTolvaListView(list, std::move(onAnswer), row, parent), chained_(chain == TWizardComboChain::Chained),
        alternative_(chain == TWizardComboChain::Alternative) {
    loading_ = true;
    AddCombo(Choices(), nullptr);
    if (chain != TWizardComboChain::Single)
      for (int k = 1;; ++k) {
        const std::string t = "t" + std::to_string(k), v = "v" + std::to_string(k);
        // Further lists are numbered from 1 without gaps: with "t1" and "t3" but no "t2", only the
        // first is added.
        if (!Definition().contains(t)) break;
        auto* caption = new QLabel(UTF8ToStr(Text(t.c_str())), this);
        caption->setWordWrap(true);
        Body()->addWidget(caption);
        AddCombo(Choices(v.c_str()), caption);
      }
    // The null sender sets the first visibility and the first answer without reporting them.
    OnComboChange(nullptr);
    loading_ = false;
    // The key's presence alone hides the box; its value is not looked at.
    if (Definition().contains("visible")) setVisible(false);
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    // An answer with another number of entries than there are lists is ignored as a whole.
    if (!v.is_array() || v.as_array().size() != combos_.size()) return;
    for (std::size_t i = combos_.size(); i-- > 0;) {
      const json::value& e = v.as_array()[i];
      if (!e.is_number()) continue;
      const int index = static_cast<int>(e.to_number<double>());
      // An index beyond the list's present choices is not applied.
      if (index >= 0 && index < combos_[i].box->count()) combos_[i].box->setCurrentIndex(index);
      OnComboChange(combos_[i].box);  // a restored answer counts as a change
    }
  }
  QWidget* FirstInput() const override { return combos_.empty() ? nullptr : combos_.front().box; }

 private:
  // The first list has no caption here, as the box's title serves for it, so caption may be null.
  struct TCombo {
    QComboBox* box;
    QLabel* caption;
  };
  void AddCombo(const std::vector<std::string>& items, QLabel* caption) {
    auto* box = new QComboBox(this);
    box->setObjectName(UTF8ToStr(boxName_ + "_" + std::to_string(combos_.size())));
    for (const auto& item : items) box->addItem(UTF8ToStr(item));
    if (box->count() > 0) box->setCurrentIndex(0);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Body()->addWidget(box, 0, Qt::AlignLeft);
    combos_.push_back({box, caption});
    // activated comes from the user's choice and not from setCurrentIndex, so code that sets an
    // index has to call OnComboChange itself.
    connect(box, &QComboBox::activated, this, [this, box](int) { OnComboChange(box); });
  }
  void OnComboChange(QComboBox* sender) {
    // The owner's callback runs further down while changing_ is still set, so a call that comes
    // back into this box from there is dropped.
    if (changing_) return;
    changing_ = true;
    if (chained_) {
      // A list after another shows only when the one before it has a choice other than its first.
      bool show = true;
      for (std::size_t i = 1; i < combos_.size(); ++i) {
        // Once false, show stays false for the rest of the chain. With the choices 2, 0, 1 the
        // second list shows, the third is hidden and reset, and the answer becomes [2,0,0]. The
        // walk has to go from front to back so that a reset carries on to the lists behind it.
        show = show && combos_[i - 1].box->isVisibleTo(this) && combos_[i - 1].box->currentIndex() > 0;
        if (!show) combos_[i].box->setCurrentIndex(0);
        combos_[i].box->setVisible(show);
        if (combos_[i].caption) combos_[i].caption->setVisible(show);
      }
    }
    // Picking within one of the alternative lists changes no visibility, so only the first list or
    // the initial call gets in here.
    if (alternative_ && (!sender || sender == combos_.front().box)) {
      // The lists share one place under the first list's caption: only the chosen one shows.
      const int chosen = combos_.front().box->currentIndex();
      for (std::size_t i = 1; i < combos_.size(); ++i) {
        // Choice 2 shows list 2 and hides the others; choice 0 shows none of them.
        combos_[i].box->setVisible(static_cast<int>(i) == chosen);
        // The first further list's caption serves for all of them: with two further lists it shows
        // for choices 1 and 2, and the other captions stay hidden.
        if (combos_[i].caption) combos_[i].caption->setVisible(i == 1 && chosen > 0 && chosen < static_cast<int>(combos_.size()));
      }
    }
    std::vector<int> indices;
    // Hidden lists are written too, so the position in the answer always names the same list;
    // hidden alternative lists keep their last index in it.
    for (const auto& c : combos_) indices.push_back(c.box->currentIndex());
    // The alternative list keeps its answer without reporting it (it changes nothing else).
    SetAnswerText(WizardBoxIndexArray(indices), !loading_ && sender && !alternative_);
    changing_ = false;
  }
  bool chained_;
  bool alternative_;
  bool changing_ = false;
  std::vector<TCombo> combos_;
};

// --- "chlist": the statements of the first element of "v"; only the chosen ones show.
class TTolvaListViewChckList final : public TTolvaListView {
 public:
  TTolvaListViewChckList(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent) {
    SetDefinition(row);
  }
  // Replaces only the statements. The title, name and condition stay those of the row given to the
  // constructor, and the answer is not rebuilt until a result is loaded or a box is clicked.
  void SetDefinition(const std::string& row) override {
    // Deletes the whole line, which owns both the check box and its text.
    for (QCheckBox* c : checks_) delete c->parentWidget();
    checks_.clear();
    const json::value r = WizardBoxParse(row);
    const json::value* v = r.is_object() ? r.as_object().if_contains("v") : nullptr;
    // The first element of "v" is a string that itself holds a JSON list, so it has to be parsed a
    // second time.
    const std::string first = v && v->is_array() && !v->as_array().empty() && v->as_array()[0].is_string()
                                  ? std::string(v->as_array()[0].as_string())
                                  : std::string();
    for (const auto& [code, text] : WizardBoxSentences(WizardBoxParse(first))) {
      QCheckBox* check = WizardStatementCheck(UTF8ToStr(code + " " + text), this, Body());
      check->setToolTip(UTF8ToStr(code));
      check->setProperty("code", UTF8ToStr(code));
      // Each line starts hidden; LoadResult shows those whose codes the result names.
      check->parentWidget()->setVisible(false);
      checks_.push_back(check);
      connect(check, &QCheckBox::clicked, this, [this] { Rebuild(); });
    }
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    bool any = false;
    // Everything is unchecked and hidden first, so nothing of an earlier result stays behind.
    for (QCheckBox* c : checks_) {
      c->setChecked(false);
      c->parentWidget()->setVisible(false);
    }
    if (v.is_array())
      for (const auto& code : v.as_array()) {
        // Entries that are not strings, and codes without a matching statement, are passed over.
        if (!code.is_string()) continue;
        for (QCheckBox* c : checks_)
          if (c->property("code").toString().toStdString() == code.as_string()) {
            c->setChecked(true);
            c->parentWidget()->setVisible(true);
            any = true;
          }
      }
    // With no matching code the whole box hides, and a match does not override a condition that
    // fails.
    setVisible(any && ConditionHolds());
    Rebuild();
  }

 private:
  void Rebuild() {
    json::array codes;
    for (QCheckBox* c : checks_)
      if (c->isChecked()) codes.emplace_back(c->property("code").toString().toStdString());
    // Reported on loading as well as on a click. With nothing checked the text is "[]", which is
    // not empty, so GetAnswer can still return a result. A statement the user unchecks leaves the
    // answer, but its line stays visible and can be checked again.
    SetAnswerText(json::serialize(codes), true);
  }
  std::vector<QCheckBox*> checks_;
};

// --- "class": a class of the service's answer, its acceptance and its precautionary statements.
class TTolvaListViewClassification final : public TTolvaListView {
 public:
  TTolvaListViewClassification(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent) {
    loading_ = true;
    const auto values = Choices();
    // The first choice is a JSON text describing the class; if it cannot be read, the box is built
    // from an empty object with the code 0.
    const json::value c = WizardBoxParse(values.empty() ? std::string() : values.front());
    const json::object cls = c.is_object() ? c.as_object() : json::object();
    if (const json::value* code = cls.if_contains("code"); code && code->is_number())
      code_ = static_cast<int>(code->to_number<double>());
    // The class code replaces the row's own name, so FindByName and GetAnswer know this box by its
    // code. It must be set before the object names below are made from it.
    boxName_ = std::to_string(code_);
    valid_ = new QCheckBox(UTF8ToStr(WizardBoxText(cls, "ctext")), this);
    valid_->setObjectName(UTF8ToStr("valid_" + boxName_));
    QFont bold = valid_->font();
    bold.setBold(true);
    valid_->setFont(bold);
    valid_->setChecked(true);
    // The box starts short (the class and its first statements); the button shows the rest.
    expand_ = new QToolButton(this);
    expand_->setObjectName(UTF8ToStr("expand_" + boxName_));
    expand_->setAutoRaise(true);
    expand_->setCheckable(true);
    auto* top = new QHBoxLayout();
    top->addWidget(valid_, 1);
    top->addWidget(expand_, 0, Qt::AlignTop);
    // Goes in at position 0, above the title the base constructor has already added.
    Body()->insertLayout(0, top);
    std::string hs;
    for (const auto& [code, text] : WizardBoxSentences(cls.contains("h") ? cls.at("h") : json::value()))
      hs += (hs.empty() ? "" : ", ") + code + " " + text;
    auto* h = new QLabel(UTF8ToStr(hs), this);
    h->setWordWrap(true);
    h->setFont(bold);
    Body()->addWidget(h);
    for (const char* field : {"pdur", "pdop", "post"}) {
      const auto sentences = WizardBoxSentences(cls.contains(field) ? cls.at(field) : json::value());
      if (sentences.empty()) continue;
      auto* caption = new QLabel(QString::fromLatin1(field).toUpper(), this);
      caption->setFont(bold);
      Body()->addWidget(caption);
      // The "pdur" statements stay in view and start checked; those of "pdop" and "post" start
      // unchecked and are folded away with their captions.
      if (std::string_view(field) != "pdur") folded_.push_back(caption);
      for (const auto& [code, text] : sentences) {
        QCheckBox* check = WizardStatementCheck(UTF8ToStr(code + " " + text), this, Body());
        check->setToolTip(UTF8ToStr(code));
        check->setChecked(std::string_view(field) == "pdur");
        if (std::string_view(field) != "pdur") folded_.push_back(check->parentWidget());
        lists_.push_back({field, code, check});
        connect(check, &QCheckBox::clicked, this, [this] { Rebuild(); });
      }
    }
    connect(valid_, &QCheckBox::clicked, this, [this] { Rebuild(); });
    // The title (the class's statements) goes under the lists.
    Body()->removeWidget(Title());
    Body()->addWidget(Title());
    if (!Title()->text().isEmpty()) folded_.push_back(Title());
    // The button shows only when there is something to unfold.
    expand_->setVisible(!folded_.empty());
    connect(expand_, &QToolButton::toggled, this, [this](bool open) { SetExpanded(open); });
    // Called directly because the button is already unchecked and so emits no toggled signal to
    // apply the folded state.
    SetExpanded(false);
    // Gives the box an answer before any click; the guard in Rebuild lets this through because the
    // answer is still empty.
    Rebuild();
    loading_ = false;
  }
  void SetExpanded(bool open) {
    for (QWidget* w : folded_) w->setVisible(open);
    expand_->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    const std::string hint = TranslatedText(UiTables(), open ? "wizard_collapse" : "wizard_expand");
    expand_->setToolTip(UTF8ToStr(hint));
    expand_->setAccessibleName(UTF8ToStr(hint));
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    // Anything other than an object leaves the box as it was built.
    if (!v.is_object()) return;
    loading_ = true;
    const json::object& o = v.as_object();
    const json::value* valid = o.if_contains("valid");
    // Only the number 1 accepts the class; a missing entry or a JSON true leaves it unchecked.
    valid_->setChecked(valid && valid->is_number() && valid->to_number<double>() == 1);
    for (auto& item : lists_) {
      bool on = false;
      // A statement missing from the stored list is unchecked, even one that was checked when the
      // box was built.
      if (const json::value* list = o.if_contains(item.field); list && list->is_array())
        for (const auto& code : list->as_array()) on = on || (code.is_string() && code.as_string() == item.code);
      item.check->setChecked(on);
    }
    loading_ = false;
    // The stored answer stays in force until the user changes the box.
    SetAnswerText(json::serialize(v), false);
  }
  QWidget* FirstInput() const override { return valid_; }

 private:
  struct TItem {
    std::string field, code;
    QCheckBox* check;
  };
  void Rebuild() {
    // While a result is being loaded, an existing answer must not be overwritten; during
    // construction there is none yet, so the first one is built.
    if (loading_ && !Answer().empty()) return;
    // Class 3, accepted, with P210 checked under "pdur" gives
    // {"class":3,"valid":1,"pdop":[],"pdur":["P210"],"post":[]}. The statements are listed even
    // when the class is not accepted, and the owner's callback is not called.
    json::object a{{"class", code_}, {"valid", valid_->isChecked() ? 1 : 0}};
    for (const char* field : {"pdop", "pdur", "post"}) {
      json::array codes;
      for (const auto& item : lists_)
        if (item.field == field && item.check->isChecked()) codes.emplace_back(item.code);
      a[field] = std::move(codes);
    }
    SetAnswerText(json::serialize(a), false);
  }
  int code_ = 0;
  QCheckBox* valid_;
  QToolButton* expand_;
  std::vector<QWidget*> folded_;  // what shows only when the box is open
  std::vector<TItem> lists_;
};

// --- "qcb": a check box per choice, two to a line; [1,0] ...
class TTolvaListViewChck final : public TTolvaListView {
 public:
  TTolvaListViewChck(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent) {
    Title()->setVisible(false);
    auto* line = new QHBoxLayout();
    const auto choices = Choices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
      auto* check = new QCheckBox(UTF8ToStr(choices[i]), this);
      check->setObjectName(UTF8ToStr(boxName_ + "_" + std::to_string(i)));
      line->addWidget(check, 1);
      checks_.push_back(check);
      connect(check, &QCheckBox::clicked, this, [this] { Rebuild(); });
    }
    Body()->addLayout(line);
    // Gives an answer before any click: two choices start as "[0,0]".
    Rebuild();
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    // The flags are matched by position, so a list of another length is ignored.
    if (!v.is_array() || v.as_array().size() != checks_.size()) return;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
      const json::value& e = v.as_array()[i];
      // Any number other than 0 and a JSON true both count as checked.
      checks_[i]->setChecked((e.is_number() && e.to_number<double>() != 0) || (e.is_bool() && e.as_bool()));
    }
    Rebuild();
  }
  QWidget* FirstInput() const override { return checks_.empty() ? nullptr : checks_.front(); }

 private:
  void Rebuild() {
    std::vector<int> flags;
    for (QCheckBox* c : checks_) flags.push_back(c->isChecked() ? 1 : 0);
    SetAnswerText(WizardBoxIndexArray(flags), false);
  }
  std::vector<QCheckBox*> checks_;
};

// --- "qdate": a date picker per text of "v"; the answer lists the dates as the screen writes them.
class TTolvaListViewDate final : public TTolvaListView {
 public:
  TTolvaListViewDate(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent) {
    Title()->setVisible(false);
    auto* line = new QHBoxLayout();
    const auto labels = Choices();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      auto* column = new QVBoxLayout();
      auto* label = new QLabel(UTF8ToStr(labels[i]), this);
      // Starts at today, so a box nobody touches still answers with the current date.
      auto* date = new QDateEdit(QDate::currentDate(), this);
      date->setObjectName(UTF8ToStr(boxName_ + "_" + std::to_string(i)));
      date->setCalendarPopup(true);
      // Display, answer and reading back share one format setting; a date stored in another format
      // may not be read again.
      date->setDisplayFormat(QString::fromStdString(ProcessFormatSettings().shortDateFormat));
      label->setBuddy(date);
      column->addWidget(label);
      column->addWidget(date);
      line->addLayout(column, 1);
      dates_.push_back(date);
      // dateChanged also fires when LoadResult sets a date, so the answer is rebuilt along the way
      // as well as at the end.
      connect(date, &QDateEdit::dateChanged, this, [this] { Rebuild(); });
    }
    Body()->addLayout(line);
    Rebuild();
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    // The stored dates may be an array or a string that holds one as JSON.
    const json::value list = v.is_string() ? WizardBoxParse(std::string(v.as_string())) : v;
    if (!list.is_array() || list.as_array().size() != dates_.size()) return;
    for (std::size_t i = 0; i < dates_.size(); ++i) {
      const json::value& e = list.as_array()[i];
      // A stored text that does not read as a date leaves the picker as it is.
      if (const auto date = e.is_string() ? TextToDate(std::string(e.as_string()), ProcessFormatSettings())
                                          : std::optional<QDate>();
          date)
        dates_[i]->setDate(*date);
    }
    Rebuild();
  }
  QWidget* FirstInput() const override { return dates_.empty() ? nullptr : dates_.front(); }

 private:
  void Rebuild() {
    json::array texts;
    for (QDateEdit* d : dates_) texts.emplace_back(DateToText(d->date(), ProcessFormatSettings()));
    // Kept without a report: the owner gets the dates when it asks through GetAnswer.
    SetAnswerText(json::serialize(texts), false);
  }
  std::vector<QDateEdit*> dates_;
};

// --- "qbtn": buttons; the answer is the pressed one's index (1000 more for the first item of its menu).
class TTolvaListViewBtn final : public TTolvaListView {
 public:
  TTolvaListViewBtn(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
      : TTolvaListView(list, std::move(onAnswer), row, parent) {
    Title()->setVisible(false);
    auto* line = new QHBoxLayout();
    const auto choices = Choices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
      const int index = static_cast<int>(i);
      auto* button = new QToolButton(this);
      button->setText(UTF8ToStr(choices[i]));
      button->setObjectName(UTF8ToStr(boxName_ + "_" + std::to_string(i)));
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // The menu of button 0 comes from the key "report0"; a button without such a key gets no
      // menu.
      const auto items = Choices(("report" + std::to_string(i)).c_str());
      if (!items.empty()) {
        auto* menu = new QMenu(button);
        // For button 2 the first menu item presses 1002, while each later item presses 2, the same
        // as the button itself.
        for (std::size_t k = 0; k < items.size(); ++k)
          menu->addAction(UTF8ToStr(items[k]), this, [this, index, k] { Press(index + (k == 0 ? 1000 : 0)); });
        button->setMenu(menu);
        // Only the arrow opens the menu, so a click on the button's face still sends the plain
        // index.
        button->setPopupMode(QToolButton::MenuButtonPopup);
      }
      connect(button, &QToolButton::clicked, this, [this, index] { Press(index); });
      line->addWidget(button, 1);
      buttons_.push_back(button);
    }
    // No answer is set here, so GetAnswer returns an empty result until a button is pressed.
    Body()->addLayout(line);
  }
  QWidget* FirstInput() const override { return buttons_.empty() ? nullptr : buttons_.front(); }

 private:
  // Each press is reported, a repeated one on the same button too.
  void Press(int number) { SetAnswerText(std::to_string(number), true); }
  std::vector<QToolButton*> buttons_;
};

// --- "qbtnlng": a language button with a menu of the data languages; {"lng": code}.
class TTolvaListViewLng final : public TTolvaListView {
 public:
  TTolvaListViewLng(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent,
                    const std::vector<std::string>& languages, const std::string& current)
      : TTolvaListView(list, std::move(onAnswer), row, parent), button_(new QToolButton(this)) {
    button_->setObjectName(UTF8ToStr("lng_" + boxName_));
    button_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button_);
    // The code is captured by value because the action outlives this loop and may outlive the
    // caller's list.
    for (const auto& code : languages) menu->addAction(UTF8ToStr(code), this, [this, code] { Choose(code, true); });
    button_->setMenu(menu);
    Body()->addWidget(button_, 0, Qt::AlignLeft);
    // The current language becomes the answer without a report; if it is empty, the box starts
    // with no answer.
    Choose(current, false);
  }
  void LoadResult(const TWizardResult& result) override {
    const json::value v = WizardResultValue(result);
    // Unlike the initial choice, a restored one is reported.
    if (v.is_object()) Choose(WizardBoxText(v.as_object(), "lng"), true);
  }
  QWidget* FirstInput() const override { return button_; }

 private:
  void Choose(const std::string& code, bool report) {
    // An empty code, such as from a result without "lng", keeps the earlier choice.
    if (code.empty()) return;
    button_->setText(UTF8ToStr(code));
    SetAnswerText(json::serialize(json::object{{"lng", code}}), report);
  }
  QToolButton* button_;
};

}  // namespace

TTolvaListView::TTolvaListView(TTolvaObjectList& list, TOnAnswer onAnswer, const std::string& row, QWidget* parent)
    : QFrame(parent), list_(list), onAnswer_(std::move(onAnswer)), title_(new QLabel(this)), body_(new QVBoxLayout(this)) {
  setFrameShape(QFrame::StyledPanel);
  // The box joins the list only after its construction, so the present count is its position:
  // box0, then box1.
  setObjectName(QStringLiteral("box%1").arg(list.Boxes().size()));
  // A row that cannot be read leaves the definition empty, and the box then has no name, title or
  // choices.
  if (const json::value v = WizardBoxParse(row); v.is_object()) definition_ = v.as_object();
  boxName_ = Text("n");
  if (const json::value* o = definition_.if_contains("o"); o && o->is_number())
    order_ = static_cast<int>(o->to_number<double>());
  body_->setContentsMargins(6, 3, 6, 4);
  body_->setSpacing(3);
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::RichText);
  // The question may carry its own line breaks and list items; anything else is shown as text.
  const std::string l = Text("l"), t = Text("t");
  QString html;
  // The label goes into rich text, so its special characters are escaped; it stands in blue above
  // the question.
  if (!l.empty()) html = QStringLiteral("<span style=\"color:#0080FF\">%1</span>").arg(UTF8ToStr(l).toHtmlEscaped());
  if (!t.empty()) {
    const QString q = t.find("<br>") != std::string::npos ? UTF8ToStr(t) : UTF8ToStr(t).toHtmlEscaped();
    html += (html.isEmpty() ? QString() : QStringLiteral("<br>")) + q;
  }
  title_->setText(html);
  title_->setVisible(!html.isEmpty());
  body_->addWidget(title_);
  if (const std::string condition = Text("condition"); !condition.empty()) {
    // Tested here against the state at the time the box is made; GetAnswer returns nothing while
    // the stored outcome is false.
    conditionHolds_ = list.CheckCondition(condition);
    setVisible(conditionHolds_);
  }
}

// A single string counts as a list of one, and elements that are not strings become JSON text:
// ["a",2] gives "a" and "2". A missing key or another kind of value gives no choices.
std::vector<std::string> TTolvaListView::Choices(const char* key) const {
  std::vector<std::string> out;
  const json::value* v = definition_.if_contains(key);
  if (v && v->is_string()) {
    out.emplace_back(v->as_string());
  } else if (v && v->is_array()) {
    for (const auto& e : v->as_array()) out.push_back(e.is_string() ? std::string(e.as_string()) : json::serialize(e));
  }
  return out;
}

std::string TTolvaListView::Text(const char* key) const { return WizardBoxText(definition_, key); }

void TTolvaListView::SetAnswerText(const std::string& answer, bool report) {
  // Stored before the callback runs, so the owner already reads the new answer through GetAnswer.
  answer_ = answer;
  if (report && onAnswer_) onAnswer_(*this);
}

TWizardResult TTolvaListView::GetAnswer() const {
  TWizardResult r;
  // A failed condition, an empty answer or a missing name gives a default result, so the caller
  // has to expect one without a name.
  if (!conditionHolds_ || answer_.empty() || boxName_.empty()) return r;
  int page = 0;
  if (const json::value* p = definition_.if_contains("page"); p && p->is_number())
    page = static_cast<int>(p->to_number<double>());
  InitWizardResult(r, boxName_, answer_, page);
  return r;
}

TTolvaObjectList::TTolvaObjectList(TCondition condition, QWidget* parent)
    : QWidget(parent), condition_(std::move(condition)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(8, 6, 8, 6);
  layout_->setSpacing(6);
  // The stretch stays the last item and keeps the boxes at the top of the page.
  layout_->addStretch(1);
}

// Returns null for a row that is no JSON object or has an unknown "typ". The box is a child of
// this list, which owns it; the caller must not keep the pointer beyond Clear.
TTolvaListView* TTolvaObjectList::CreateBox(const std::string& row, TTolvaListView::TOnAnswer onAnswer) {
  const json::value v = WizardBoxParse(row);
  if (!v.is_object()) return nullptr;
  const std::string kind = WizardBoxText(v.as_object(), "typ");
  TTolvaListView* box = nullptr;
  if (kind == "radio") box = new TTolvaListViewRadio(*this, std::move(onAnswer), row, this);
  else if (kind == "qe") box = new TTolvaListViewEdt(*this, std::move(onAnswer), row, this);
  else if (kind == "q") box = new TTolvaListViewCmb(*this, std::move(onAnswer), row, this, TWizardComboChain::Single);
  else if (kind == "qdbl")
    box = new TTolvaListViewCmb(*this, std::move(onAnswer), row, this, TWizardComboChain::Chained);
  else if (kind == "qdbla")
    box = new TTolvaListViewCmb(*this, std::move(onAnswer), row, this, TWizardComboChain::Alternative);
  else if (kind == "qdate") box = new TTolvaListViewDate(*this, std::move(onAnswer), row, this);
  else if (kind == "chlist") box = new TTolvaListViewChckList(*this, std::move(onAnswer), row, this);
  else if (kind == "class") box = new TTolvaListViewClassification(*this, std::move(onAnswer), row, this);
  else if (kind == "qcb") box = new TTolvaListViewChck(*this, std::move(onAnswer), row, this);
  else if (kind == "qbtn") box = new TTolvaListViewBtn(*this, std::move(onAnswer), row, this);
  else if (kind == "note") box = new TTolvaListView(*this, std::move(onAnswer), row, this);  // its text only
  else if (kind == "qbtnlng")
    box = new TTolvaListViewLng(*this, std::move(onAnswer), row, this, Languages, Language);
  if (!box) return nullptr;
  // Inserts before the closing stretch: with two boxes the layout counts 3 items, and the new one
  // goes in at 2.
  layout_->insertWidget(layout_->count() - 1, box);
  // Made after the page showed: shown at once unless the box hid itself.
  if (!box->testAttribute(Qt::WA_WState_ExplicitShowHide)) box->show();
  boxes_.push_back(box);
  return box;
}

// Names are not checked for duplicates when boxes are added; the box created first wins.
TTolvaListView* TTolvaObjectList::FindByName(const std::string& name) const {
  for (auto* b : boxes_)
    if (b->BoxName() == name) return b;
  return nullptr;
}

TTolvaListView* TTolvaObjectList::FindByOrder(int order) const {
  for (auto* b : boxes_)
    if (b->Order() == order) return b;
  return nullptr;
}

void TTolvaObjectList::FocusFirstInput() const {
  for (auto* b : boxes_) {
    // Asks about visibility within this list, so it also works before the page itself is shown.
    if (!b->isVisibleTo(this)) continue;
    if (QWidget* input = b->FirstInput(); input && input->focusPolicy() != Qt::NoFocus) input->setFocus();
    // Stops at the first visible box even if that box has no input to focus; later boxes are not
    // tried.
    return;
  }
}

// The boxes are deleted at once, which also takes them out of the layout. A box's own callback
// therefore must not call this: OnComboChange, for one, still writes changing_ after SetAnswerText
// returns.
void TTolvaObjectList::Clear() {
  for (auto* b : boxes_) delete b;
  boxes_.clear();
}
