#include "ui/Image32.h"

#include <QImage>
#include <QPainter>

TImage32::TImage32(QWidget* parent) : QWidget(parent) {
    Bmp.SetTextRenderer(&Text);
    // The bitmap covers the view; there is no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage32::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = Bmp.Width();
    const int h = Bmp.Height();
    if (w > 0 && h > 0) {
        // RGB32 shows the pixels opaquely whatever their alpha byte holds.
        const QImage image(reinterpret_cast<const uchar*>(Bmp.Bits()), w, h,
                           static_cast<qsizetype>(w) * 4, QImage::Format_RGB32);
        painter.drawImage(QPoint(0, 0), image);
    }
    // Any part of the view that the bitmap does not reach (only between a resize and the
    // bitmap following it).
    const QColor back = palette().color(QPalette::Window);
    if (width() > w) painter.fillRect(w, 0, width() - w, height(), back);
    if (height() > h) painter.fillRect(0, h, std::min(w, width()), height() - h, back);
}

void TImage32::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (OnResize) OnResize();
}
