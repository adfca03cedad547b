/*
 * Checks the way a design goes to a file and back together with the window state that follows it:
 * caption, file name, status marks and the rebuilt view. The fixture gives each process a scratch
 * folder and clears the globals that a test leaves behind. The last test stands apart from the
 * fixture and compares the writer's bytes with the committed sample.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Filing.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "dorava/DoravaDocument.h"
#include "dorava/DoravaModel.h"
#include "dorava/tests/DoravaWindowFixture.h"
#include "platform/testing/SourceTree.h"
#include "platform/ui/Canvas.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/DesignFileIO.h"

namespace {

// The process id in the folder's name keeps test processes running side by side out of each
// other's files. The base is set up before the folder is made.
class DoravaDocumentTest : public doravatest::DoravaWindowFixture<302> {
protected:
  void SetUp() override {
    DoravaWindowFixture::SetUp();
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    DoravaWindowFixture::TearDown();
    std::filesystem::remove_all(folder_);
    DesignWindow.caption.clear();
    FileError = 0;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("dorava-doc-" + std::to_string(::getpid()));
};

TEST_F(DoravaDocumentTest, WrittenDesignIsReadBackWithItsViewAngles) {
  Dorava.ShapeKind = DoravaGore;
  Dorava.LowApex = 1100;
  Dorava.viewAngles[1] = -250;
  SetupShape(Dorava);
  const std::string path = Path("roof.PGD");
  ASSERT_TRUE(WriteDoravaFile(path));
  // Puts the defaults back, so that the gore and the 1100 found below can only come from the file.
  NewDefaultDorava();
  ASSERT_TRUE(ReadDoravaFile(path));
  DoravaOpened(path);
  EXPECT_EQ(Dorava.ShapeKind, DoravaGore);
  EXPECT_NEAR(Dorava.LowApex, 1100, 1e-9);
  // The second view angle comes back as the position of the horizontal scroll bar.
  EXPECT_EQ(DesignView.hScroll.Position, -250);
  EXPECT_EQ(DoravaStatus.modified, 0);
  EXPECT_EQ(DoravaStatus.untitled, 0);
  EXPECT_EQ(DoravaFileName(), path);
  EXPECT_EQ(DesignWindow.caption, std::string(DesignCaptionPrefix) + "roof.PGD");
  EXPECT_NE(DesignView.view.displayList, nullptr) << "the view was not rebuilt";
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(DoravaDocumentTest, UnreadableFileLeavesADefaultUntitledDesign) {
  const std::string path = Path("bad.PGD");
  ASSERT_TRUE(WriteDoravaFile(path));
  // Cut to 300 bytes, the file ends long before the design does. The design in memory is then made
  // a gore, so finding a hypar afterwards shows that the failed read replaced it with the default.
  std::filesystem::resize_file(path, 300);
  Dorava.ShapeKind = DoravaGore;
  sailtest::MessageLog messages;
  EXPECT_FALSE(ReadDoravaFile(path));
  EXPECT_TRUE(messages.Saw("Unable to read Dorava"));
  EXPECT_EQ(Dorava.ShapeKind, DoravaHypar);
  EXPECT_EQ(DoravaStatus.untitled, 1);
  EXPECT_EQ(DesignWindow.caption, std::string(DesignCaptionPrefix) + "untitled");
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(DoravaDocumentTest, WriteThatCannotCreateItsFileFails) {
  sailtest::MessageLog messages;
  // The folder named gone is never made, so the file cannot be created; the failure must return
  // false and also show a message.
  EXPECT_FALSE(WriteDoravaFile(Path("gone/roof.PGD")));
  EXPECT_FALSE(messages.texts().empty());
  EXPECT_FALSE(std::filesystem::exists(Path("gone/roof.PGD")));
}

TEST_F(DoravaDocumentTest, NewDesignIsCaptionedWithoutThePrefix) {
  Dorava.ShapeKind = DoravaGore;
  DoravaStatus.untitled = 0;
  NewDoravaDesign();
  EXPECT_EQ(Dorava.ShapeKind, DoravaHypar);
  EXPECT_EQ(DoravaStatus.untitled, 1);
  // This caption differs from the one after a failed read, which carries the prefix and no
  // extension.
  EXPECT_EQ(DesignWindow.caption, "untitled.pgd");
}

} // namespace

namespace {

// The sample of samples/ is the program's own new hypar, written by its writer (set
// LOFT_WRITE_SAMPLES to write it again).
TEST(DoravaSample, TheCommittedSampleIsWhatTheWriterWritesToday) {
  NewDefaultDorava();
  SetupShape(Dorava);
  // The comment and the stored views are set to fixed values, because the comparison is byte for
  // byte and must not depend on what earlier tests left in these globals.
  Dorava.comment = "sample hypar";
  DesignViews = StoredViewSet{};
  DesignViews.lightAzimuth = 0;
  DesignViews.lightElevation = -150;
  const std::string sample = platform::testing::SourcePath("samples/hypar.PGD");
  // With the variable set, the sample is rewritten first and then compared like any other, so the
  // same run also checks the new file.
  if (std::getenv("LOFT_WRITE_SAMPLES")) {
    ASSERT_TRUE(WriteDoravaFile(sample));
  }
  const std::string written = (std::filesystem::temp_directory_path() /
                               ("dorava-sample-" + std::to_string(::getpid()) + ".PGD"))
                                  .string();
  ASSERT_TRUE(WriteDoravaFile(written));
  const std::string today = designfileio::Contents(written);
  std::filesystem::remove(written);
  EXPECT_EQ(today.size(), 2300u);
  // Compared inside EXPECT_TRUE so that a mismatch prints the hint and not 2300 bytes of file
  // content.
  EXPECT_TRUE(today == designfileio::Contents(sample)) << "samples/hypar.PGD is out of date";
}

} // namespace
