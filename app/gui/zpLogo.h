// The program's emblem: a page with a folded corner turning into a picture,
// drawn in code so that no image file has to travel with the program. The
// window shows it as a link to the project's web page, and uses it as the
// window icon.
#pragma once

#include <QLabel>
#include <QPixmap>

namespace tolvane {

// The emblem alone, in a square of `size` pixels.
QPixmap DrawEmblem(int size);
// The emblem followed by the program's name, `width` x `height` pixels.
QPixmap DrawLogo(int width, int height);

// A picture that reacts to a click of the left button.
class TzpClickableImage : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tolvane
