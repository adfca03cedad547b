#pragma once
// The bitmap behind a canvas, for the widget that shows it and for saving pictures.
#include <QImage>

#include "platform/ui/Canvas.h"

namespace platform {

QImage& CanvasImage(Canvas& canvas);
const QImage& CanvasImage(const Canvas& canvas);

} // namespace platform
