/*
 * Grabs the primary screen and encodes it as PNG in memory, giving an empty string when any step
 * fails.
 */
#include "ui/screen_picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

std::string GrabScreenPng() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  // Window 0 stands for the whole screen.
  const QPixmap picture = screen->grabWindow(0);
  if (picture.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return {};
  return bytes.toStdString();
}
