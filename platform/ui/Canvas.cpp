#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/CanvasImage.h"

namespace platform {

namespace {

QRgb ToQRgb(uint32_t colour) {
  return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF));
}

uint32_t FromQRgb(QRgb rgb) {
  return static_cast<uint32_t>(qRed(rgb)) | (static_cast<uint32_t>(qGreen(rgb)) << 8) |
         (static_cast<uint32_t>(qBlue(rgb)) << 16);
}

QImage NewImage(int width, int height) {
  QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QPolygon ToPolygon(const ScreenPoint* points, int count) {
  QPolygon polygon;
  for (int i = 0; i < count; ++i)
    polygon << QPoint(points[i].x, points[i].y);
  return polygon;
}

} // namespace

struct Canvas::Impl {
  QImage image;
  // Figures drawn in XOR or invert mode are painted here first, over their box only, and
  // then combined with the image pixel by pixel.
  QImage scratch;

  uint32_t penColor = 0x000000;
  int penWidth = 1;
  PenStyle penStyle = PenStyle::Solid;
  PenMode penMode = PenMode::Copy;
  uint32_t brushColor = 0xFFFFFF;
  BrushStyle brushStyle = BrushStyle::Solid;
  uint32_t backgroundColor = 0xFFFFFF;
  BackgroundMode backgroundMode = BackgroundMode::Opaque;
  FontSpec font;
  uint32_t fontColor = 0x000000;
  bool hasClip = false;
  QRect clip;
  QPoint pos;

  QRect Bounds() const { return hasClip ? clip.intersected(image.rect()) : image.rect(); }

  // On and off runs of a thin pen's style, in pixels; empty for a solid pen.
  std::vector<int> Pattern() const {
    switch (penStyle) {
    case PenStyle::Dash:
      return {18, 6};
    case PenStyle::Dot:
      return {3, 3};
    case PenStyle::DashDot:
      return {9, 6, 3, 6};
    case PenStyle::DashDotDot:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
    }
  }

  QPen MakePen() const {
    if (penStyle == PenStyle::Clear) return QPen(Qt::NoPen);
    QPen pen(QColor(ToQRgb(penColor)));
    if (penWidth > 1) {
      pen.setWidth(penWidth);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      return pen;
    }
    pen.setWidth(1);
    // A flat end leaves out the end point of a line.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    std::vector<int> pattern = Pattern();
    if (!pattern.empty()) pen.setDashPattern(QList<qreal>(pattern.begin(), pattern.end()));
    return pen;
  }

  QBrush MakeBrush() const {
    QColor colour(ToQRgb(brushColor));
    switch (brushStyle) {
    case BrushStyle::Solid:
      return QBrush(colour);
    case BrushStyle::BDiagonal:
      return QBrush(colour, Qt::BDiagPattern);
    case BrushStyle::Cross:
      return QBrush(colour, Qt::CrossPattern);
    case BrushStyle::DiagCross:
      return QBrush(colour, Qt::DiagCrossPattern);
    default:
      return QBrush(Qt::NoBrush);
    }
  }

