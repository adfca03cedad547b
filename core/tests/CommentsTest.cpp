/*
 * Checks where a file's comment block is found, how its text is stored, and how the two comment
 * windows show and save it. The fixture writes small made-up files into its own temporary folder,
 * and the tests compare the bytes on disk after the windows have worked on them. An edit in
 * TOpenMem reaches the disk on the next ShowFileComment call, so tests type, call it again and
 * then read the file. Message boxes go through the uitest driver, which also lets a test assert
 * that none appeared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Comments.h"
#include "core/CommentsForms.h"
#include "core/Filing.h"
#include "platform/files/RtlFile.h"
#include "platform/testing/ModalDriver.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class CommentsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "comments-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs the string's own writable buffer.
    // On failure the assertion leaves SetUp before dir is set.
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are put back before the removal because a test takes write permission from its
    // file.
    for (auto& entry : fs::recursive_directory_iterator(dir, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  // The stream closes as the function returns, so the bytes are in the file before the caller
  // opens it. An existing file of that name is replaced.
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir;
};

// A file whose every byte differs from its neighbours, so that a stray write shows.
Bytes Patterned(size_t size) {
  // The bytes run 3, 10, 17 and so on, modulo 256. Byte 2 is therefore 17, and a test that needs a
  // certain section count there must set it itself.
  Bytes b(size);
  for (size_t i = 0; i < size; ++i)
    b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

// Writes a length byte and then the text, with no terminator; what follows the text keeps its old
// bytes. The text must fit in one length byte and inside the file.
void PutComment(Bytes& file, size_t at, const std::string& text) {
  file[at] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), file.begin() + static_cast<long>(at) + 1);
}

// GetCommentInfo takes only the kind and works on the shared BinFile, so the file has to be open
// around the call. The kind comes from the argument, not from the name on disk.
CommentInfo InfoOf(const std::string& path, const std::string& kind) {
  platform::IOResult();
  BinFile.Assign(path);
  BinFile.Reset(platform::RtlFile::Access::ReadOnly);
  EXPECT_EQ(0, platform::IOResult());
  CommentInfo info = GetCommentInfo(kind);
  BinFile.Close();
  platform::IOResult();
  return info;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Where the block lies

TEST_F(CommentsTest, GetCommentInfoFollowsTheRuleOfEveryKind) {
  struct Case {
    const char* kind;
    size_t size;
    uint8_t b0, b1, b2;
    int reservedAt; // -1: the kind has none
    bool present;
    int32_t offset; // from the start; negative: from the end
    bool old;
  };
  // A block takes 254 bytes, a length byte and 253 characters. A nesting file of 258 bytes just
  // holds one at offset 4 (4 + 254), while 259 is one short for offset 6. The 1200-byte sail file
  // is too small because 1200 - 256 - 1061 is below zero.
  const Case cases[] = {
      // The nesting file: block after the reserved word, 6 when the word is not 0.
      {".PLT", 2000, 3, 2, 0, 2, true, 4, false},
      {".PLT", 2000, 3, 2, 9, 2, true, 6, false},
      {".PLT", 2000, 3, 1, 0, 2, false, 4, false},
      {".PLT", 2000, 1, 2, 0, 2, true, 4, true},
      {".PLT", 258, 3, 2, 0, 2, true, 4, false},
      {".PLT", 259, 3, 2, 9, 2, false, 6, false},
      {".PLT", 256, 3, 2, 0, 2, false, 0, false},
      // Sail files: 67 or 1061 more bytes follow the comment in the later sections.
      {".MAN", 3000, 0, 0, 3, 5, true, -256, false},
      {".JIB", 3000, 0, 0, 7, 5, true, -256 - 67, false},
      {".GEN", 3000, 0, 0, 8, 5, true, -256 - 1061, false},
      {".GAF", 3000, 0, 0, 1, 5, false, -256, false},
      {".MAN", 1200, 0, 0, 8, 5, false, 0, false},
      {".PTN", 3000, 0, 0, 2, 10, true, -256, false},
      {".PTN", 3000, 0, 0, 1, 10, false, -256, false},
      // Two sections: the stored views lie behind the comment.
      {".SPN", 3000, 0, 0, 2, 4, true, -256 - 994, false},
      {".SPN", 3000, 0, 0, 3, 4, true, -256, false},
      {".TNT", 3000, 0, 0, 0, 4, false, -256, false},
      {".PGD", 3000, 0, 0, 2, 6, true, -256 - 994, false},
      {".RAD", 3000, 0, 0, 1, -1, true, -256, false},
      {".CNF", 3000, 0, 0, 2, 29, false, -256, false},
      {".SCN", 3000, 0, 0, 3, 29, true, -256, false},
      {".PCN", 3000, 0, 0, 1, 29, true, -256, false},
      {".TCN", 3000, 0, 0, 0, 29, false, -256, false},
      {".PTC", 3000, 0, 0, 2, 4, false, -256, false},
      {".PTC", 3000, 0, 0, 3, 4, true, -256, false},
      {".DXF", 3000, 0, 0, 3, -1, false, 0, false},
      {".spn", 3000, 0, 0, 3, 4, true, -256, false},
      {".SPNX", 3000, 0, 0, 3, 4, true, -256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " size " + std::to_string(c.size) + " b2 " +
                 std::to_string(c.b2));
    // The filler differs from the reserved word's bytes, so a read from the wrong place shows up.
    Bytes file(c.size, 0xEE);
    // The reserved word of a nesting file is bytes 2 and 3, so b2 is its low byte there.
    if (c.reservedAt >= 0 && std::string(c.kind) != ".PLT") {
      // Low byte first: the word reads back as 0x1234.
      file[c.reservedAt] = 0x34;
      file[c.reservedAt + 1] = 0x12;
    }
    file[0] = c.b0;
    file[1] = c.b1;
    file[2] = c.b2;
    if (std::string(c.kind) == ".PLT") file[3] = 0;
    CommentInfo info = InfoOf(Write("f", file), c.kind);
    EXPECT_EQ(c.present, info.present);
    // An absent comment with offset 0 in the table means the offset is not checked for that row.
    if (c.present || c.offset != 0) {
      // Negative table offsets count from the end: -256 - 994 in a file of 3000 bytes is expected
      // at 1750.
      int32_t expected = c.offset < 0 ? static_cast<int32_t>(c.size) + c.offset : c.offset;
      EXPECT_EQ(expected, info.blockOffset);
    }
    uint16_t reserved = c.reservedAt < 0 ? 0 : std::string(c.kind) == ".PLT" ? c.b2 : 0x1234;
    if (c.size >= MinCommentFileSize) {
      EXPECT_EQ(reserved, info.reserved);
    }
    EXPECT_EQ(c.old, info.oldLayout);
  }
}

// ---------------------------------------------------------------------------------------
// The stored block

TEST(CommentBlock, LineBreaksAreStoredAsCrAndLongTextsAreCutTo253) {
  uint8_t block[CommentBlockSize];
  // Filled with a non-zero value so that the check of the tail proves MakeCommentBlock clears the
  // unused bytes.
  std::fill(block, block + CommentBlockSize, 0xAA);
  MakeCommentBlock("first\r\nsecond\r\nthird", block);
  // 5 + 1 + 6 + 1 + 5: each line break takes one byte in the block.
  EXPECT_EQ(18, block[0]);
  EXPECT_EQ("first\rsecond\rthird", std::string(reinterpret_cast<char*>(block + 1), 18));
  EXPECT_TRUE(std::all_of(block + 19, block + CommentBlockSize, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ("first\r\nsecond\r\nthird", CommentBlockText(block));

  std::string long300;
  for (int i = 0; i < 300; ++i)
    long300 += static_cast<char>('a' + i % 26);
  MakeCommentBlock(long300, block);
  EXPECT_EQ(253, block[0]);
  EXPECT_EQ(long300.substr(0, 253), std::string(reinterpret_cast<char*>(block + 1), 253));
  EXPECT_EQ(long300.substr(0, 253), CommentBlockText(block));

  // A length byte beyond the block (from a longer string) is held to what the block has.
  block[0] = 255;
  // The length byte comes from a file and can claim more than the block holds; trusting it would
  // read past the array.
  EXPECT_EQ(253u, CommentBlockText(block).size());
}

TEST(CommentBlock, AFullCommentWithManyLineBreaksIsShownWhole) {
  std::string stored;
  for (int line = 0; line < 11; ++line)
    stored += std::string(22, static_cast<char>('a' + line)) + (line < 10 ? "\r" : "");
  // 11 lines of 22 letters and 10 breaks make 242 + 10 = 252, just within the 253 limit.
  ASSERT_EQ(252u, stored.size());
  uint8_t block[CommentBlockSize] = {};
  MakeCommentBlock(stored, block);
  std::string shown = CommentBlockText(block);
  // Each of the 10 breaks gains a line feed when shown, so the text grows past 253 and must not be
  // cut at the stored limit.
  EXPECT_EQ(262u, shown.size());
  // Written back unchanged, it stores exactly what was there.
  uint8_t again[CommentBlockSize];
  // The 262 characters must have their breaks shortened before the cut to 253; cutting first would
  // lose the end of the last line.
  MakeCommentBlock(shown, again);
  EXPECT_TRUE(std::equal(block, block + CommentBlockSize, again));
}

// ---------------------------------------------------------------------------------------
// The windows

TEST(CommentWindows, StandCentredBelowTheMiddleOfTheScreen) {
  struct Case {
    platform::ScreenRect screen;
    platform::ScreenRect open, save;
  };
  // Both windows are 420 wide and centred: on 1600 they run from 590 to 1010. On the 768-high
  // screen both start at 464, 80 below the middle, while on the taller ones the save window starts
  // 100 higher than the open one.
  const Case cases[] = {
      {{0, 0, 1600, 1000}, {590, 610, 1010, 820}, {590, 510, 1010, 710}},
      {{0, 0, 1024, 800}, {302, 510, 722, 720}, {302, 410, 722, 610}},
      {{0, 0, 1024, 768}, {302, 464, 722, 674}, {302, 464, 722, 664}},
  };
  for (const Case& c : cases) {
    platform::ScreenRect open = OpenCommentWindowRect(c.screen);
    platform::ScreenRect save = SaveCommentWindowRect(c.screen);
    EXPECT_EQ(std::vector<int>({c.open.left, c.open.top, c.open.right, c.open.bottom}),
              std::vector<int>({open.left, open.top, open.right, open.bottom}));
    EXPECT_EQ(std::vector<int>({c.save.left, c.save.top, c.save.right, c.save.bottom}),
              std::vector<int>({save.left, save.top, save.right, save.bottom}));
  }

  TOpenMem openMem;
  openMem.show();
  // The same place as in the first row above, so this part needs a screen of 1600 by 1000.
  EXPECT_EQ(QRect(590, 610, 420, 210), openMem.geometry());
  EXPECT_EQ(QSize(360, 125), openMem.Memo1->size());
  EXPECT_EQ("Comments", openMem.windowTitle().toStdString());
  TSaveMemo saveMemo;
  saveMemo.show();
  EXPECT_EQ(QRect(590, 510, 420, 200), saveMemo.geometry());
  EXPECT_EQ(QSize(360, 125), saveMemo.Memo1->size());
}

TEST_F(CommentsTest, AnEditedCommentIsWrittenBackInPlaceAndNothingElseChanges) {
  Bytes original = Patterned(2000);
  original[2] = 3; // one section: the block is the last 256 bytes but 2
  // The block starts at 1744 and ends before 1998, so two bytes of the pattern remain behind it to
  // be checked.
  PutComment(original, 2000 - 256, "old\rcomment");
  std::string path = Write("BOAT.SPN", original);

  TOpenMem mem;
  mem.show();
  mem.ShowFileComment(path, ".SPN");
  EXPECT_EQ("old\ncomment", mem.Memo1->toPlainText().toStdString());
  EXPECT_FALSE(mem.edited);
  EXPECT_EQ(path, mem.fileName);
  EXPECT_EQ(2000 - 256, mem.blockOffset);

  mem.Memo1->setPlainText("one\ntwo\nthree");
  EXPECT_TRUE(mem.edited);
  // The dialog closes: its owner shows the remembered file once more.
  mem.ShowFileComment(mem.fileName, ".SPN");

  Bytes after = Read(path);
  ASSERT_EQ(original.size(), after.size());
  Bytes expected = original;
  // The whole block is cleared before the new text goes in: nothing of the old comment may remain
  // after the 13 new characters.
  std::fill(expected.begin() + 1744, expected.begin() + 1744 + CommentBlockSize, 0);
  PutComment(expected, 1744, "one\rtwo\rthree");
  EXPECT_EQ(expected, after);
  EXPECT_EQ("one\ntwo\nthree", mem.Memo1->toPlainText().toStdString());
  EXPECT_FALSE(mem.edited);

  // 300 characters typed: 253 stored.
  std::string typed(300, 'x');
  mem.Memo1->setPlainText(QString::fromStdString(typed));
  mem.ShowFileComment(path, ".SPN");
  after = Read(path);
  EXPECT_EQ(253, after[1744]);
  EXPECT_EQ(253u, mem.Memo1->toPlainText().size());
  // The bytes before the block and the two after it must still match the original after a second
  // save.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 1744, after.begin()));
  EXPECT_TRUE(std::equal(original.begin() + 1998, original.end(), after.begin() + 1998));
  EXPECT_TRUE(uitest::Shown().empty());
}

TEST_F(CommentsTest, AnEditedCommentOfAReadOnlyFileIsReportedAndTheFileKept) {
  Bytes original = Patterned(1000);
  original[2] = 3;
  PutComment(original, 1000 - 256, "kept");
  std::string path = Write("READ.SCN", original);
  ASSERT_EQ(0, chmod(path.c_str(), 0444));

  TOpenMem mem;
  mem.show();
  mem.ShowFileComment(path, ".SCN");
  EXPECT_EQ("kept", mem.Memo1->toPlainText().toStdString());
  mem.Memo1->setPlainText("changed");
  // The answer is set up before the call, because the message is raised inside ShowFileComment.
  uitest::AnswerMessage("read only");
  mem.ShowFileComment(path, ".SCN");
  EXPECT_EQ(std::vector<std::string>{ReadOnlyCommentText}, uitest::ShownMessages());
  EXPECT_EQ(original, Read(path));
  // After the refused write the file is read again, so the typed text gives way to the stored
  // comment.
  EXPECT_EQ("kept", mem.Memo1->toPlainText().toStdString());
}

TEST_F(CommentsTest, AnOldNestingFileShowsItsCommentButIsNeverRewritten) {
  Bytes original = Patterned(600);
  // A first byte of 1 marks the old layout, and the zero word at bytes 2 and 3 puts the block at
  // offset 4.
  original[0] = 1;
  original[1] = 2;
  original[2] = original[3] = 0;
  PutComment(original, 4, "version one");
  std::string path = Write("OLD.PLT", original);

  TOpenMem mem;
  mem.show();
  mem.ShowFileComment(path, ".PLT");
  EXPECT_EQ("version one", mem.Memo1->toPlainText().toStdString());
  mem.Memo1->setPlainText("new text");
  mem.ShowFileComment(path, ".PLT");
  // The edit is dropped without a message, and not a byte of the file changes.
  EXPECT_EQ(original, Read(path));
  EXPECT_TRUE(uitest::Shown().empty());
}

TEST_F(CommentsTest, OtherKindsMissingFilesAndHiddenEditsLeaveNothingToWrite) {
  Bytes file = Patterned(1000);
  file[2] = 3;
  PutComment(file, 1000 - 256, "sail");
  std::string sail = Write("A.SPN", file);
  // The same bytes under another extension, so only the name can make the window turn this file
  // down.
  std::string layout = Write("A.SCN", file);

  TOpenMem mem;
  mem.show();
  mem.ShowFileComment(sail, ".SPN");
  ASSERT_EQ("sail", mem.Memo1->toPlainText().toStdString());
  mem.Memo1->setPlainText("typed");
  // A file of another kind: the edit still goes to the file it was made for.
  mem.ShowFileComment(layout, ".SPN");
  EXPECT_TRUE(mem.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(mem.fileName.empty());
  // The length byte is now 5 for "typed" instead of 4 for "sail", which proves the edit was saved
  // before the other file was considered.
  EXPECT_EQ(5, Read(sail)[1000 - 256]);
  EXPECT_EQ(file, Read(layout));

  mem.ShowFileComment(dir + "/MISSING.SPN", ".SPN");
  EXPECT_TRUE(mem.Memo1->toPlainText().isEmpty());
  mem.ShowFileComment("", ".SPN");

  // Reopening forgets everything; a change while hidden is no edit.
  mem.ShowFileComment(sail, ".SPN");
  mem.hide();
  mem.Memo1->setPlainText("while hidden");
  EXPECT_FALSE(mem.edited);
  mem.show();
  // Showing TOpenMem again clears its text and file name, so text set while it was hidden cannot
  // be written to the earlier file.
  EXPECT_TRUE(mem.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(mem.fileName.empty());
  EXPECT_FALSE(mem.edited);
  EXPECT_TRUE(uitest::Shown().empty());
}

TEST(CommentWindows, TheSaveMemoHandsBackItsTextWithCrLfLineBreaks) {
  TSaveMemo mem;
  // The text mixes CR LF with a lone CR; both become one line break in the memo and come back as
  // CR LF.
  SetMemoText(mem.Memo1, "a\r\nb\rc");
  mem.show();
  EXPECT_EQ("a\nb\nc", mem.Memo1->toPlainText().toStdString());
  EXPECT_EQ("a\r\nb\r\nc", MemoText(mem.Memo1));
  // Showing the window keeps what its owner put in it.
  mem.hide();
  // Unlike TOpenMem, this window must not clear itself on show, since its text is set beforehand.
  mem.show();
  EXPECT_EQ("a\r\nb\r\nc", MemoText(mem.Memo1));
}
