/*
 * Paints small sail diagrams into icons. A picture is laid out on a fixed 32 by 32 grid with y
 * growing downwards, and DrawSailPicture scales the painter so that the same coordinates serve any
 * icon size. Draw picks the diagram: usually the sail's outline first, then the part in question
 * on top, built from the helpers for bowed edges, sections and depth marks. The helpers set the
 * pen they need and leave it set, so a case that draws with lines of its own must choose its pen
 * first. ShowSailPicture puts the finished icon on a tool button.
 */
#include "sail/SailPicturesForm.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <cmath>
#include <vector>

namespace {

// The sail in a box of 32 x 32: luff on the left, leech to the right, foot below.
const QPointF Tack(7, 28), Head(9, 3), Clew(27, 28);
// A gaff sail's throat and peak.
const QPointF Throat(7, 11), Peak(21, 3);

const QColor OutlineColour(60, 60, 60);
const QColor PartColour(200, 0, 0);
const QColor SailColour(235, 235, 225);

// The point a share t of the way from a to b; t is not limited, so values outside 0 to 1 run past
// the ends.
QPointF Along(const QPointF& a, const QPointF& b, double t) {
  return a + (b - a) * t;
}

// The luff and leech points of the section at height t (0 foot, 1 head).
QPointF LuffAt(double t) {
  return Along(Tack, Head, t);
}
QPointF LeechAt(double t) {
  return Along(Clew, Head, t);
}

QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
  return pen;
}

// Fills the sail and then takes the brush away again, because a brush left set would also fill the
// curves and boxes drawn over it.
void Outline(QPainter& p, bool gaff = false) {
  QPolygonF sail;
  if (gaff)
    sail << Tack << Throat << Peak << Clew;
  else
    sail << Tack << Head << Clew;
  p.setPen(Pen(OutlineColour, 1));
  p.setBrush(SailColour);
  p.drawPolygon(sail);
  p.setBrush(Qt::NoBrush);
}

// The edge from a to b drawn bowed by `bow` units to the left of its direction.
void BowedEdge(QPainter& p, const QPointF& a, const QPointF& b, double bow) {
  const QPointF d = b - a;
  // With y growing downwards this is the left-hand side as seen on the screen: an edge going up,
  // (0, -26), gives (-26, 0). The two ends must differ, since the vector is divided by its length.
  const QPointF left(d.y(), -d.x());
  const double length = std::hypot(d.x(), d.y());
  QPainterPath path(a);
  // A quadratic curve passes half as far from the chord as its control point does, hence the
  // factor 2: a bow of 3 puts the control point 6 units out and the middle of the curve 3 units
  // out.
  path.quadTo(Along(a, b, 0.5) + left / length * bow * 2, b);
  p.drawPath(path);
}

// A section seen from above at height t: the chord and its curve, deepest at `position`
// (fraction of the chord); with the B-spline polygon when asked.
void Section(QPainter& p, double t, double position, double depth, bool bspline) {
  const QPointF a = LuffAt(t), b = LeechAt(t);
  // Both control points hang 1.4 times the depth below the chord, as a cubic curve reaches three
  // quarters of that offset: depth 5 gives an offset of 7 and a curve 5.25 deep. Along the chord
  // they lie on either side of `position`: 0.45 gives 0.315 and 0.615.
  const QPointF c1 = Along(a, b, position * 0.7) + QPointF(0, depth * 1.4);
  const QPointF c2 = Along(a, b, position + (1 - position) * 0.3) + QPointF(0, depth * 1.4);
  p.setPen(Pen(OutlineColour, 1, Qt::DotLine));
  p.drawLine(a, b);
  QPainterPath path(a);
  path.cubicTo(c1, c2, b);
  p.setPen(Pen(PartColour, 2));
  p.drawPath(path);
  if (!bspline) return;
  p.setPen(Pen(Qt::blue, 1, Qt::DashLine));
  p.drawPolyline(QPolygonF{} << a << c1 << c2 << b);
  p.setPen(Pen(Qt::blue, 1));
  for (const QPointF& q : {c1, c2})
    p.drawRect(QRectF(q - QPointF(1.5, 1.5), QSizeF(3, 3)));
}

