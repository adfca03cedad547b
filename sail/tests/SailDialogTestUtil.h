#pragma once
// What the tests of the sail dialogs share: after an OK the sail must still build, and its
// file must read back to the sail that wrote it.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "testing/FormControls.h"

namespace sailtest {

// Every shown tool button of the window shows a picture, no two the same, or a caption in
// words: never a control's name (an icon's name such as "depthIcon") or a sign standing in
// for a picture (">").
inline void ExpectPicturesOrWords(const QWidget& window) {
  std::vector<std::pair<std::string, QImage>> pictures;
  for (const QToolButton* b : window.findChildren<QToolButton*>()) {
    if (!b->isVisibleTo(&window)) continue;
    const std::string name = b->objectName().toStdString();
    const std::string text = b->text().toStdString();
    if (b->arrowType() != Qt::NoArrow) continue;
    const bool picture = !b->icon().isNull() && b->toolButtonStyle() != Qt::ToolButtonTextOnly;
    if (!picture) {
      EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(c); }))
          << name << ": \"" << text << "\"";
      EXPECT_NE(name, text);
      EXPECT_EQ(std::string::npos, text.find("Icon")) << name << ": " << text;
      continue;
    }
    const QImage image = b->icon().pixmap(b->iconSize()).toImage();
    EXPECT_GT(image.width(), 0) << name;
    for (const auto& [other, seen] : pictures)
      EXPECT_NE(seen, image) << name << " shows the picture of " << other;
    pictures.emplace_back(name, image);
  }
}

// Lengths shown in millimetres with the decimals, percent display off.
inline void ShowMillimetres(int16_t decimals) {
  LengthUnit.set(0);
  Decimals.set(decimals);
  PercentDisplay.set(0);
}

inline std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteSailTo(const std::string& path) {
  if (!RewriteFileChecked(path, false)) return false;
  bool ok = WriteSail();
  CloseBinFile();
  return ok && FileError == 0;
}

// Recalculates the sail, writes it, reads the file into the sail and writes it again: the
// two files must be the same bytes and the dimensions those that were written.
inline void ExpectRecalcAndFileRoundTrip() {
  EXPECT_TRUE(RecalcSailShape());
  char pattern[] = "/tmp/saildiaXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string dir = pattern;
  std::string first = dir + "/FIRST" + std::string(SailFileName.substr(SailFileName.size() - 4));
  std::string second = dir + "/SECOND" + std::string(SailFileName.substr(SailFileName.size() - 4));
  double dims[15];
  std::copy(std::begin(Sail.dims), std::end(Sail.dims), dims);
  int32_t battens = Sail.battenCount;
  ASSERT_TRUE(WriteSailTo(first));
  ASSERT_TRUE(ResetFileChecked(first, false));
  bool read = ReadSail();
  CloseBinFile();
  FileError = 0;
  ASSERT_TRUE(read);
  // A 6-byte real keeps about twelve digits.
  for (int k = 0; k < 15; ++k)
    EXPECT_NEAR(dims[k], Sail.dims[k], 1e-9 * std::abs(dims[k])) << "dims[" << k << "]";
  EXPECT_EQ(battens, Sail.battenCount);
  ASSERT_TRUE(WriteSailTo(second));
  EXPECT_EQ(FileBytes(first), FileBytes(second));
  std::filesystem::remove_all(dir);
}

// A left-button press, move (with the button held) or release on the form's "Shape1".
inline void MouseOnShape(platform::Form& f, QEvent::Type type, IntPoint at) {
  QWidget* area = testsupport::Child<QWidget>(f, "Shape1");
  QPoint p(at.x, at.y);
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, p, area->mapToGlobal(p), button, held, Qt::NoModifier);
  QApplication::sendEvent(area, &e);
}

} // namespace sailtest