  // Qt's own opaque background mode strokes figures differently, so the background of
  // hatches and styled pens is painted in a pass of its own under the figure.
  template <class Draw> void DrawFigure(QPainter& p, bool withPen, bool withBrush, Draw& draw) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    QPen pen = withPen ? MakePen() : QPen(Qt::NoPen);
    QBrush brush = withBrush ? MakeBrush() : QBrush(Qt::NoBrush);
    bool styledPen = pen.style() != Qt::NoPen && pen.style() != Qt::SolidLine;
    bool hatched = brush.style() != Qt::NoBrush && brush.style() != Qt::SolidPattern;
    if (backgroundMode == BackgroundMode::Opaque && (styledPen || hatched)) {
      QColor background(ToQRgb(backgroundColor));
      QPen under = pen;
      if (styledPen) {
        under.setStyle(Qt::SolidLine);
        under.setColor(background);
      }
      p.setPen(under);
      p.setBrush(hatched ? QBrush(background) : brush);
      draw(p);
    }
    p.setPen(pen);
    p.setBrush(brush);
    draw(p);
  }

  // Draws one figure inside `box` (device pixels), through the pen mode when `withMode`.
  template <class Draw>
  void Paint(const QRect& box, bool withMode, bool withPen, bool withBrush, Draw draw) {
    QRect area = box.normalized().intersected(Bounds());
    if (area.isEmpty()) return;
    if (!withMode || penMode == PenMode::Copy) {
      QPainter p(&image);
      p.setClipRect(area);
      DrawFigure(p, withPen, withBrush, draw);
      return;
    }
    if (scratch.size() != image.size()) scratch = QImage(image.size(), QImage::Format_ARGB32);
    {
      QPainter p(&scratch);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(area, Qt::transparent);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setClipRect(area);
      DrawFigure(p, withPen, withBrush, draw);
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
      const auto* src = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
      for (int x = area.left(); x <= area.right(); ++x) {
        if (qAlpha(src[x]) == 0) continue;
        QRgb with = penMode == PenMode::Xor ? (src[x] & 0xFFFFFF) : 0xFFFFFF;
        dst[x] ^= with;
      }
    }
  }

  int Margin() const { return penWidth / 2 + 2; }

  // A pen mode as one step on a pixel: px = (px & keep) ^ value paints (keep 0), combines
  // (value the colour's RGB) or inverts (value white).
  struct PixelOp {
    QRgb keep;
    QRgb value;
  };
  PixelOp OpFor(uint32_t colour) const {
    switch (penMode) {
    case PenMode::Xor:
      return {0xFFFFFFFF, ToQRgb(colour) & 0xFFFFFF};
    case PenMode::Invert:
      return {0xFFFFFFFF, 0xFFFFFF};
    default:
      return {0, ToQRgb(colour)};
    }
  }

  // A line of a pen 1 pixel wide, stepped from its start and without its end point, so that
  // every pixel of joined lines is drawn once whichever way they run. `step` carries the
  // style pattern on from one segment to the next.
  void ThinLine(QPoint a, QPoint b, int& step) {
    if (penStyle == PenStyle::Clear || image.isNull()) return;
    const QRect bounds = Bounds();
    const std::vector<int> pattern = Pattern();
    int period = 0;
    for (int run : pattern)
      period += run;
    const bool opaque = backgroundMode == BackgroundMode::Opaque;
    const PixelOp on = OpFor(penColor);
    const PixelOp off = OpFor(backgroundColor);
    // The pixels are reached through one detach for the whole line: scanLine() checks for
    // sharing each time it is called.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int left = bounds.left(), right = bounds.right();
    const int top = bounds.top(), bottom = bounds.bottom();
    auto within = [&](const QPoint& q) {
      return q.x() >= left && q.x() <= right && q.y() >= top && q.y() <= bottom;
    };
    int dx = std::abs(b.x() - a.x());
    int dy = std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1;
    int sy = a.y() < b.y() ? 1 : -1;
    int err = dx - dy;
    int x = a.x();
    int y = a.y();
    // The steps stay within the box of the two ends: a solid line with both ends inside
    // paints every step without a test, walking down its rows by pointer.
    if (period == 0 && within(a) && within(b)) {
      const QRgb keep = on.keep, value = on.value;
      const qsizetype rowStep = sy * (stride / qsizetype(sizeof(QRgb)));
      QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
      const int bx = b.x(), by = b.y();
      step += std::max(dx, dy);
      while (x != bx || y != by) {
        row[x] = (row[x] & keep) ^ value;
        int e2 = 2 * err;
        if (e2 > -dy) {
          err -= dy;
          x += sx;
        }
        if (e2 < dx) {
          err += dx;
          y += sy;
          row += rowStep;
        }
      }
      return;
    }
    while (x != b.x() || y != b.y()) {
      const PixelOp* op = &on;
      if (period > 0) {
        int at = step % period;
        size_t i = 0;
        while (at >= pattern[i])
          at -= pattern[i++];
        if (i % 2 != 0) op = opaque ? &off : nullptr;
      }
      ++step;
      if (op && x >= left && x <= right && y >= top && y <= bottom) {
        QRgb& px = reinterpret_cast<QRgb*>(bits + y * stride)[x];
        px = (px & op->keep) ^ op->value;
      }
      int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x += sx;
      }
      if (e2 < dx) {
        err += dx;
        y += sy;
      }
    }
  }

  QRect BoxOf(const QPolygon& polygon) const {
    int m = Margin();
    return polygon.boundingRect().adjusted(-m, -m, m, m);
  }

  QFont MakeFont() const {
    QFont f(ToQString(font.name));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::abs(font.size) * 96.0 / 72.0))));
    f.setBold(font.bold);
    return f;
  }

  // The font as Qt has it, its metrics and the widths of the texts written in it, kept while
  // the font stays: a redraw writes the same panel numbers again and again.
  struct TextFont {
    FontSpec spec;
    QFont font;
    std::optional<QFontMetrics> metrics;
    std::unordered_map<std::string, int> widths;
    // Shaping the glyphs is most of writing a short text: each text is stamped from a
    // picture made once per colour.
    std::unordered_map<std::string, QImage> stamps;
  };
  // The few fonts the pictures switch between, each with its own; kept for the thread, as a
  // redraw may draw on a canvas of its own each time.
  static std::vector<std::unique_ptr<TextFont>>& TextFonts() {
    thread_local std::vector<std::unique_ptr<TextFont>> fonts;
    // The main thread's fonts go with the application, before Qt's font database does (and
    // with each application again should one follow).
    thread_local const QCoreApplication* registeredWith = nullptr;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app != registeredWith && QThread::currentThread() == app->thread()) {
      registeredWith = app;
      qAddPostRoutine([] { TextFonts().clear(); });
    }
    return fonts;
  }

  TextFont& CurrentFont() const {
    std::vector<std::unique_ptr<TextFont>>& textFonts = TextFonts();
    for (const auto& f : textFonts)
      if (f->spec == font) return *f;
    if (textFonts.size() >= 8) textFonts.erase(textFonts.begin());
    auto f = std::make_unique<TextFont>();
    f->spec = font;
    f->font = MakeFont();
    f->metrics.emplace(f->font);
    textFonts.push_back(std::move(f));
    return *textFonts.back();
  }

  // A text in a colour, written once into a picture of its own with a clear background; a
  // redraw stamps the picture instead of shaping the glyphs again.
  const QImage& Stamp(const std::string& text, uint32_t colour) const {
    TextFont& f = CurrentFont();
    std::string key = text;
    key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
    auto it = f.stamps.find(key);
    if (it != f.stamps.end()) return it->second;
    if (f.stamps.size() > 4096) f.stamps.clear();
    QImage stamp(std::max(1, Width(text)), std::max(1, f.metrics->height()),
                 QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
      QPainter q(&stamp);
      q.setFont(f.font);
      q.setPen(QColor(ToQRgb(colour)));
      q.drawText(0, f.metrics->ascent(), ToQString(text));
    }
    return f.stamps.emplace(std::move(key), std::move(stamp)).first->second;
  }

  int Width(const std::string& text) const {
    TextFont& f = CurrentFont();
    auto it = f.widths.find(text);
    if (it != f.widths.end()) return it->second;
    if (f.widths.size() > 4096) f.widths.clear();
    const int w = f.metrics->horizontalAdvance(ToQString(text));
    f.widths.emplace(text, w);
    return w;
  }
};

