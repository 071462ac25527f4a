#include "shell/caps_lock_panel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <filesystem>
#include <fstream>

bool CapsLockLit(const std::string& ledFolder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ledFolder, ec)) {
    if (entry.path().filename().string().find("capslock") == std::string::npos) continue;
    std::ifstream file(entry.path() / "brightness");
    int brightness = 0;
    if (file >> brightness && brightness > 0) return true;
  }
  return false;
}

TCapsLockPanel::TCapsLockPanel(QLabel* panel, std::string ledFolder)
    : QObject(panel), ledFolder_(std::move(ledFolder)) {
  // A label of its own inside the panel: clearing the bar's panels keeps it.
  panel_ = new QLabel(QStringLiteral("CAPS"), panel);
  panel_->setObjectName(QStringLiteral("CapsLock"));
  panel_->setAlignment(Qt::AlignCenter);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  qApp->installEventFilter(this);
  Refresh();
}

void TCapsLockPanel::Refresh() {
  on_ = CapsLockLit(ledFolder_);
  if (!panel_) return;
  panel_->setEnabled(on_);
  // The program's style sheet gives every label one text colour, disabled or
  // not: the unlit state needs its own, or "CAPS" looks lit.
  panel_->setStyleSheet(on_ ? QString() : QStringLiteral("color: palette(mid);"));
}

bool TCapsLockPanel::eventFilter(QObject* watched, QEvent* event) {
  // The light changes after the key: the release reads the new state.
  if ((event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_CapsLock) ||
      (event->type() == QEvent::ApplicationActivate && watched == qApp))
    Refresh();
  return QObject::eventFilter(watched, event);
}
