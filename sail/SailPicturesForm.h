#pragma once
// The pictures of the design windows' icon buttons, drawn by the program: a small sail with
// the part that the button works on drawn over it in red.
#include <QIcon>

class QToolButton;

enum class SailPicture {
  // The shaping window's curves.
  Depth,
  DepthPosition,
  Twist,
  SideMastBend,
  MastBend,
  LuffHollow,
  LeechHollow,
  MastGirth,
  FootRound,
  ForwardDepth,
  AftDepth,
  GaffRound,
  ForwardPosition,
  AftPosition,
  TopLeft,
  TopRight,
  // The design window's views.
  MouldView,
  GridView,
  PanelsView,
  DevelopedView,
  SolidView,
  // The sail seen from behind, the rotation that the view's side button sets.
  FromBehind,
};

// `bspline`: the curve drawn with its control polygon, as the B-spline chords edit it.
QIcon DrawSailPicture(SailPicture picture, bool bspline = false, int size = 32);
// The button shows the picture alone; `words`, the user's name for it, are its hint and
// its caption wherever the style shows no pictures.
void ShowSailPicture(QToolButton* button, SailPicture picture, const QString& words,
                     bool bspline = false);
