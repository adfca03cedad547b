/*
 * Works out the values the small dialogs open with and writes accepted answers back to the curve.
 * The Open routines prefer the curve's own settings and otherwise fall back on stored preferences.
 * The Apply routines run the other way: text saves its preferences only when there is a curve,
 * nicks save theirs even without one. The remaining helpers convert between control positions,
 * sizes and stored numbers.
 */
#include "shape_editor/FitDialogs.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "shape_editor/FitShap2.h"

// A field opened at 3 and left alone gives 0; changed to 5 it gives 7.
int32_t CurveTypeNewCount(int32_t opened, int32_t field) {
  return field == opened ? 0 : field + 2;
}

TextDialogValues OpenTextValues(const Curve* curve) {
  TextDialogValues v;
  if (!curve) return v;
  if (curve->text()) v.text = curve->text()->substr(0, 100);
  if (curve->textStyle()) {
    v.style = *curve->textStyle();
    return v;
  }
  v.style.kind = 1;
  v.style.height = TextSizePref.get();
  v.style.across = TextAcrossPref.get();
  v.style.along = 0;
  v.style.textOnly = 1;
  // A curve running right to left would show its text upside down.
  if (curve->startPoint.x >= curve->endPoint.x)
    v.style.otherEnd = v.style.rotate180 = v.style.otherSide = 1;
  return v;
}

void ApplyTextValues(Curve* curve, const TextDialogValues& values) {
  if (!curve) return;
  std::string text = values.text.substr(0, 100);
  TextSizePref.set(values.style.height);
  TextAcrossPref.set(values.style.across);
  if (!text.empty()) {
    curve->setHasText(1);
    SetCurveText(curve, text);
    if (!curve->textStyle()) curve->setTextStyle(new TextStyle);
    *curve->textStyle() = values.style;
    curve->textStyle()->kind = 1;
  } else {
    // The pointer is cleared straight after the delete, so the curve is not left holding a freed
    // style.
    delete curve->textStyle();
    curve->setTextStyle(nullptr);
    curve->setHasText(0);
  }
}

NickBlock OpenNickValues(const Curve* curve) {
  if (curve && curve->nicks()) return *curve->nicks();
  NickBlock b;
  b.size = NickSizePref.get();
  b.anglePerNick = NickAnglePref.get();
  b.balance = NickMixPref.get();
  return b;
}

void ApplyNickValues(Curve* curve, const NickBlock& values) {
  NickSizePref.set(values.size);
  NickAnglePref.set(values.anglePerNick);
  NickMixPref.set(values.balance);
  if (!curve) return;
  if (!curve->nicks()) curve->setNicks(new NickBlock);
  *curve->nicks() = values;
  curve->extraFlags |= 1;
}

// Rounds to quarters: 0.6 gives position 2, which NickMixOfPosition turns back into 0.5.
int NickScrollPosition(double mix) {
  return std::clamp(static_cast<int>(std::lround(4 * mix)), 0, 4);
}

double NickMixOfPosition(int position) {
  return std::clamp(position, 0, 4) / 4.0;
}

int RotateFormWidth(int baseWidth, int promptPixels) {
  return baseWidth + std::max(0, promptPixels - 130);
}
