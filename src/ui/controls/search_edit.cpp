/*
 * Puts a search action before the text and turns on Qt's clear button; SearchButton() hands the
 * action out for connecting.
 */
#include "ui/controls/search_edit.h"

#include <QAction>

#include "ui/theme/picture_store.h"

TSearchEdit::TSearchEdit(QWidget* parent) : QLineEdit(parent) {
  searchButton_ = addAction(PictureIcon(QStringLiteral("SEARCH")), QLineEdit::LeadingPosition);
  searchButton_->setObjectName(QStringLiteral("search_button"));
  setClearButtonEnabled(true);
}
