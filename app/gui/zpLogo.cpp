/*
 * Paints the program's emblem with QPainter, with no image file. PaintEmblem draws in a fixed 32
 * by 32 unit square. DrawEmblem scales that square to any pixel size. DrawLogo puts the emblem at
 * the left and the name beside it. TzpClickableImage turns a left click into a Clicked signal.
 */
#include "app/gui/zpLogo.h"

#include <QFont>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tolvane {

namespace {

const QColor kPageColour(0xfa, 0xfa, 0xf5);
const QColor kInkColour(0x1f, 0x4e, 0x79);
const QColor kAccentColour(0xe0, 0x7a, 0x1f);

// In a 32 x 32 square: the page, its fold, two lines of text and a picture
// corner, so that the emblem reads as "page into picture".
void PaintEmblem(QPainter& painter) {
    // The corner from (20, 2) to (27, 9) is cut off to leave room for the folded corner.
    QPainterPath page;
    page.moveTo(5, 2);
    page.lineTo(20, 2);
    page.lineTo(27, 9);
    page.lineTo(27, 30);
    page.lineTo(5, 30);
    page.closeSubpath();
    painter.setPen(QPen(kInkColour, 1.5));
    painter.setBrush(kPageColour);
    painter.drawPath(page);
    painter.drawPolyline(QPolygonF({QPointF(20, 2), QPointF(20, 9), QPointF(27, 9)}));
    painter.drawLine(QPointF(9, 12), QPointF(22, 12));
    painter.drawLine(QPointF(9, 16), QPointF(18, 16));
    QLinearGradient sky(0, 19, 0, 28);
    sky.setColorAt(0, kAccentColour.lighter(140));
    sky.setColorAt(1, kAccentColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawPolygon(QPolygonF({QPointF(9, 27), QPointF(15, 20), QPointF(19, 24), QPointF(22, 21),
                                   QPointF(24, 27)}));
}

}  // namespace

QPixmap DrawEmblem(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // This maps the 32-unit square onto the pixmap; for example, a size of 64 scales by 2.
    painter.scale(size / 32.0, size / 32.0);
    PaintEmblem(painter);
    return pixmap;
}

QPixmap DrawLogo(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, DrawEmblem(height));
    QFont font = painter.font();
    font.setBold(true);
    // The integer division gives, for example, 20 pixels for a height of 32.
    font.setPixelSize(height * 5 / 8);
    painter.setFont(font);
    painter.setPen(kInkColour);
    // The text box starts 4 pixels right of the square emblem. For the window's 130 by 32 logo, it
    // starts at x 36 and is 94 pixels wide.
    painter.drawText(QRect(height + 4, 0, width - height - 4, height), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tolvane"));
    return pixmap;
}

void TzpClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only inside the label, so pressing, dragging out and releasing does not
    // emit Clicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace tolvane
