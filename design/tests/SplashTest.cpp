/*
 * Checks the built-in splash picture and its decoder, the splash window and the about box. The
 * picture tests share only the compiled bytes. The window test depends on its order, as the label
 * stays hidden until a stage is set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "design/Jpeg.h"
#include "design/Splash.h"
#include "design/SplashForms.h"
#include "platform/testing/ModalDriver.h"

TEST(SplashPicture, TheCompiledPictureDecodes) {
  RgbPicture p;
  ASSERT_TRUE(DecodeJpeg(SplashPicture, SplashPictureSize, p));
  EXPECT_EQ(401, p.width);
  EXPECT_EQ(409, p.height);
  // Three bytes a pixel and no row padding: 401 * 409 * 3 = 492027.
  EXPECT_EQ(size_t(401 * 409 * 3), p.rgb.size());
}

TEST(SplashPicture, DamagedDataFailsTheDecodeOnly) {
  RgbPicture p;
  for (size_t cut : {size_t(0), size_t(2), size_t(100), SplashPictureSize / 2}) {
    std::vector<uint8_t> part(SplashPicture, SplashPicture + cut);
    bool ok = DecodeJpeg(part.data(), part.size(), p);
    // A picture cut short may still decode (libjpeg pads it); it must never crash or overrun.
    if (ok) {
      EXPECT_EQ(p.rgb.size(), size_t(p.width) * p.height * 3);
    }
  }
  std::vector<uint8_t> noise(5000);
  // The remainder stays within 0 to 250, so the byte 255 that begins a JPEG marker never occurs.
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<uint8_t>(i * 7919 % 251);
  EXPECT_FALSE(DecodeJpeg(noise.data(), noise.size(), p));
  // The cuts above decoded into the same p, so a failed decode must also leave no earlier pixels.
  EXPECT_TRUE(p.rgb.empty());
}

TEST(Splash, ShowsCentredAndThenItsStage) {
  ShowSplash();
  TRedoroVuvuz& s = RedoroVuvuz();
  EXPECT_TRUE(SplashVisible());
  EXPECT_EQ(QSize(399, 397), s.size());
  // Integer division on a 1600 by 1000 screen gives the corner (600, 301).
  EXPECT_EQ(QPoint((1600 - 399) / 2, (1000 - 397) / 2), s.pos());
  EXPECT_FALSE(s.Label1->isVisible());
  SetSplashStage("4");
  EXPECT_TRUE(s.Label1->isVisible());
  EXPECT_EQ("4", s.Label1->text());
  CloseSplash();
  EXPECT_FALSE(SplashVisible());
}

TEST(AboutBox, ShowsNameVersionAndDateAndClosesWithEnterOrEscape) {
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    // Queued before the box is shown, because the modal call below returns only once a key has
    // closed it.
    uitest::Answer([key](platform::Form& f) {
      auto& box = static_cast<TVivoraZivezDia&>(f);
      EXPECT_EQ("Tolvenrand", box.programName->text());
      EXPECT_EQ("version: 4:1153-sx", box.LabelVersion->text());
      EXPECT_EQ("22nd May 2018", box.LabelDate->text());
      EXPECT_EQ(-200, box.Default->x());
      EXPECT_FALSE(box.Memo1->isVisible());
      uitest::PressKey(box.Default, key);
    });
    EXPECT_EQ(platform::mrCancel, ShowVivoraZivezDia("Tolvenrand", false, 3));
  }
}
