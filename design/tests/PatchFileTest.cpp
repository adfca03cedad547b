/*
 * Checks how the patch set is stored by holding the program's reader and writer against a byte
 * image built by hand. PatchFile lays that image down field by field, FileOfSet fills it from the
 * global Patches, and ReadBytes and WriteBytes move it from and to disk. FillSet supplies values
 * away from the defaults, so that a lost field shows. Patches, its file path and the queued
 * message answers are shared state, so a test has to copy records or build its image before it
 * frees the set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Filing.h"
#include "design/patches/Patches.h"
#include "platform/testing/GlobalGuard.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/DesignModelDoubles.h"
#include "testing/FileSizeLimit.h"
#include "testing/FixtureBytes.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// The constant exists for its initialiser, which makes the guard call during static
// initialisation. The routine it hands over clears the text, status and current corner itself,
// besides calling FreePatches.
[[maybe_unused]] const bool PatchesGuarded = uitest::GuardGlobalRecord("patch set", [] {
  return uitest::RestoreRoutine([] {
    FreePatches();
    Patches.reserved.clear();
    Patches.status = DocStatus{};
    Patches.currentCorner = 0;
  });
});

// A file that cannot be opened gives empty bytes rather than an error, so the comparison in the
// calling test is what fails.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of the statement, so the bytes can be read back
// at once. Truncating matters where a test writes a shorter image to the same path.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The patch file typed from the format's tables.
struct PatchFile : testsupport::FieldWriter<PatchFile> {
  // Takes 30 bytes: 6 of fields and 24 zeros. A non-zero owner adds one word and makes it 32, so
  // the offsets that start from 30 below hold for owner 0.
  PatchFile& header(int version = 1, int sections = 3, int owner = 0) {
    u16(version).u8(sections).u8(0).u16(owner);
    if (owner != 0) u16(0xBEEF);
    return zeros(6).zeros(18);
  }
  // Takes 149 bytes, with the control count at offset 14, the ply count at 16 and plyScale[5] at
  // 89. Tests below overwrite or inspect bytes at such offsets, so a change of field order here
  // must be carried over there. plyScale[1] has no place in the file.
  PatchFile& main(const PatchRec& r, int current) {
    u8(r.corner).u8(r.curved).real(r.firstSize).real(r.secondSize);
    u16(r.controlCount).u16(r.plyCount).u8(r.orientation).real(r.orientFraction);
    for (int k = 1; k <= 3; ++k)
      point(r.control[k].x, r.control[k].y);
    real(r.plyScale[2]).real(r.plyScale[3]).real(r.plyScale[4]);
    zeros(8).u8(0).u8(current);
    real(r.plyScale[5]).real(r.plyScale[6]).real(r.plyScale[7]);
    return zeros(42);
  }
  // Takes 521 bytes: 80 zeros, then seven plies of 63 (1 for the kind, 24 for four reals, 38
  // zeros). The seven slots are written whatever plyCount says.
  PatchFile& plies(const PatchRec& r) {
    zeros(60).zeros(20);
    for (int k = 1; k <= 7; ++k) {
      const PlyRec& p = r.ply[k];
      u8(p.kind).real(p.number).real(p.overlap).real(p.eyeletRadius).real(p.taper);
      zeros(18).zeros(20);
    }
    return *this;
  }
};

// A set that uses most fields away from their defaults.
void FillSet() {
  // Starting from new records lets the damaged-file loop call this again to undo the changes of
  // the case before.
  NewPatches();
  PatchRec& tack = *Patches.Tack();
  tack.plyCount = 3;
  tack.firstSize = 0.125;
  tack.secondSize = 0.25;
  tack.curved = 0;
  tack.controlCount = 2;
  tack.orientation = OrientOther;
  tack.orientFraction = 0.75;
  tack.control[2] = {0.5, 0.625};
  tack.plyScale[3] = 0.3;
  tack.ply[2] = PlyRec{FanPly, 6, 15, -5, 0.5};
  // Seven plies fill the table, so its last slot is covered as well.
  Patches.Clew()->plyCount = 7;
  Patches.Clew()->ply[7].kind = RadialPly;
  Patches.Head()->plyCount = 1;
  Patches.Gaff()->orientation = OrientLeech;
  Patches.reserved = "kept";
  Patches.currentCorner = HeadCorner;
}

// The gaff's main part stands apart from the other three, after the text, and the ply parts of all
// records follow it. The text is written twice. This reads the live set, so it must run before
// FreePatches.
PatchFile FileOfSet() {
  PatchFile f;
  f.header();
  for (int i = 0; i < 3; ++i)
    f.main(*Patches.records[i], Patches.currentCorner);
  f.str256(Patches.reserved).main(*Patches.Gaff(), Patches.currentCorner);
  for (auto& r : Patches.records)
    f.plies(*r);
  f.str256(Patches.reserved);
  return f;
}

// Calls ReadPatches without OpenPatchFile around it, so the result is the reader's own. The file
// is closed after a failed read too.
bool ReadFile(const fs::path& path) {
  if (!ResetFileChecked(path.string(), false)) return false;
  bool ok = ReadPatches();
  CloseBinFile();
  return ok;
}

// Values pass through 6-byte reals.
#define EXPECT_REAL_EQ(a, b) EXPECT_NEAR(a, b, 1e-11 * (1 + std::fabs(a)))

// Compares what the file carries: control points and plies count from 1, scales from 2. The first
// argument sets the tolerance, so 15 may differ by 1.6e-10.
void ExpectSameRecord(const PatchRec& a, const PatchRec& b) {
  EXPECT_EQ(a.corner, b.corner);
  EXPECT_EQ(a.curved, b.curved);
  EXPECT_REAL_EQ(a.firstSize, b.firstSize);
  EXPECT_REAL_EQ(a.secondSize, b.secondSize);
  EXPECT_EQ(a.controlCount, b.controlCount);
  EXPECT_EQ(a.plyCount, b.plyCount);
  EXPECT_EQ(a.orientation, b.orientation);
  EXPECT_REAL_EQ(a.orientFraction, b.orientFraction);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_REAL_EQ(a.control[k].x, b.control[k].x);
    EXPECT_REAL_EQ(a.control[k].y, b.control[k].y);
  }
  for (int k = 2; k <= 7; ++k)
    EXPECT_NEAR(a.plyScale[k], b.plyScale[k], 1e-11);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(a.ply[k].kind, b.ply[k].kind);
    EXPECT_REAL_EQ(a.ply[k].number, b.ply[k].number);
    EXPECT_REAL_EQ(a.ply[k].overlap, b.ply[k].overlap);
    EXPECT_REAL_EQ(a.ply[k].eyeletRadius, b.ply[k].eyeletRadius);
    EXPECT_REAL_EQ(a.ply[k].taper, b.ply[k].taper);
  }
}

class PatchFileTest : public ::testing::Test {
protected:
  fs::path dir = fs::path(::testing::TempDir()) / "patchfile";
  // Opening a file sets the corner frames on the sail.
  sailtest::PlaneModel plane{3000, 9000};
  // Must stay below plane: members are built in the order of declaration, and this one is built
  // from it.
  sailtest::BoundModel bound{plane};
  void SetUp() override {
    // Leftovers of an earlier run would upset the full-disk test, which counts the entries of this
    // folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
};

TEST_F(PatchFileTest, WrittenSetMatchesTheTablesAndReadsBackWhole) {
  FillSet();
  const PatchFile expected = FileOfSet();
  // 30 for the header, 4 x 149 for main parts, 2 x 256 for texts and 4 x 521 for ply parts.
  ASSERT_EQ(3222u, expected.b.size());
  const fs::path path = dir / "a.PTC";
  ASSERT_TRUE(SavePatchFile(path.string()));
  EXPECT_EQ(expected.b, ReadBytes(path));
  EXPECT_EQ(path.string(), PatchFilePath());

  // Copied by value, because the records themselves go with FreePatches.
  PatchRec before[4] = {*Patches.records[0], *Patches.records[1], *Patches.records[2],
                        *Patches.records[3]};
  FreePatches();
  // Cleared so that the values checked after opening must have come from the file.
  Patches.currentCorner = 0;
  Patches.reserved.clear();
  const fs::path hand = dir / "hand.PTC";
  WriteBytes(hand, expected.b);
  ASSERT_TRUE(OpenPatchFile(hand.string()));
  for (int i = 0; i < 4; ++i)
    ExpectSameRecord(before[i], *Patches.records[i]);
  EXPECT_EQ("kept", Patches.reserved);
  EXPECT_EQ(HeadCorner, Patches.currentCorner);
  const fs::path again = dir / "again.PTC";
  ASSERT_TRUE(SavePatchFile(again.string()));
  EXPECT_EQ(expected.b, ReadBytes(again));
}

TEST_F(PatchFileTest, NewRecordsTakeTheirDefaults) {
  NewPatches();
  EXPECT_EQ(0, Patches.Head()->controlCount);
  for (const PatchRec* r : {Patches.Tack(), Patches.Clew(), Patches.Gaff()})
    EXPECT_EQ(1, r->controlCount);
  EXPECT_EQ(TackCorner, Patches.Tack()->corner);
  EXPECT_EQ(ClewCorner, Patches.Clew()->corner);
  EXPECT_EQ(GaffCorner, Patches.Gaff()->corner);
}

TEST_F(PatchFileTest, AnOtherVersionLeavesTheSetAndItsPathAlone) {
  FillSet();
  SetPatchFilePath("/old/set.PTC");
  Patches.status.modified = 1;
  PatchFile f;
  // A header is enough here, since the version is refused before any record is missed.
  f.header(2);
  const fs::path path = dir / "v2.PTC";
  WriteBytes(path, f.b);
  uitest::AnswerMessage("patch version cannot be opened", platform::mrOk);
  EXPECT_FALSE(OpenPatchFile(path.string()));
  EXPECT_EQ(3, Patches.Tack()->plyCount);
  EXPECT_EQ("/old/set.PTC", PatchFilePath());
  EXPECT_EQ(1, Patches.status.modified);
  // No answer left over proves that the version message was shown.
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(PatchFileTest, OlderSectionCountsKeepWhatTheFileLacks) {
  // Section count 0 into a fresh set: gaff defaults, plain plies.
  PatchRec tack(TackCorner), clew(ClewCorner), head(HeadCorner);
  tack.plyCount = 2;
  clew.plyCount = 4;
  PatchFile f;
  // With section count 0 the image ends after three main parts, without text, gaff or ply parts.
  f.header(1, 0).main(tack, 1).main(clew, 1).main(head, 0);
  const fs::path path = dir / "old.PTC";
  WriteBytes(path, f.b);
  ASSERT_TRUE(ReadFile(path));
  EXPECT_EQ(2, Patches.Tack()->plyCount);
  EXPECT_EQ(4, Patches.Clew()->plyCount);
  EXPECT_EQ(0, Patches.Gaff()->plyCount);
  EXPECT_EQ(1, Patches.Gaff()->controlCount);
  EXPECT_EQ(OrientHeadClew, Patches.Gaff()->orientation);
  for (auto& r : Patches.records)
    for (int k = 1; k <= 7; ++k)
      EXPECT_EQ(PlainPly, r->ply[k].kind);

  // Section count 2 over an existing set: the ply parts stay.
  Patches.Tack()->ply[3].kind = FanPly;
  PatchRec gaff(GaffCorner);
  gaff.plyCount = 5;
  PatchFile g;
  // Section count 2 adds the text and the gaff's main part. The four parts name 1, 1, 0 and 3 as
  // the current corner, and the last one stands.
  g.header(1, 2).main(tack, 1).main(clew, 1).main(head, 0).str256("r").main(gaff, 3);
  WriteBytes(path, g.b);
  ASSERT_TRUE(ReadFile(path));
  EXPECT_EQ(5, Patches.Gaff()->plyCount);
  EXPECT_EQ(FanPly, Patches.Tack()->ply[3].kind);
  EXPECT_EQ(GaffCorner, Patches.currentCorner);
}

TEST_F(PatchFileTest, LateScalesOfZeroAreReplacedEarlyOnesKept) {
  NewPatches();
  // Replacement values are 0.5 / (k - 1): 0.125 for scale 5, 0.1 for 6 and 0.5 / 6 for 7. Scale 7
  // gets 0.0005 to show that a tiny value is replaced like zero.
  Patches.Tack()->plyScale[2] = 0;
  Patches.Tack()->plyScale[5] = 0;
  Patches.Tack()->plyScale[7] = 0.0005;
  const PatchFile stored = FileOfSet();
  const fs::path path = dir / "zero.PTC";
  WriteBytes(path, stored.b);
  FreePatches();
  ASSERT_TRUE(ReadFile(path));
  EXPECT_EQ(0, Patches.Tack()->plyScale[2]);
  EXPECT_NEAR(0.125, Patches.Tack()->plyScale[5], 1e-11);
  EXPECT_NEAR(0.5 / 6, Patches.Tack()->plyScale[7], 1e-11);

  // The writer stores the value as it stands and replaces it in memory afterwards.
  Patches.Tack()->plyScale[6] = 0;
  ASSERT_TRUE(SavePatchFile((dir / "w.PTC").string()));
  EXPECT_NEAR(0.1, Patches.Tack()->plyScale[6], 1e-11);
  Bytes written = ReadBytes(dir / "w.PTC");
  // Comes to 125: the header's 30 and the 95 bytes of the tack's main part up to and including
  // plyScale[5]. A real of zero is six zero bytes.
  const size_t scale6 = 30 + 1 + 1 + 12 + 4 + 1 + 6 + 36 + 18 + 8 + 2 + 6;
  EXPECT_EQ(Bytes(6, 0), Bytes(written.begin() + scale6, written.begin() + scale6 + 6));
}

TEST_F(PatchFileTest, ANonZeroOwnerWordSkipsOneMoreWord) {
  FillSet();
  PatchFile f;
  f.header(1, 3, 7);
  PatchFile body = FileOfSet();
  // Drops the 30-byte header of the full image, as the 32-byte one is already in place. If the
  // extra word were not skipped, each later field would be read two bytes off.
  f.b.insert(f.b.end(), body.b.begin() + 30, body.b.end());
  FreePatches();
  const fs::path path = dir / "owner.PTC";
  WriteBytes(path, f.b);
  ASSERT_TRUE(ReadFile(path));
  EXPECT_EQ(3, Patches.Tack()->plyCount);
  EXPECT_EQ(2, Patches.Tack()->controlCount);
  EXPECT_EQ(FanPly, Patches.Tack()->ply[2].kind);
}

TEST_F(PatchFileTest, ShortOrDamagedFilesChangeNothing) {
  FillSet();
  const Bytes good = FileOfSet().b;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Words are stored low byte first, so 4 becomes the bytes 4, 0.
  auto withWord = [&](size_t at, uint16_t v) {
    Bytes b = good;
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
    return b;
  };
  const size_t controls = 30 + 14, plies = 30 + 16;
  // The cut at 400 falls in the head's main part, bytes 328 to 476. The cut 300 before the end
  // comes after three whole ply parts, inside the fourth. Adding 149 moves from the tack's ply
  // count to the clew's.
  const Case cases[] = {
      {"header only", Bytes(good.begin(), good.begin() + 12)},
      {"broken in the head record", Bytes(good.begin(), good.begin() + 400)},
      {"broken in the ply parts", Bytes(good.begin(), good.end() - 300)},
      {"four control points", withWord(controls, 4)},
      {"negative control count", withWord(controls, 0xFFFF)},
      {"eight plies", withWord(plies, 8)},
      {"negative ply count", withWord(plies + 149, 0x8000)},
  };
  const fs::path path = dir / "bad.PTC";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillSet();
    SetPatchFilePath("/old/set.PTC");
    Patches.status.modified = 1;
    // Differs from what the files hold, so a reader that filled the live set before meeting the
    // damage would be caught.
    Patches.Clew()->ply[7].overlap = 99;
    WriteBytes(path, c.bytes);
    uitest::ResetModalDriver();
    // Queues up to three answers because the cases need not show equally many messages; the check
    // below looks at the last one shown, and leftovers are dropped by the reset.
    for (int i = 0; i < 3; ++i)
      uitest::AnswerMessage("", platform::mrOk);
    EXPECT_FALSE(OpenPatchFile(path.string()));
    EXPECT_EQ(3, Patches.Tack()->plyCount);
    EXPECT_EQ(7, Patches.Clew()->plyCount);
    EXPECT_EQ(99, Patches.Clew()->ply[7].overlap);
    EXPECT_EQ("/old/set.PTC", PatchFilePath());
    EXPECT_EQ(1, Patches.status.modified);
    const auto shown = uitest::ShownMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ("Unable to read patches", shown.back());
  }
  uitest::ResetModalDriver();
}

// The set is smaller than the file's buffer, so a full disk is found only when the writer
// is done: the writer still reports it, and the save keeps the old file and the set modified.
TEST_F(PatchFileTest, AFullDiskFoundAtTheEndOfTheWriteIsReportedByTheWriter) {
  FillSet();
  Patches.status.modified = 1;
  const fs::path path = dir / "kept.PTC";
  const Bytes old(100, 0x6F);
  WriteBytes(path, old);
  uitest::AnswerMessage("Error 101 : Disk write error : Disk Full", platform::mrOk);
  uitest::AnswerMessage("Unable to save patches", platform::mrOk);
  uitest::AnswerMessage("Patches not saved", platform::mrOk);
  // Starts as true so that the check cannot pass unless the save ran and returned false.
  bool saved = true;
  // The limit of 64 bytes is far below the 3222 of the set, and the old file is written before it
  // applies.
  testsupport::WithFileSizeLimit(64, [&] { saved = SavePatchFile(path.string()); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(3u, uitest::ShownMessages().size());
  EXPECT_EQ(1, Patches.status.modified);
  EXPECT_EQ(old, ReadBytes(path));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir), {})) << "no temporary file left";
  uitest::ResetModalDriver();
}

TEST_F(PatchFileTest, AFailedSaveKeepsTheSetModified) {
  FillSet();
  Patches.status.modified = 1;
  SetPatchFilePath("/old/set.PTC");
  uitest::AnswerMessage("", platform::mrOk);
  uitest::AnswerMessage("", platform::mrOk);
  // The folder is never created, so the file cannot be made. Path and status may change only after
  // a save that worked.
  EXPECT_FALSE(SavePatchFile((dir / "no such folder" / "x.PTC").string()));
  EXPECT_EQ(1, Patches.status.modified);
  EXPECT_EQ("/old/set.PTC", PatchFilePath());
  EXPECT_EQ("Patches not saved", uitest::ShownMessages().back());
  uitest::ResetModalDriver();
}

} // namespace
