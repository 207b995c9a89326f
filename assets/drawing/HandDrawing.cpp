#include "HandDrawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>
#include <QVector>
#include <cmath>

namespace assets {
namespace {

// One digit, tip first: tip, then each joint down to the base of its
// metacarpal at the carpus. Fingers have three phalanges, the thumb two.
struct Digit {
    QVector<QPointF> points;
    double width;  // of the flesh at the base; it narrows toward the tip
};

const Digit kLittle{{{44, 52}, {62, 57}, {82, 62}, {116, 72}, {186, 100}}, 19};
const Digit kRing{{{18, 90}, {40, 92}, {64, 95}, {110, 101}, {186, 112}}, 21};
const Digit kMiddle{{{14, 128}, {36, 128}, {61, 128}, {108, 128}, {186, 124}}, 22};
const Digit kIndex{{{22, 164}, {44, 162}, {70, 159}, {112, 154}, {186, 136}}, 21};
const Digit kThumb{{{176, 215}, {184, 198}, {197, 176}, {205, 149}}, 23};

const QColor kSkin(214, 214, 214);
const QColor kSkinEdge(120, 120, 120);
const QColor kBone(168, 168, 168);
const QColor kBoneEdge(96, 96, 96);
const QColor kInk(0, 0, 0);

QPainterPath Stroke(const QVector<QPointF>& line, double width) {
    QPainterPath path(line.front());
    for (int i = 1; i < line.size(); ++i) path.lineTo(line[i]);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// The flesh of a digit: round segments that narrow toward the tip.
QPainterPath DigitFlesh(const Digit& d, int jointsOutsidePalm) {
    QPainterPath flesh;
    for (int i = 0; i < jointsOutsidePalm; ++i) {
        const double w = d.width * (0.82 + 0.18 * i / jointsOutsidePalm);
        flesh = flesh.united(Stroke({d.points[i], d.points[i + 1]}, w));
    }
    return flesh;
}

// The skin between two neighbouring fingers, up to a third of their first phalanx.
QPainterPath Web(const Digit& a, const Digit& b) {
    const QPointF a0 = a.points[3], b0 = b.points[3];
    const QPointF a1 = a0 + (a.points[2] - a0) * 0.3, b1 = b0 + (b.points[2] - b0) * 0.3;
    const QPointF intoPalm(14, 0);
    QPainterPath web(a0 + intoPalm);
    web.lineTo(a1);
    web.quadTo((a1 + b1) / 2 + (a0 + b0 - a1 - b1) * 0.25, b1);
    web.lineTo(b0 + intoPalm);
    web.closeSubpath();
    return web;
}

QPainterPath Silhouette() {
    QPainterPath hand;
    for (const Digit* d : {&kLittle, &kRing, &kMiddle, &kIndex})
        hand = hand.united(DigitFlesh(*d, 3));
    hand = hand.united(DigitFlesh(kThumb, 3));
    hand = hand.united(Web(kLittle, kRing));
    hand = hand.united(Web(kRing, kMiddle));
    hand = hand.united(Web(kMiddle, kIndex));

    QPainterPath palm;
    palm.moveTo(112, 63);
    palm.cubicTo(150, 68, 185, 78, 212, 96);  // back of the hand to the wrist
    palm.lineTo(284, 100);                    // forearm, upper edge
    palm.lineTo(284, 150);
    palm.lineTo(218, 150);                       // forearm, lower edge
    palm.cubicTo(216, 162, 214, 174, 206, 186);  // the mound of the thumb
    palm.cubicTo(186, 178, 150, 170, 118, 162);  // the web of the thumb
    palm.cubicTo(116, 140, 116, 110, 116, 90);   // along the bases of the fingers
    palm.cubicTo(116, 80, 115, 70, 112, 63);
    palm.closeSubpath();
    return hand.united(palm).simplified();
}

// A bone between two joints, shortened at both ends to leave the joint space.
void Bone(QPainter& p, QPointF a, QPointF b, double width) {
    const QPointF d = b - a;
    const double gap = 2.2;
    const double length = std::hypot(d.x(), d.y());
    const QPointF u = d / length;
    QPen pen(kBoneEdge, width + 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(a + u * gap, b - u * gap);
    pen.setColor(kBone);
    pen.setWidthF(width);
    p.setPen(pen);
    p.drawLine(a + u * gap, b - u * gap);
}

void Bones(QPainter& p, const Digit& d, int phalanges) {
    const int n = d.points.size();
    for (int i = 0; i + 1 < n; ++i) {
        const bool metacarpal = i == phalanges;
        Bone(p, d.points[i], d.points[i + 1],
             metacarpal ? 6.5 : 6.0 - 0.8 * (phalanges - 1 - i) * 0.5);
    }
}

void Carpus(QPainter& p) {
    // Eight small bones in two rows between the metacarpals and the forearm.
    const QPointF centres[] = {{193, 102}, {195, 114}, {196, 126}, {197, 139},
                               {206, 106}, {208, 119}, {209, 132}, {206, 145}};
    p.setPen(QPen(kBoneEdge, 1.0));
    p.setBrush(kBone);
    for (const QPointF& c : centres) p.drawEllipse(c, 5.0, 5.6);
    // The ends of the two forearm bones.
    Bone(p, {218, 112}, {290, 114}, 10);
    Bone(p, {218, 135}, {290, 136}, 12);
}

void Leader(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(kInk, 1.0));
    p.drawLine(from, to);
    p.setBrush(kInk);
    p.drawEllipse(to, 1.3, 1.3);
}

}  // namespace

QImage DrawHandDrawing() {
    QImage image(kHandDrawingWidth, kHandDrawingHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    p.setPen(QPen(kSkinEdge, 1.2));
    p.setBrush(kSkin);
    p.drawPath(Silhouette());

    for (const Digit* d : {&kLittle, &kRing, &kMiddle, &kIndex}) Bones(p, *d, 3);
    Bones(p, kThumb, 2);
    Carpus(p);

    QFont font("DejaVu Sans");
    font.setPixelSize(9);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    p.setPen(kInk);

    // Joints between the phalanges, shown on the little finger.
    p.drawText(QPointF(3, 10), QString::fromUtf8("Articulations interphalangiennes"));
    Leader(p, {48, 12}, kLittle.points[1]);
    Leader(p, {66, 12}, kLittle.points[2]);
    // The joint at the base of the little finger.
    p.drawText(QPointF(101, 24), QString::fromUtf8("Articulation métacarpo-phalangienne"));
    Leader(p, {122, 26}, kLittle.points[3]);
    // The metacarpals and the carpus, right of the palm.
    p.drawText(QPointF(226, 56), QString::fromUtf8("Métacarpes"));
    Leader(p, {240, 59}, {150, 106.8});
    Leader(p, {240, 59}, {150, 125.8});
    p.drawText(QPointF(240, 180), QString::fromUtf8("Carpe"));
    Leader(p, {250, 171}, {207, 145});
    // The three phalanges of the index finger, each word led to its bone.
    const QString phalanges = QString::fromUtf8("Phalanges : distale, moyenne, proximale");
    const QPointF baseline(3, 237);
    p.drawText(baseline, phalanges);
    const QFontMetricsF metrics(font);
    const char* const words[3] = {"distale", "moyenne", "proximale"};
    for (int i = 0; i < 3; ++i) {
        const QString word = QString::fromUtf8(words[i]);
        const int at = phalanges.indexOf(word);
        const double centre = baseline.x() + metrics.horizontalAdvance(phalanges.left(at)) +
                              metrics.horizontalAdvance(word) / 2;
        Leader(p, {centre, baseline.y() - metrics.ascent() - 1},
               (kIndex.points[i] + kIndex.points[i + 1]) / 2);
    }
    p.end();
    return image;
}

}  // namespace assets