struct CanvasAccess {
  static QImage& Image(const Canvas& canvas) { return canvas.impl_->image; }
};

QImage& CanvasImage(Canvas& canvas) {
  return CanvasAccess::Image(canvas);
}

const QImage& CanvasImage(const Canvas& canvas) {
  return CanvasAccess::Image(canvas);
}

Canvas::Canvas(int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->image = NewImage(width, height);
}

Canvas::~Canvas() = default;

int Canvas::Width() const {
  return impl_->image.width();
}

int Canvas::Height() const {
  return impl_->image.height();
}

void Canvas::SetSize(int width, int height) {
  QImage image = NewImage(width, height);
  if (!image.isNull() && !impl_->image.isNull()) {
    QPainter p(&image);
    p.drawImage(0, 0, impl_->image);
  }
  impl_->image = image;
  impl_->scratch = QImage();
  impl_->hasClip = false;
}

void Canvas::SetPenColor(uint32_t colour) {
  impl_->penColor = colour;
}

uint32_t Canvas::PenColor() const {
  return impl_->penColor;
}

void Canvas::SetPenWidth(int width) {
  impl_->penWidth = std::max(width, 1);
}

int Canvas::PenWidth() const {
  return impl_->penWidth;
}

void Canvas::SetPenStyle(PenStyle style) {
  impl_->penStyle = style;
}

