/*
 * Checks the tent as a document of the design window: opening, saving, the question about unsaved
 * changes and a new tent, each with its effect on the status flags, the caption or the view. The
 * fixture adds a scratch folder to the window fixture and afterwards clears the caption and the
 * file error, globals that the next test would inherit. The last test stands outside the fixture
 * and compares a freshly written tent with the committed sample byte for byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Filing.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "platform/testing/SourceTree.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"
#include "tent/TentDocument.h"
#include "tent/TentFile.h"
#include "tent/TentModel.h"
#include "tent/TentViewProgram.h"
#include "tent/tests/TentWindowFixture.h"
#include "testing/DesignFileIO.h"
#include "testing/FileSizeLimit.h"

namespace {

class TentDocumentTest : public tenttest::TentWindowFixture<302> {
protected:
  void SetUp() override {
    TentWindowFixture::SetUp();
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    TentWindowFixture::TearDown();
    std::filesystem::remove_all(folder_);
    DesignWindow.caption.clear();
    FileError = 0;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The process id keeps test runs going on at the same time out of each other's folder.
  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("tent-doc-" + std::to_string(::getpid()));
};

TEST_F(TentDocumentTest, WrittenTentIsOpenedWithItsViewAngles) {
  Tent.PoleHeight = 640;
  Tent.viewAngles[1] = -250;
  const std::string path = Path("bay.TNT");
  ASSERT_TRUE(WriteTentPath(path));
  // Wipes the values just written, so that 640 and -250 below can come only from the file.
  NewDefaultTent();
  ASSERT_TRUE(OpenDocumentFile(TentDesignDocument(), path));
  EXPECT_NEAR(640, Tent.PoleHeight, 1e-9);
  // The second stored view angle is the one that sets the horizontal scroll bar.
  EXPECT_EQ(-250, DesignView.hScroll.Position);
  EXPECT_EQ(0, TentStatus.modified);
  EXPECT_EQ(0, TentStatus.untitled);
  EXPECT_EQ(path, TentFileName());
  EXPECT_EQ(std::string(DesignCaptionPrefix) + "bay.TNT", DesignWindow.caption);
  EXPECT_NE(nullptr, DesignView.view.displayList) << "the view was not rebuilt";
  EXPECT_TRUE(DesignView.ready);

  // The extension is checked upper-cased and cut to four characters.
  const std::string lower = Path("bay.tntx");
  std::filesystem::copy_file(path, lower);
  EXPECT_TRUE(OpenDocumentFile(TentDesignDocument(), lower));
  sailtest::MessageLog messages;
  EXPECT_FALSE(OpenDocumentFile(TentDesignDocument(), Path("bay.PGD")));
  EXPECT_TRUE(messages.Saw("invalid extension : " + Path("bay.PGD")));
}

TEST_F(TentDocumentTest, UnreadableOrUnsafeFileGivesADefaultUntitledTent) {
  const std::string path = Path("bad.TNT");
  // Two ways to fail: with 0.5 the values are good but the file is cut to 100 bytes, with 0 the
  // file is whole but its value is refused.
  for (double high : {0.5, 0.0}) {
    SCOPED_TRACE(high);
    NewDefaultTent();
    Tent.HighAngle = high; // 0 would divide by zero in every point of the surface
    ASSERT_TRUE(designfileio::WriteWith(path, WriteTentFile));
    if (high != 0) std::filesystem::resize_file(path, 100);
    Tent = TentRecord{};
    Tent.PoleHeight = 900;
    sailtest::MessageLog messages;
    EXPECT_FALSE(OpenDocumentFile(TentDesignDocument(), path));
    EXPECT_TRUE(messages.Saw("Unable to read tent"));
    // The reader leaves the tent alone when it fails; it is the opening that puts a default in its
    // place, so the 900 set above must be gone.
    EXPECT_EQ(TentRecord{}.PoleHeight, Tent.PoleHeight);
    EXPECT_EQ(0.5, Tent.HighAngle);
    EXPECT_EQ(1, TentStatus.untitled);
    EXPECT_EQ(std::string(DesignCaptionPrefix) + "untitled", DesignWindow.caption);
    EXPECT_TRUE(DesignView.ready);
  }
}

TEST_F(TentDocumentTest, FailedSaveLeavesTheTentModifiedAndTheQuestionUnanswered) {
  const DesignDocument doc = TentDesignDocument();
  const std::string path = Path("bay.TNT");
  ASSERT_TRUE(WriteTentPath(path));
  const std::string before = designfileio::Contents(path);
  SetTentFileName(path);
  // With untitled at 0 the tent goes by the name set above, which the question then shows.
  TentStatus.untitled = 0;
  TentStatus.modified = 1;
  Tent.PoleHeight = 777;
  // Starts as true, so the check below also fails if the question was never asked.
  bool answered = true;
  sailtest::MessageLog messages({{"save tent : bay.TNT", platform::mrYes}});
  // A tent file takes 2198 bytes, so a limit of 1000 stops the write part way through.
  testsupport::WithFileSizeLimit(1000, [&] { answered = AskSave(doc); });
  EXPECT_TRUE(messages.Saw("save tent : bay.TNT"));
  EXPECT_TRUE(messages.Saw("Unable to save tent"));
  EXPECT_FALSE(answered) << "a save that failed counted as done";
  EXPECT_EQ(1, TentStatus.modified);
  EXPECT_EQ(before, designfileio::Contents(path)) << "the old file was not kept";
  // A file that cannot be created fails the same way.
  SetTentFileName(Path("gone/bay.TNT"));
  messages.Clear();
  EXPECT_FALSE(AskSave(doc));
  EXPECT_TRUE(messages.Saw("save tent : bay.TNT"));
  EXPECT_EQ(1, TentStatus.modified);
  FileError = 0;
}

TEST_F(TentDocumentTest, NewTentIsCaptionedWithoutThePrefixAndUntitled) {
  Tent.PoleHeight = 900;
  TentStatus.untitled = 0;
  NewTentDesign();
  EXPECT_EQ(500, Tent.PoleHeight);
  EXPECT_EQ(1, TentStatus.untitled);
  // A new tent counts as modified at once, unlike an opened one, which starts with both flags at
  // 0.
  EXPECT_EQ(1, TentStatus.modified);
  EXPECT_EQ("untitled.tnt", DesignWindow.caption);
}

// The sample of samples/ is the program's own new tent, written by its writer (set
// LOFT_WRITE_SAMPLES to write it again).
TEST(TentSample, TheCommittedSampleIsWhatTheWriterWritesToday) {
  NewDefaultTent();
  Tent.Radius = 60;
  Tent.viewAngles[0] = -300;
  Tent.viewAngles[1] = 250;
  Tent.comment = "sample tent bay";
  // The view set is written into the file along with the tent, so anything left in it by another
  // test would change the bytes.
  DesignViews = StoredViewSet{};
  DesignViews.lightAzimuth = 0;
  DesignViews.lightElevation = -120;
  const std::string sample = platform::testing::SourcePath("samples/tent.TNT");
  // When the variable is set the sample is replaced first, and the comparison below then runs
  // against the new file.
  if (std::getenv("LOFT_WRITE_SAMPLES")) {
    ASSERT_TRUE(WriteTentPath(sample));
  }
  const std::string written = (std::filesystem::temp_directory_path() /
                               ("tent-sample-" + std::to_string(::getpid()) + ".TNT"))
                                  .string();
  ASSERT_TRUE(WriteTentPath(written));
  const std::string today = designfileio::Contents(written);
  std::filesystem::remove(written);
  EXPECT_EQ(static_cast<size_t>(TentFileSize), today.size());
  // Comparing inside EXPECT_TRUE keeps the contents of two binary files out of the failure text.
  EXPECT_TRUE(today == designfileio::Contents(sample)) << "samples/tent.TNT is out of date";
}

} // namespace
