// Small routines for pictures: icons from the program's pictures, a grid of
// pictograms, tiling and resizing images, image data addresses for HTML,
// the program icon and the check of a company logo. Main thread.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class QPainter;
class QWidget;

// The named picture as an icon; an empty icon when there is none.
QIcon IconFromPictures(const QString& name);
// The program's icon.
QIcon LoadMainIcon();
// Draws the named pictures row by row, each in a cell of imageSize + 45
// pixels (names without a picture take no cell); the rows needed, at most 3.
int DrawImageGrid(QPainter& painter, int left, int top, int imageSize, int width, const QStringList& names);
// Draws source into rect of target, then adds source's alpha to target's there (capped at 255).
void DrawPngWithAlpha(const QImage& source, QImage& target, const QRect& rect);
// The images side by side, perRow to a row; the first image sets the cell size.
QImage TilePngImages(const QList<QImage>& images, int perRow);
// A bilinear resize of an RGB or RGBA image; raises ETolvaException for other kinds.
QImage ResizePng(const QImage& image, int width, int height);
// "data:image/<type>;base64,..." or, unless addressOnly, an <img> element with it.
std::string ImageDataURI(const QByteArray& bytes, const std::string& width, const std::string& height,
                         bool addressOnly, const std::string& imageType);
// Whether a refused picture is reported to the user.
enum class TPngCheck : std::uint8_t { ShowRefusal, Silent };
// Whether the file is a PNG with transparency; otherwise Err_invalidPNG is
// shown (unless Silent) and the answer is false.
bool IsTransparentPng(QWidget* owner, const QString& path, TPngCheck check);