PenStyle Canvas::GetPenStyle() const {
  return impl_->penStyle;
}

void Canvas::SetPenMode(PenMode mode) {
  impl_->penMode = mode;
}

PenMode Canvas::GetPenMode() const {
  return impl_->penMode;
}

namespace {
void BackgroundFromBrush(uint32_t colour, BrushStyle style, uint32_t& bkColour,
                         BackgroundMode& bkMode) {
  if (style == BrushStyle::Solid) {
    bkColour = colour;
    bkMode = BackgroundMode::Opaque;
  } else {
    bkMode = BackgroundMode::Transparent;
  }
}
} // namespace

void Canvas::SetBrushColor(uint32_t colour) {
  impl_->brushColor = colour;
  BackgroundFromBrush(colour, impl_->brushStyle, impl_->backgroundColor, impl_->backgroundMode);
}

uint32_t Canvas::BrushColor() const {
  return impl_->brushColor;
}

void Canvas::SetBrushStyle(BrushStyle style) {
  impl_->brushStyle = style;
  BackgroundFromBrush(impl_->brushColor, style, impl_->backgroundColor, impl_->backgroundMode);
}

BrushStyle Canvas::GetBrushStyle() const {
  return impl_->brushStyle;
}

void Canvas::SetBackgroundColor(uint32_t colour) {
  impl_->backgroundColor = colour;
}

uint32_t Canvas::BackgroundColor() const {
  return impl_->backgroundColor;
}

void Canvas::SetBackgroundMode(BackgroundMode mode) {
  impl_->backgroundMode = mode;
}

BackgroundMode Canvas::GetBackgroundMode() const {
  return impl_->backgroundMode;
}

void Canvas::SetFont(const FontSpec& font) {
  impl_->font = font;
}

void Canvas::SetFontName(const std::string& name) {
  impl_->font.name = name;
}

void Canvas::SetFontSize(int points) {
  impl_->font.size = points;
}

void Canvas::SetFontBold(bool bold) {
  impl_->font.bold = bold;
}

void Canvas::SetFontColor(uint32_t colour) {
  impl_->fontColor = colour;
}

FontSpec Canvas::Font() const {
  return impl_->font;
}

uint32_t Canvas::FontColor() const {
  return impl_->fontColor;
}

