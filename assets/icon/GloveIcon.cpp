#include "GloveIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace assets {
namespace {

// The glove is drawn on a 64 x 64 grid and scaled to the icon's size.
QPainterPath Finger(QPointF base, QPointF tip, double width) {
    QPainterPath line(base);
    line.lineTo(tip);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(line);
}

}  // namespace

QImage DrawGloveIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 64.0, size / 64.0);

    const QPointF bases[4] = {{20, 30}, {28, 28}, {36, 28}, {44, 30}};
    const QPointF tips[4] = {{17, 12}, {27, 7}, {37, 8}, {46, 14}};
    QPainterPath glove;
    glove.addRoundedRect(QRectF(15, 24, 34, 26), 9, 9);  // the palm
    for (int i = 0; i < 4; ++i) glove = glove.united(Finger(bases[i], tips[i], 8.4));
    glove = glove.united(Finger({18, 42}, {7, 31}, 8.8));  // the thumb
    glove = glove.simplified();

    const QColor fabric(38, 102, 196), seam(16, 48, 110), sensor(255, 206, 64);
    p.setPen(QPen(seam, 2.2));
    p.setBrush(fabric);
    p.drawPath(glove);

    // Bend sensors along the fingers, joined at the back of the hand.
    p.setPen(QPen(sensor, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(tips[i] + (bases[i] - tips[i]) * 0.12, bases[i] + QPointF(0, 6));
    p.drawLine(QPointF(9, 33), QPointF(18, 42));
    p.drawLine(QPointF(18, 36), QPointF(46, 36));

    // The cuff.
    p.setPen(QPen(seam, 2.0));
    p.setBrush(QColor(240, 240, 240));
    p.drawRoundedRect(QRectF(17, 48, 30, 12), 3, 3);
    p.end();
    return image;
}

}  // namespace assets
