#pragma once
// A drawing surface in screen pixels on an off-screen bitmap: a pen, a brush, a font, a
// rectangular clip and the figures the system draws. Colours are 32-bit values with red in
// the low byte (0x0000FF is red), as everywhere in the system's data.
//
// Figures are aliased. A line ends one pixel short of its end point, so that joined lines
// meet without a pixel drawn twice; a rectangle or an ellipse (x1, y1, x2, y2) covers x1 to
// x2 - 1 and y1 to y2 - 1.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Ui.h"

namespace platform {

enum class PenStyle : uint8_t {
  Solid = 0,
  Dash = 1,
  Dot = 2,
  DashDot = 3,
  DashDotDot = 4,
  Clear = 5
};

// Copy paints the pen's colour; Xor combines it with the pixels, so that the same figure
// drawn twice leaves the pixels as they were; Invert inverts the pixels under the figure.
// The mode also applies to the brush of the figures; FillRect and TextOut always copy.
enum class PenMode : uint8_t { Copy, Xor, Invert };

// The numbers are the fill styles stored with panels.
enum class BrushStyle : uint8_t { Solid = 0, Clear = 1, BDiagonal = 5, Cross = 6, DiagCross = 7 };

// Opaque: the gaps of hatches and styled pens and the cell of a text are painted in the
// background colour; transparent: they are left alone.
enum class BackgroundMode : uint8_t { Transparent = 1, Opaque = 2 };

class Canvas {
public:
  // A new canvas is white.
  Canvas(int width = 0, int height = 0);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const;
  int Height() const;
  // Keeps the pixels that still fit; new pixels are white. A clip is cleared.
  void SetSize(int width, int height);

  // Pens wider than 1 pixel draw solid whatever their style, with round ends.
  void SetPenColor(uint32_t colour);
  uint32_t PenColor() const;
  void SetPenWidth(int width);
  int PenWidth() const;
  void SetPenStyle(PenStyle style);
  PenStyle GetPenStyle() const;
  void SetPenMode(PenMode mode);
  PenMode GetPenMode() const;

  // Setting the brush sets the background as the brush implies: a solid brush makes it
  // opaque in the brush colour, any other brush transparent. To hatch over a background
  // colour, set the background after the brush.
  void SetBrushColor(uint32_t colour);
  uint32_t BrushColor() const;
  void SetBrushStyle(BrushStyle style);
  BrushStyle GetBrushStyle() const;
  void SetBackgroundColor(uint32_t colour);
  uint32_t BackgroundColor() const;
  void SetBackgroundMode(BackgroundMode mode);
  BackgroundMode GetBackgroundMode() const;

  // Sizes in points at 96 pixels per inch.
  void SetFont(const FontSpec& font);
  void SetFontName(const std::string& name);
  void SetFontSize(int points);
  void SetFontBold(bool bold);
  void SetFontColor(uint32_t colour);
  FontSpec Font() const;
  uint32_t FontColor() const;

  // Nothing is drawn outside the clip rectangle.
  void SetClipRect(const ScreenRect& r);
  void ClearClip();
  bool HasClip() const;
  // The clip rectangle, or the whole canvas when there is none.
  ScreenRect ClipRect() const;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  ScreenPoint PenPos() const;
  void Polyline(const ScreenPoint* points, int count);
  // Outlined with the pen and filled with the brush (alternate filling).
  void Polygon(const ScreenPoint* points, int count);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  // The brush over the rectangle, right and bottom edges excluded; no pen.
  void FillRect(const ScreenRect& r);

  // The text's cell has its top left corner at (x, y).
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  // 0xFFFFFFFF outside the canvas.
  uint32_t Pixel(int x, int y) const;
  // Another canvas's picture with its top left corner at (x, y), inside the clip.
  void Draw(int x, int y, const Canvas& source);

private:
  struct Impl;
  friend struct CanvasAccess;
  std::unique_ptr<Impl> impl_;
};

} // namespace platform