void Canvas::SetClipRect(const ScreenRect& r) {
  impl_->hasClip = true;
  impl_->clip = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void Canvas::ClearClip() {
  impl_->hasClip = false;
}

bool Canvas::HasClip() const {
  return impl_->hasClip;
}

ScreenRect Canvas::ClipRect() const {
  if (!impl_->hasClip) return {0, 0, Width(), Height()};
  const QRect& c = impl_->clip;
  return {c.left(), c.top(), c.right() + 1, c.bottom() + 1};
}

void Canvas::MoveTo(int x, int y) {
  impl_->pos = QPoint(x, y);
}

void Canvas::LineTo(int x, int y) {
  QPoint from = impl_->pos;
  QPoint to(x, y);
  impl_->pos = to;
  if (from == to) return;
  if (impl_->penWidth <= 1) {
    int step = 0;
    impl_->ThinLine(from, to, step);
    return;
  }
  QPolygon line;
  line << from << to;
  impl_->Paint(impl_->BoxOf(line), true, true, false, [&](QPainter& p) { p.drawLine(from, to); });
}

ScreenPoint Canvas::PenPos() const {
  return {impl_->pos.x(), impl_->pos.y()};
}

void Canvas::Polyline(const ScreenPoint* points, int count) {
  if (count < 2) return;
  QPolygon polygon = ToPolygon(points, count);
  impl_->Paint(impl_->BoxOf(polygon), true, true, false,
               [&](QPainter& p) { p.drawPolyline(polygon); });
}

void Canvas::Polygon(const ScreenPoint* points, int count) {
  if (count < 2) return;
  QPolygon polygon = ToPolygon(points, count);
  impl_->Paint(impl_->BoxOf(polygon), true, true, true,
               [&](QPainter& p) { p.drawPolygon(polygon, Qt::OddEvenFill); });
}

namespace {
QRect NormalRect(int x1, int y1, int x2, int y2) {
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
               QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}
} // namespace

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  QRect r = NormalRect(x1, y1, x2, y2);
  if (r.isEmpty()) return;
  int m = impl_->Margin();
  // Qt strokes a rectangle one pixel wider than its size, and without a pen fills one pixel
  // less, as the figure is drawn here.
  QRect shape = r.adjusted(0, 0, -1, -1);
  impl_->Paint(r.adjusted(-m, -m, m, m), true, true, true, [&](QPainter& p) { p.drawRect(shape); });
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  QRect r = NormalRect(x1, y1, x2, y2);
  if (r.isEmpty()) return;
  int m = impl_->Margin();
  impl_->Paint(r.adjusted(-m, -m, m, m), true, true, true,
               [&](QPainter& p) { p.drawEllipse(r.adjusted(0, 0, -1, -1)); });
}

void Canvas::FillRect(const ScreenRect& r) {
  QRect box = NormalRect(r.left, r.top, r.right, r.bottom);
  if (box.isEmpty()) return;
  impl_->Paint(box, false, false, true, [&](QPainter& p) { p.drawRect(box); });
}

void Canvas::Draw(int x, int y, const Canvas& source) {
  QRect box(x, y, source.impl_->image.width(), source.impl_->image.height());
  QPainter p(&impl_->image);
  if (impl_->hasClip) p.setClipRect(impl_->clip);
  p.drawImage(box.topLeft(), source.impl_->image);
}

void Canvas::TextOut(int x, int y, const std::string& text) {
  const Impl::TextFont& f = impl_->CurrentFont();
  QRect cell(x, y, impl_->Width(text), f.metrics->height());
  impl_->Paint(cell, false, false, false, [&](QPainter& p) {
    if (impl_->backgroundMode == BackgroundMode::Opaque)
      p.fillRect(cell, QColor(ToQRgb(impl_->backgroundColor)));
    p.drawImage(x, y, impl_->Stamp(text, impl_->fontColor));
  });
  impl_->pos = QPoint(x + cell.width(), y);
}

int Canvas::TextWidth(const std::string& text) const {
  return impl_->Width(text);
}

int Canvas::TextHeight(const std::string&) const {
  return impl_->CurrentFont().metrics->height();
}

uint32_t Canvas::Pixel(int x, int y) const {
  if (!impl_->image.valid(x, y)) return 0xFFFFFFFF;
  return FromQRgb(impl_->image.pixel(x, y));
}

} // namespace platform