// A mark across the section at its deepest point.
void DepthMark(QPainter& p, double t, double position, double depth) {
  const QPointF at = Along(LuffAt(t), LeechAt(t), position);
  p.setPen(Pen(Qt::black, 1.5));
  p.drawLine(at + QPointF(0, -3), at + QPointF(0, depth + 3));
}

void Draw(QPainter& p, SailPicture picture, bool bspline) {
  // Every picture has a case and there is no default; a picture added without a case would leave
  // its icon blank.
  switch (picture) {
  case SailPicture::Depth:
    Outline(p);
    Section(p, 0.45, 0.45, 5, bspline);
    break;
  case SailPicture::DepthPosition:
    Outline(p);
    Section(p, 0.45, 0.4, 4, bspline);
    DepthMark(p, 0.45, 0.4, 4);
    break;
  case SailPicture::Twist:
    Outline(p);
    p.setPen(Pen(PartColour, 2));
    for (int k = 0; k < 3; ++k) {
      const double t = 0.15 + 0.3 * k;
      // The chords lie at heights 0.15, 0.45 and 0.75, and their leech ends are lifted by 0, 1.5
      // and 3 units, so the turn grows towards the head.
      p.drawLine(LuffAt(t), LeechAt(t) + QPointF(0, -1.5 * k));
    }
    break;
  case SailPicture::SideMastBend: {
    // The mast seen from ahead, bending to one side.
    p.setPen(Pen(OutlineColour, 1, Qt::DotLine));
    p.drawLine(QPointF(16, 29), QPointF(16, 3));
    p.setPen(Pen(PartColour, 2.5));
    BowedEdge(p, QPointF(16, 29), QPointF(16, 3), -4);
    p.setPen(Pen(OutlineColour, 1));
    p.drawLine(QPointF(10, 29), QPointF(22, 29));
    break;
  }
  case SailPicture::MastBend:
    Outline(p);
    p.setPen(Pen(PartColour, 2));
    // The luff runs upwards here, so a positive bow goes forward, out of the sail, and the
    // negative one for the luff hollow goes into it.
    BowedEdge(p, Tack, Head, 3);
    break;
  case SailPicture::LuffHollow:
    Outline(p);
    p.setPen(Pen(PartColour, 2));
    BowedEdge(p, Tack, Head, -2.5);
    break;
  case SailPicture::LeechHollow:
    Outline(p);
    p.setPen(Pen(PartColour, 2));
    BowedEdge(p, Clew, Head, -2.5);
    break;
  case SailPicture::MastGirth:
    Outline(p);
    Section(p, 0.45, 0.45, 3, false);
    p.setPen(Pen(PartColour, 2));
    BowedEdge(p, Tack, Head, 3);
    break;
  case SailPicture::FootRound:
    Outline(p);
    p.setPen(Pen(PartColour, 2));
    BowedEdge(p, Tack, Clew, -2.5);
    break;
  case SailPicture::ForwardDepth:
    Outline(p);
    Section(p, 0.45, 0.25, 5, bspline);
    break;
  case SailPicture::AftDepth:
    Outline(p);
    Section(p, 0.45, 0.7, 5, bspline);
    break;
  case SailPicture::GaffRound:
    Outline(p, true);
    p.setPen(Pen(PartColour, 2));
    BowedEdge(p, Throat, Peak, 2.5);
    break;
  case SailPicture::ForwardPosition:
    Outline(p);
    Section(p, 0.45, 0.25, 4, bspline);
    DepthMark(p, 0.45, 0.25, 4);
    break;
  case SailPicture::AftPosition:
    Outline(p);
    Section(p, 0.45, 0.7, 4, bspline);
    DepthMark(p, 0.45, 0.7, 4);
    break;
  case SailPicture::TopLeft:
  case SailPicture::TopRight: {
    Outline(p);
    // The control polygon is drawn whatever `bspline` says, because the ring below needs a control
    // point to mark.
    Section(p, 0.6, picture == SailPicture::TopLeft ? 0.3 : 0.65, 3, true);
    // The control point that the curve moves, ringed.
    const double t = 0.6, at = picture == SailPicture::TopLeft ? 0.21 : 0.75;
    p.setPen(Pen(PartColour, 1.5));
    // The ring repeats the sums in Section and must change with them: 0.3 * 0.7 = 0.21 for the
    // left point, 0.65 + 0.35 * 0.3 = 0.755, taken as 0.75, for the right, and 3 * 1.4 = 4.2 for
    // the offset.
    p.drawEllipse(Along(LuffAt(t), LeechAt(t), at) + QPointF(0, 4.2), 3, 3);
    break;
  }
  case SailPicture::MouldView:
    Outline(p);
    p.setPen(Pen(PartColour, 2));
    p.drawLine(Tack, Head);
    p.setPen(Pen(Qt::blue, 1.5));
    p.drawLine(Head, Clew);
    break;
  case SailPicture::GridView:
    Outline(p);
    p.setPen(Pen(PartColour, 1));
    for (int k = 1; k < 4; ++k) {
      const double t = k / 4.0;
      // A section runs from left to right, so the negative bow makes it sag downwards.
      BowedEdge(p, LuffAt(t), LeechAt(t), -1.5);
      p.drawLine(Along(Tack, Clew, t), Head);
    }
    break;
  case SailPicture::PanelsView:
    Outline(p);
    p.setPen(Pen(PartColour, 1));
    for (int k = 1; k < 6; ++k) {
      const double t = k / 6.0;
      p.drawLine(LuffAt(t), LeechAt(t));
    }
    break;
  case SailPicture::DevelopedView: {
    // The panels laid flat, one above another.
    p.setPen(Pen(PartColour, 1));
    p.setBrush(SailColour);
    for (int k = 0; k < 4; ++k) {
      // Each panel starts 7 units above the one before and is 3 units shorter at both ends: the
      // bottom edges are 24, 18, 12 and 6 units long.
      const double y = 24 - 7 * k, inset = 3 * k;
      QPainterPath panel(QPointF(4 + inset, y + 5));
      panel.lineTo(28 - inset, y + 5);
      panel.quadTo(QPointF(16, y - 1), QPointF(5 + inset, y + 1));
      panel.closeSubpath();
      p.drawPath(panel);
    }
    p.setBrush(Qt::NoBrush);
    break;
  }
  case SailPicture::FromBehind: {
    p.setPen(Pen(OutlineColour, 2));
    p.drawLine(QPointF(8, 30), QPointF(8, 2));
    p.setPen(Pen(PartColour, 3));
    QPainterPath sail(QPointF(8, 3));
    sail.cubicTo(QPointF(20, 10), QPointF(24, 20), QPointF(12, 29));
    p.drawPath(sail);
    break;
  }
  case SailPicture::SolidView: {
    // Tack and clew are at the same height, so the shade changes only across the sail, dark at the
    // luff and light at the leech.
    QLinearGradient shade(Tack, Clew);
    shade.setColorAt(0, QColor(90, 110, 160));
    shade.setColorAt(1, QColor(220, 225, 240));
    p.setPen(Pen(OutlineColour, 1));
    p.setBrush(shade);
    p.drawPolygon(QPolygonF{} << Tack << Head << Clew);
    p.setBrush(Qt::NoBrush);
    break;
  }
  }
}

} // namespace

QIcon DrawSailPicture(SailPicture picture, bool bspline, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  Draw(p, picture, bspline);
  // Painting ends before the pixmap goes into the icon, so that the icon does not copy a pixmap
  // still being painted on.
  p.end();
  return QIcon(pixmap);
}

void ShowSailPicture(QToolButton* button, SailPicture picture, const QString& words, bool bspline) {
  button->setIcon(DrawSailPicture(picture, bspline));
  button->setIconSize(QSize(32, 32));
  button->setText(words);
  button->setToolTip(words);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}
