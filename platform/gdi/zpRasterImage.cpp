/*
 * Implements TzpRasterImage over QImage, together with two helpers that build new images from a
 * picture. One table pairs each of our formats with its Qt format and is searched in both
 * directions: by ToQt when images are made or converted, and by Format when a Qt image's layout is
 * reported. Framed and Turned paint the picture with a QPainter onto a fresh opaque RGB32 image
 * filled with a colour.
 */
#include "platform/gdi/zpRasterImage.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace tolvane {

namespace {

// The Qt formats of ours; rfOther has none (it only comes in).
constexpr struct {
    TzpRasterFormat Format;
    QImage::Format Qt;
} kFormats[] = {
    {TzpRasterFormat::rfNone, QImage::Format_Invalid},
    {TzpRasterFormat::rfAlpha8, QImage::Format_Alpha8},
    {TzpRasterFormat::rfRGB32, QImage::Format_RGB32},
    {TzpRasterFormat::rfARGB32, QImage::Format_ARGB32},
};

// rfOther is absent from the table, so it maps to Format_Invalid just as rfNone does; callers tell
// the two apart themselves.
QImage::Format ToQt(TzpRasterFormat format) {
    for (const auto& entry : kFormats)
        if (entry.Format == format) return entry.Qt;
    return QImage::Format_Invalid;
}

}  // namespace

TzpRasterImage::TzpRasterImage(int width, int height, TzpRasterFormat format) {
    const QImage::Format qt = ToQt(format);
    if (qt != QImage::Format_Invalid && width > 0 && height > 0) FImage = QImage(width, height, qt);
}

// A null QImage has Format_Invalid and so reads as rfNone. Any layout not in the table, such as
// premultiplied ARGB, reads as rfOther.
TzpRasterFormat TzpRasterImage::Format() const {
    for (const auto& entry : kFormats)
        if (entry.Qt == FImage.format()) return entry.Format;
    return TzpRasterFormat::rfOther;
}

TzpRasterImage TzpRasterImage::Converted(TzpRasterFormat format) const {
    const QImage::Format qt = ToQt(format);
    // Asking for rfNone gives the null image, while asking for rfOther leaves the pixels as they
    // are and returns a copy of this image.
    if (qt == QImage::Format_Invalid) return format == TzpRasterFormat::rfNone ? TzpRasterImage() : *this;
    return TzpRasterImage(FImage.convertToFormat(qt));
}

TzpRasterImage TzpRasterImage::Scaled(int width, int height) const {
    return TzpRasterImage(FImage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

TzpRasterImage TzpRasterImage::Mirrored(bool horizontally, bool vertically) const {
    return TzpRasterImage(FImage.mirrored(horizontally, vertically));
}

TzpRasterImage Framed(const TzpRasterImage& picture, int left, int top, int right, int bottom, TzpPixel color) {
    // The frame widths add to the picture's size: a 100×50 picture with 10 on each side gives
    // 120×70, with the picture drawn at (10, 10).
    QImage framed(picture.Width() + left + right, picture.Height() + top + bottom, QImage::Format_RGB32);
    if (framed.isNull()) return {};
    framed.fill(QColor(PixelRed(color), PixelGreen(color), PixelBlue(color)));
    {
        QPainter painter(&framed);
        painter.drawImage(left, top, picture.QtImage());
    }
    return TzpRasterImage(std::move(framed));
}

TzpRasterImage Turned(const TzpRasterImage& picture, int degrees, TzpPixel background) {
    QTransform turn;
    // With Qt's downward y axis, a negative angle turns counter-clockwise as seen. The bounds of
    // the turned rectangle size the result: 100×50 at 90 degrees gives 50×100, and at 45 degrees
    // about 106.07 each way, rounded up to 107.
    turn.rotate(-degrees);
    const QRectF bounds = turn.mapRect(QRectF(0, 0, picture.Width(), picture.Height()));
    QImage turned(static_cast<int>(std::ceil(bounds.width())), static_cast<int>(std::ceil(bounds.height())),
                  QImage::Format_RGB32);
    if (turned.isNull()) return {};
    turned.fill(QColor(PixelRed(background), PixelGreen(background), PixelBlue(background)));
    {
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotating about the new image's centre and drawing the picture centred on the origin puts
        // the picture's centre at the result's centre.
        painter.translate(turned.width() / 2.0, turned.height() / 2.0);
        painter.rotate(-degrees);
        painter.drawImage(QPointF(-picture.Width() / 2.0, -picture.Height() / 2.0), picture.QtImage());
    }
    return TzpRasterImage(std::move(turned));
}

}  // namespace tolvane
