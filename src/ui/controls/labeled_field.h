// TLabeledField: an input control with its attached label above or beside
// it; the edits, combo boxes and date edits of the windows derive from it.
#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;

class TLabeledField : public QWidget {
  Q_OBJECT
 public:
  enum class LabelPosition { Top, Left };

  // The attached label; made with the caption " " when there is none yet.
  QLabel* Label();
  bool HasLabel() const { return label_ != nullptr; }
  void SetLabelPosition(LabelPosition position);
  // The label's caption (empty without a label).
  QString LabelText() const;
  void SetLabelText(const QString& text);
  // Pixels between the label and the field.
  void SetLabelMargin(int pixels);

 protected:
  explicit TLabeledField(QWidget* parent);
  // The control the user edits; placed after the label.
  void SetField(QWidget* field);

 private:
  QBoxLayout* layout_;
  QLabel* label_ = nullptr;
  QWidget* field_ = nullptr;
  LabelPosition position_ = LabelPosition::Top;
};
