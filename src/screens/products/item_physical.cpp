// The product editor's physical and transport data: the VOC calculator on
// the VOC field, the exposure limits kept in step with the components' CAS
// numbers, and the transport fields and label pictures of the UN entry.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <boost/json.hpp>
#include <charconv>

#include "foundation/json_arrays.h"
#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/adr_info.h"
#include "records/pel_npk.h"
#include "screens/products/item_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/editor_field.h"
#include "ui/theme/picture_store.h"
#include "ui/translation_rows.h"

namespace json = boost::json;

namespace {

// The shown-only transport fields: control, translator key fallback.
struct TAdrTextDef {
  const char* name;
  const char* fallback;
};
// The order is tied to the texts array in ShowTransportData, which is matched to this table by
// index. A field added or moved here needs the same place there.
constexpr TAdrTextDef kAdrTexts[] = {
    {"edt_adrc", "Třída ADR"}, {"edt_klkod", "Klasifikační kód"}, {"edt_obsk", "Obalová skupina"},
    {"edt_lq1", "LQ"},         {"edt_lq2", "EQ"},
};
// The editor's field layout: label room and input width in units of "XX".
constexpr int kPhysicalLabelUnits = 9;
constexpr int kPhysicalInputUnits = 14;
constexpr int kPhysicalLabelGap = 6;
// Slot i receives list i of PelNPKToJSON, so "expozice" holds the npk list. Reordering the names
// would write limits into the wrong fields.
constexpr const char* kLimitFields[] = {"exp_limit", "expozice", "oel", "stel"};

// "%g" without the C locale: 1100, 0.5, 1e+06.
std::string PhysicalShortNumber(double value) {
  // Six significant digits with sign, point and exponent fit well within 32 characters. to_chars
  // writes no terminating zero, so the string is built from the returned end.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

// --- transport data

void TItemForm::BuildTransportView() {
  // The presence of edt_adrc marks the view as built, so a second call adds nothing. The values
  // stay empty until ShowTransportData fills them.
  QGroupBox* box = GroupBox(QStringLiteral("gb_adr"));
  if (!box || box->findChild<TEditBtn*>(QStringLiteral("edt_adrc"))) return;
  auto* grid = static_cast<QGridLayout*>(box->layout());
  // A reference, so that row++ below also advances the count kept in boxRows_ and later rows of
  // this box start under the pictures.
  int& row = boxRows_[box];
  // Shown like the editor's own fields: a captioned, read-only edit of the same widths.
  for (const TAdrTextDef& def : kAdrTexts) {
    auto* edit = new TEditBtn(box);
    SetupEditBtn(edit, ekReadOnly, 0);
    edit->setObjectName(QLatin1String(def.name));
    edit->Edit()->setObjectName(QLatin1String(def.name));
    edit->SetLabelPosition(TLabeledField::LabelPosition::Left);
    edit->SetLabelText(Text(def.name, def.fallback));
    // The label gives up the 6 pixels that the margin adds back, so label and gap together stay 9
    // units wide.
    edit->Label()->setFixedWidth(kPhysicalLabelUnits * Unit() - kPhysicalLabelGap);
    edit->SetLabelMargin(kPhysicalLabelGap);
    edit->setFixedWidth((kPhysicalLabelUnits + kPhysicalInputUnits) * Unit());
    grid->addWidget(edit, row++, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
  }
  auto* pictures = new QHBoxLayout;
  for (std::size_t i = 0; i < adrImages_.size(); ++i) {
    adrImages_[i] = new QLabel(box);
    adrImages_[i]->setObjectName(QStringLiteral("AdrImage%1").arg(i));
    adrImages_[i]->setFixedSize(6 * Unit(), 6 * Unit());
    adrImages_[i]->hide();
    pictures->addWidget(adrImages_[i]);
  }
  pictures->addStretch(1);
  grid->addLayout(pictures, row++, 0, 1, 2);
}

// Reads the UN entry, unit, amount and hazard codes from the editor and shows what they give.
// Pictures are hidden and their names cleared before the first return, so no label of an earlier
// entry stays when the new one has none.
void TItemForm::ShowTransportData() {
  for (QLabel* image : adrImages_)
    if (image) image->hide();
  adrPictures_.clear();
  QGroupBox* box = GroupBox(QStringLiteral("gb_adr"));
  const TEditorField* adr = FieldOf("adr");
  if (!box || !adr) return;
  const std::string id = StripBrackets(AllControls().GetObject(adr->Control())->Value);
  TAllData& registry = table_->Registry();
  const TEditorField* unit = FieldOf("jn");
  const TEditorField* amount = FieldOf("baleni");
  const std::string unitText = unit ? unit->Text().toStdString() : JsonMemberText(data_->Records[0].Document, "jn");
  const std::string hText = CurrentHCodes();
  double packageAmount = 0;
  if (amount && !TryUTF8ToFloatAny(TrimUTF8(amount->Text().toStdString()), packageAmount)) packageAmount = 0;
  TADRInfo info;
  // With an empty entry info keeps its defaults, and the loop below still runs, so the texts of
  // the entry shown before are overwritten.
  if (!TrimUTF8(id).empty()) {
    try {
      LoadADRInfo(registry, info, id, unitText, TADRSource::Local, registry.State().GetLanguage(), hText, packageAmount);
    } catch (ETolvaException& e) {
      e.ShowError();
    }
  }
  const QString texts[] = {info.ADRClass, info.KlasKod, info.ObSkupina, info.lq1, info.lq2};
  for (std::size_t i = 0; i < std::size(kAdrTexts); ++i)
    if (auto* edit = box->findChild<TEditBtn*>(QLatin1String(kAdrTexts[i].name))) edit->setText(texts[i]);
  if (TrimUTF8(id).empty() || info.UN.isEmpty()) return;
  adrPictures_ = ADRLabelList(info, ADRNeedsFishMark(registry, info, unitText, hText, packageAmount) ? TFishMark::With : TFishMark::Without);
  // Four places: the labels first, the environmental mark after them.
  for (std::size_t i = 0; i < adrImages_.size() && i < adrPictures_.size(); ++i) {
    QLabel* image = adrImages_[i];
    if (!image) continue;
    image->setPixmap(PictureIcon(QString::fromStdString(adrPictures_[i])).pixmap(image->size()));
    image->setToolTip(QString::fromStdString(adrPictures_[i]));
    image->show();
  }
}

// --- VOC calculator

void TItemForm::BuildVocCalculator() {
  auto* voc = qobject_cast<TEditBtn*>(FieldControl("voc"));
  if (!voc || voc->Button()->menu()) return;
  voc->SetButtonVisible(true);
  voc->Button()->setObjectName(QStringLiteral("btnvoc"));
  voc->Button()->setFixedWidth(20);  // pixels: the 16-pixel calculator picture and its frame
  voc->Button()->setIcon(PictureIcon(QStringLiteral("CALCULATOR")));
  auto* menu = new QMenu(voc->Button());
  menu->setObjectName(QStringLiteral("vocpopup"));
  // The position of a caption selects the calculation: 0 is grams per litre, 1 is kilograms per
  // kilogram. A translation must keep this order.
  QStringList captions = JSONToStringList(TranslatorFieldText(&table_->Registry(), "edt_voc", "v"));
  if (captions.isEmpty()) captions = {QStringLiteral("g/l"), QStringLiteral("kg/kg")};
  for (int i = 0; i < captions.size(); ++i)
    menu->addAction(captions[i], this, [this, i] { VocCalculate(i); });
  voc->Button()->setMenu(menu);
  voc->Button()->setPopupMode(QToolButton::InstantPopup);
  voc->Button()->setEnabled(canEdit_);
  if (!canEdit_) voc->Button()->setToolTip(QString());
}

// Replaces the value typed in the VOC field with its percentage by weight. 84 g/l at a density of
// 1.2 gives a maximum of 1200 and 84 / 1200 * 100 = 7; 0.07 kg/kg gives 7 as well.
void TItemForm::VocCalculate(int tag) {
  TEditorField* voc = FieldOf("voc");
  auto* edit = qobject_cast<TEditBtn*>(FieldControl("voc"));
  if (!voc || !edit || TrimUTF8(voc->Text().toStdString()).empty()) return;
  double a = 0;
  TryUTF8ToFloatAny(TrimUTF8(voc->Text().toStdString()), a);
  const TEditorField* density = FieldOf("hustota");
  const QString densityText = density ? density->Text().trimmed() : QString();
  // A density given as a range counts with its upper end; an empty one becomes 0 and is caught
  // below.
  const double d = densityText.isEmpty() ? 0 : RangeEndValue(densityText, TRangeEnd::Upper, 0);
  // Only g/l needs the density, which is part of the divisor; kg/kg works without it.
  if (tag == 0 && d == 0) {
    ETolvaException e(TError::Err_Zero_Value, {density ? density->Label().toStdString() : std::string("hustota")});
    // The page is opened first, so that the density field is visible when it gets the focus.
    ActivateTab(2);
    if (auto* dEdit = qobject_cast<TEditBtn*>(FieldControl("hustota"))) dEdit->Edit()->setFocus();
    e.ShowError();
    return;
  }
  double maximum = 0;
  std::string unit;
  // A litre cannot hold more VOC than it weighs, d * 1000 grams; a kilogram cannot hold more than
  // 1 kg.
  if (tag == 0) {
    maximum = d * 1000;
    unit = "g";
  } else if (tag == 1) {
    maximum = 1;
    unit = "kg";
  }
  if (a > maximum) {
    ETolvaException e(TError::Err_Limit_range,
                      {"(0 - " + PhysicalShortNumber(maximum) + ") " + unit});
    edit->Edit()->selectAll();
    e.ShowError();
    edit->Edit()->setFocus();
    return;
  }
  if (tag != 0 && tag != 1) return;
  const double percent = tag == 0 ? a / maximum * 100 : a * 100;
  voc->Write(FloatToUTF8(percent));
  FieldChanged(edit);
}

// --- exposure limits in step with the composition

void TItemForm::LoadExposureLimits() {
  // Fills exposureLimits_ from the stored document, not from the fields. The methods below change
  // this same set in place when components come and go.
  TAllData& registry = table_->Registry();
  LoadPelNPKInfo(registry, exposureLimits_, json::serialize(data_->Records[0].Document), registry.State().GetLanguage());
}

void TItemForm::RefreshExposureLimits() {
  // Writes the whole set back, not just the changed entries, and marks the fields it finds as
  // modified.
  const std::array<std::string, 4> lists = PelNPKToJSON(exposureLimits_);
  // PelNPKToJSON: pel, npk, oel, stel, the order of kLimitFields.
  for (std::size_t i = 0; i < lists.size(); ++i) {
    TEditorField* field = FieldOf(kLimitFields[i]);
    if (!field) continue;
    field->Write(lists[i]);
    MarkModified(field->Control(), true);
  }
}

void TItemForm::ComponentLimitsChanged(const std::string& cas, TComponentChange change) {
  if (TrimUTF8(cas).empty() || !FieldOf("exp_limit")) return;
  if (change == TComponentChange::Added) AddPelNPKForCAS(table_->Registry(), exposureLimits_, cas);
  else RemovePelNPKForCAS(exposureLimits_, cas);
  RefreshExposureLimits();
}

// Rebuilds exposureLimits_ from the IDs now in the four fields, so that a later change of the
// components starts from the user's choice.
void TItemForm::ExposureLimitPicked() {
  const auto value = [this](const char* name) {
    const TEditorField* field = FieldOf(name);
    return field ? AllControls().GetObject(field->Control())->Value : std::string();
  };
  TAllData& registry = table_->Registry();
  // The order here is pel, npk, stel, oel, with the last two swapped against kLimitFields.
  LoadPelNPKByIDs(registry, exposureLimits_, value("exp_limit"), value("expozice"), registry.State().GetLanguage(),
                  value("stel"), value("oel"));
}
