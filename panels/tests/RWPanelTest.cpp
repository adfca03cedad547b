/*
 * Exercises reading, writing, importing and storing nests through the program's global state: the
 * list NestList, its comment, its file name and its document status. Many tests build the bytes of
 * a file by hand, put them in a temporary folder, open them and check the globals, and some then
 * write the nest again and compare bytes. Fixed offsets rest on the current header of 260 bytes
 * plus a marker word, which puts the first panel record at 262. Messages a test expects are queued
 * before the call that shows them. The fixture resets the globals around each test, because they
 * outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/Comments.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefFiles.h"
#include "panels/Envelopes.h"
#include "panels/OverLap.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportHPGL.h"
#include "panels/tests/PanelFileBytes.h"
#include "platform/Errors.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "testing/PanelBuilders.h"

using plt::Bytes;
using plt::CurveHeadBytes;
using plt::PanelFieldBytes;
using plt::Writer;

namespace {

// googletest makes a new fixture object for each test, so each test has its own folder while the
// nest globals are shared by the whole process. A test that adds another global must restore it
// itself or have it added to TearDown.
class RWPanelTest : public ::testing::Test {
protected:
  // Repeats the cleaning of TearDown so that a test does not depend on what code outside this
  // fixture left in the globals.
  void SetUp() override {
    KillPanelList(NestList);
    NestComment.clear();
    ClearDocStatus(NestDocStatus);
    NestFileName.set("");
  }
  void TearDown() override {
    KillPanelList(NestList);
    NestComment.clear();
    ClearDocStatus(NestDocStatus);
    NestFileName.set("");
    // Tests here make writes fail and switch FileReading to false to use the record routines
    // directly. Both are globals, and the ReadWrite routines choose their direction by
    // FileReading, so a later test would otherwise write where it means to read.
    FileError = 0;
    FileReading = true;
  }

  // Reads a file through the public open routine.
  bool Open(const Bytes& bytes, const std::string& name = "NEST.PLT") {
    return OpenNestingFile(dir.Write(name, bytes), false);
  }
  // Saves the nest the way a caller must: open the current binary file, write to it, close it, and
  // only then read it back. FileError is looked at after the close, when nothing more can be
  // written. The expectations do not stop the test, so after a failure the bytes returned may be
  // incomplete.
  Bytes WriteNest(const std::string& name = "OUT.PLT") {
    std::string path = dir.File(name);
    EXPECT_TRUE(RewriteFileChecked(path, false));
    WriteNestingFile();
    CloseBinFile();
    EXPECT_EQ(0, FileError);
    return plt::ReadBytes(path);
  }

  // The refusal in the user's words, naming the file that Open reads.
  std::string DamagedNestText() {
    // The message contains the full path, so this text fits only files that Open wrote under its
    // default name. A test that passes another name needs its own text.
    return "The nest file \"" + dir.File("NEST.PLT") + "\" is damaged and cannot be opened.";
  }

  // Destroyed after TearDown has run, which removes the folder and all files written during the
  // test.
  plt::TempDir dir;
};

using testsupport::CountPanels;

// The pointers are borrowed from the panel and are valid only until it is freed, for example by
// KillPanelList or by opening another file.
std::vector<Curve*> CurvesOf(const Panel2D* p) {
  std::vector<Curve*> out;
  for (Curve* c = p->firstCurve; c; c = c->next)
    out.push_back(c);
  return out;
}

// A nest written by hand from the layout: an ordinary panel mirrored by one flag, with a
// name, a curved line with a text, a spline with nicks, a cross and a circle; and a text
// panel mirrored by both flags, without name or curves.
struct HandNest {
  // The whole file, from the version bytes to the index position at its end.
  Bytes bytes;
  // Position of the first record itself, just after its marker word. This is the value the index
  // stores; the marker lies two bytes before it.
  int32_t first = 0;
  int32_t second = 0;
  // Position of the first index entry. Each entry takes 6 bytes: a word with the panel's first
  // text word, then the record position in 4 bytes.
  int32_t index = 0;
};

// Gives nearly every field a value of its own, so that two fields swapped by the reader or writer
// show up. A record runs in a fixed order: fields, name, curves each after a marker word, an end
// word, fabric width, curve texts, colour and reserved word, nicks, fill style and 5 spare reals.
// Texts and nicks therefore lie apart from their curves and are matched to them by order and by
// the flags in the curve heads.
HandNest MakeHandNest() {
  Writer w;
  plt::PutHeader(w, 4, "Main\rsecond line");
  HandNest nest;

  w.u16(1);
  nest.first = w.pos();
  PanelFieldBytes a;
  a.spare = 7, a.number = 12, a.order = 2, a.compact = 3, a.colourIndex = 12;
  a.mirrorX = 1, a.selected = 1, a.heightRef = 1000, a.storedRotation = -30;
  a.box[0] = 10, a.box[1] = 20, a.box[2] = 1010, a.box[3] = 520;
  a.origin[0] = 5, a.origin[1] = 6, a.factorA = 1.5, a.factorB = 0.5, a.group = 4;
  a.Put(w);
  // The size word counts the length byte as well as the letters: 1 + 2 = 3 for "Ab".
  w.u16(3).u8(2).chars("Ab");

  CurveHeadBytes line;
  line.type = 2, line.mark = 3, line.outline = 1, line.pen = 1, line.hasText = 1;
  line.raStart = 1, line.contour = 1, line.tanEnd = 1, line.outerSeam = 10;
  line.profileOffset = 0.25, line.end[0] = 1000, line.innerSeam = 5;
  w.u16(1);
  line.Put(w);
  // Points are relative to the chord from start to end. The middle point at 0.01 on a chord of
  // 1000 bulges by 10, which is the upper edge of the box on the next line. The byte 1 after the
  // box marks the line as curved.
  w.u16(3).point(0, 0).point(0.5, 0.01).point(1, 0);
  w.real(0).real(0).real(1000).real(10).u8(1).zeros(4).zeros(12);

  CurveHeadBytes spline;
  // The extra flag 1 announces a nick record further on, just as hasText announces a text record.
  // Without that record everything after it in the panel would be read from the wrong place.
  spline.type = 0, spline.outline = 0, spline.contour = 2, spline.extraFlags = 1;
  spline.start[0] = 1000, spline.end[0] = 1000, spline.end[1] = 500;
  w.u16(1);
  spline.Put(w);
  // A spline puts its reserved bytes and one real between the count and the points, and has no
  // box, unlike a line curve.
  w.u16(3).zeros(4).zeros(12).real(0).point(0, 0).point(0.5, 0.05).point(1, 0);

  CurveHeadBytes cross;
  cross.type = 3, cross.outline = 0, cross.contour = 3, cross.start[0] = 500;
  cross.start[1] = 250, cross.end[0] = 500, cross.end[1] = 250;
  w.u16(1);
  // A cross is complete with its 72 byte head; the next word is already the marker of the next
  // curve.
  cross.Put(w);

  CurveHeadBytes circle;
  circle.type = 4, circle.outline = 0, circle.pen = 2, circle.contour = 3;
  circle.start[0] = 300, circle.start[1] = 300;
  w.u16(1);
  circle.Put(w);
  w.real(25);
  // A marker word of 0 ends the curve list. The panel list further down ends in the same way.
  w.u16(0);

  w.real(1370);
  // The only text record, because the line is the only curve here with hasText set. The spline's
  // nick record follows after the colour.
  plt::PutTextRecord(w, "SAIL1", 12, 100, -5, 1, 0, 1, 1);
  w.u32(0x0000FF).u16(0);
  plt::PutNickRecord(w, 5, 30, 0.25);
  w.u16(5).zeros(30);

  w.u16(1);
  nest.second = w.pos();
  PanelFieldBytes t;
  // With both mirror flags set the rotation is stored unchanged, while the first panel with one
  // flag stores -30 for a rotation of 30.
  t.kind = 1, t.number = 0, t.order = 1, t.colourIndex = 3, t.mirrorX = 1, t.mirrorY = 1;
  t.storedRotation = 45, t.box[2] = 200, t.box[3] = 50, t.textWord1 = 77, t.textWord2 = 88;
  t.slant = 10, t.textScale = 2;
  t.Put(w);
  w.u16(0);
  w.u16(0);
  w.real(914.4);
  w.u32(0x808000).u16(0);
  w.u16(0).zeros(30);

  w.u16(0);
  nest.index = w.pos();
  // Two index entries, then the position of the index as the last 4 bytes of the file. The word in
  // an entry repeats textWord1: 0 for the ordinary panel, 77 for the text panel.
  w.u16(0).u32(nest.first).u16(77).u32(nest.second).u32(nest.index);
  nest.bytes = w.b;
  return nest;
}

} // namespace

// With no panels the file is the 260 byte header, an end word and the index position. The index
// would start at 262 and has no entries, so the total is 262 + 4 = 266 bytes.
TEST_F(RWPanelTest, EmptyNestIsWrittenAsTheExactBytes) {
  Writer w;
  plt::PutHeader(w, 4, "");
  w.u16(0).u32(262);
  Bytes bytes = WriteNest();
  EXPECT_EQ(w.b, bytes);
  ASSERT_EQ(266u, bytes.size());

  NestList = NewPanel2D(); // what was open before
  EXPECT_TRUE(Open(bytes));
  EXPECT_EQ(nullptr, NestList);
}

// Pins the smallest record: no name and no curves, so both are just a zero word.
TEST_F(RWPanelTest, OnePlainPanelHasItsRecordAfterTheHeaderAndIndexEntryZero) {
  Panel2D* p = NewPanel2D();
  p->fabricWidth = 1234.5;
  p->colour = 0x00FF00;
  p->fillStyle = 6;
  AddPanelToList(p, false);
  Bytes bytes = WriteNest();
  // Header 260, marker, 81 fields, name size, curve end word, fabric width, colour, reserved,
  // fill style and 5 spare reals; the end word, one index entry, the index position.
  const size_t recordEnd = 262 + 81 + 2 + 2 + 6 + 4 + 2 + 2 + 30;
  // The record ends at 391, the end word takes it to 393, where the index starts; one entry of 6
  // bytes and the 4 byte position make 403.
  ASSERT_EQ(recordEnd + 2 + 6 + 4, bytes.size());
  Writer tail;
  tail.u16(0).u16(0).u32(262).u32(static_cast<int64_t>(recordEnd + 2));
  // The last 12 bytes are the end word, the entry's text word, the record position 262 and the
  // index position 393.
  EXPECT_EQ(tail.b, Bytes(bytes.end() - 12, bytes.end()));
  EXPECT_EQ(10, bytes[262 + 10]); // lime's old colour index

  EXPECT_TRUE(Open(bytes));
  ASSERT_EQ(1, CountPanels());
  EXPECT_DOUBLE_EQ(1234.5, NestList->fabricWidth);
  EXPECT_EQ(0x00FF00, NestList->colour);
  EXPECT_EQ(6, NestList->fillStyle);
  EXPECT_EQ(nullptr, NestList->name);
  EXPECT_EQ(nullptr, NestList->firstCurve);
}

// Reading alone could hide a field that is read into the wrong place, and a round trip alone could
// hide two errors that cancel out. The test does both, with values known from the hand-written
// bytes.
TEST_F(RWPanelTest, HandWrittenNestReadsFieldByFieldAndWritesBackByteIdentical) {
  HandNest hand = MakeHandNest();
  EXPECT_TRUE(Open(hand.bytes));
  EXPECT_EQ("Main\rsecond line", NestComment);
  ASSERT_EQ(2, CountPanels());

  const Panel2D* a = NestList;
  EXPECT_EQ(OrdinaryPanel, a->panelKind);
  EXPECT_EQ(7, a->spareWord);
  EXPECT_EQ(12, a->panelNumber);
  EXPECT_EQ(2, a->drawingOrder);
  EXPECT_EQ(3, a->compactOrder);
  EXPECT_EQ(12, a->colourIndex);
  EXPECT_EQ(1, a->mirrorX);
  EXPECT_EQ(0, a->mirrorY);
  EXPECT_EQ(1, a->selected);
  EXPECT_DOUBLE_EQ(30, a->rotation); // stored negated: one mirror flag
  EXPECT_DOUBLE_EQ(1010, a->box.xMax);
  EXPECT_DOUBLE_EQ(520, a->box.yMax);
  EXPECT_DOUBLE_EQ(5, a->origin.x);
  EXPECT_DOUBLE_EQ(1.5, a->factorA);
  EXPECT_DOUBLE_EQ(0.5, a->factorB);
  EXPECT_EQ(4, a->group);
  ASSERT_NE(nullptr, a->name);
  EXPECT_EQ("Ab", *a->name);
  EXPECT_DOUBLE_EQ(1370, a->fabricWidth);
  EXPECT_EQ(0x0000FF, a->colour);
  EXPECT_EQ(5, a->fillStyle);

  std::vector<Curve*> curves = CurvesOf(a);
  ASSERT_EQ(4u, curves.size());
  const Curve* line = curves[0];
  EXPECT_EQ(LineCurveType, line->curveType);
  EXPECT_EQ(3, line->markCode());
  EXPECT_EQ(1, line->isOutline);
  EXPECT_EQ(PenCut, line->penStyle);
  EXPECT_EQ(1, line->rightAngleAtStart());
  EXPECT_EQ(1, line->tangentAtEnd());
  EXPECT_EQ(1, line->contour);
  EXPECT_DOUBLE_EQ(10, line->outerSeam());
  EXPECT_DOUBLE_EQ(5, line->innerSeam());
  EXPECT_DOUBLE_EQ(0.25, line->profileOffset());
  EXPECT_DOUBLE_EQ(1000, line->endPoint.x);
  ASSERT_EQ(3, line->line.count);
  EXPECT_NEAR(0.01, line->line.points[1].y, 1e-12);
  EXPECT_DOUBLE_EQ(10, line->box.yMax);
  EXPECT_EQ(1, line->isCurved);
  ASSERT_NE(nullptr, line->text());
  EXPECT_EQ("SAIL1", *line->text());
  ASSERT_NE(nullptr, line->textStyle());
  EXPECT_DOUBLE_EQ(12, line->textStyle()->height);
  EXPECT_DOUBLE_EQ(100, line->textStyle()->along);
  EXPECT_DOUBLE_EQ(-5, line->textStyle()->across);
  EXPECT_EQ(1, line->textStyle()->otherEnd);
  EXPECT_EQ(0, line->textStyle()->rotate180);
  EXPECT_EQ(1, line->textStyle()->otherSide);
  EXPECT_EQ(1, line->textStyle()->textOnly);
  // The text and the nicks sit on different curves, so a reader that handed out either record to
  // the wrong curve would fail here or at the spline.
  EXPECT_EQ(nullptr, line->nicks());

  const Curve* spline = curves[1];
  EXPECT_EQ(SplineCurveType, spline->curveType);
  ASSERT_EQ(3, spline->spline.count);
  EXPECT_NEAR(0.05, spline->spline.points[1].y, 1e-12);
  ASSERT_NE(nullptr, spline->nicks());
  EXPECT_DOUBLE_EQ(5, spline->nicks()->size);
  EXPECT_DOUBLE_EQ(30, spline->nicks()->anglePerNick);
  EXPECT_DOUBLE_EQ(0.25, spline->nicks()->balance);
  EXPECT_EQ(CrossCurveType, curves[2]->curveType);
  EXPECT_DOUBLE_EQ(250, curves[2]->startPoint.y);
  EXPECT_EQ(CircleCurveType, curves[3]->curveType);
  EXPECT_DOUBLE_EQ(25, curves[3]->radius());
  EXPECT_EQ(PenPlotBack, curves[3]->penStyle);
  // A circle is linked back to the cross before it: the reader has to set prev as well as next.
  EXPECT_EQ(curves[2], curves[3]->prev);

  const Panel2D* t = a->next;
  EXPECT_EQ(TextPanel, t->panelKind);
  EXPECT_EQ(1, t->drawingOrder);
  EXPECT_DOUBLE_EQ(45, t->rotation); // both flags: stored as it is
  EXPECT_EQ(77, t->textWord1);
  EXPECT_EQ(88, t->textWord2);
  EXPECT_DOUBLE_EQ(10, t->slant);
  EXPECT_DOUBLE_EQ(2, t->textScale);
  EXPECT_NEAR(914.4, t->fabricWidth, 1e-9);
  EXPECT_EQ(0x808000, t->colour);

  EXPECT_EQ(hand.bytes, WriteNest());
  // Writing also records in each panel where its record starts, the same positions that go into
  // the index.
  EXPECT_EQ(hand.first, NestList->filePosition);
  EXPECT_EQ(hand.second, NestList->next->filePosition);
}

// The record routines used on their own go through the field primitives; they give the
// bytes the writer of the whole file gives.
TEST_F(RWPanelTest, RecordRoutinesGiveTheBytesOfTheFile) {
  HandNest hand = MakeHandNest();
  ASSERT_TRUE(Open(hand.bytes));
  std::string path = dir.File("RECORD.BIN");
  ASSERT_TRUE(RewriteFileChecked(path, false));
  // The routines below serve both directions and FileReading picks the one used. It must be false
  // before the first call, or they would overwrite the panel that was just loaded.
  FileReading = false;
  Panel2D* p = NestList;
  ReadWritePanelFields(p);
  // The ReadWrite routines take variables and not plain values, since they may store into them.
  // That is why the name and the reserved word are held in locals here.
  uint16_t nameSize = 3;
  uint8_t name[3] = {2, 'A', 'b'};
  ReadWriteWord(nameSize);
  ReadWriteBlock(name, 3);
  WriteCurveList(p->firstCurve);
  ReadWriteReal(p->fabricWidth);
  // Texts and nicks are separate passes over the same curve list. The order of calls must match
  // the order in the file: texts after the fabric width, nicks after the colour and its reserved
  // word.
  ReadWriteCurveTexts(p->firstCurve, false);
  uint16_t reserved = 0;
  ReadWriteLongInt(p->colour);
  ReadWriteWord(reserved);
  ReadWriteNicks(p->firstCurve, false);
  ReadWriteWord(p->fillStyle);
  ReadWriteSpareReals(5);
  CloseBinFile();
  // The slice runs from the first record to two bytes before the second, which leaves out the
  // marker word that belongs to the second panel.
  EXPECT_EQ(Bytes(hand.bytes.begin() + hand.first, hand.bytes.begin() + hand.second - 2),
            plt::ReadBytes(path));
}

// Ties the writer to the separate code that shows comments without loading the nest. Moving the
// block in the header would leave nests readable but break those windows.
TEST_F(RWPanelTest, CommentBlockLiesWhereTheCommentWindowsLookForIt) {
  NestComment = "look here";
  NestList = NewPanel2D();
  std::string path = dir.File("C.PLT");
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteNestingFile();
  CloseBinFile();
  ASSERT_TRUE(ResetFileChecked(path, false));
  CommentInfo info = GetCommentInfo(".PLT");
  CloseBinFile();
  EXPECT_TRUE(info.present);
  EXPECT_FALSE(info.oldLayout);
  // Two version bytes and the reserved word come before the block, hence offset 4.
  EXPECT_EQ(4, info.blockOffset);
  std::string text;
  int32_t offset = 0;
  EXPECT_TRUE(ReadFileComment(path, ".PLT", text, offset));
  EXPECT_EQ("look here", text);
}

// A list that is not the nest is written with the comment given, byte for byte as the nest
// would be, and the nest and its comment stay as they were.
TEST_F(RWPanelTest, AnyListIsWrittenWithTheCommentGivenAndTheNestIsLeftAlone) {
  HandNest hand = MakeHandNest();
  ASSERT_TRUE(Open(hand.bytes));
  const Bytes whole = WriteNest("WHOLE.PLT");
  const std::string comment = NestComment;
  // Takes the loaded panels out of the nest. From here on the test owns them and must free them
  // itself, because TearDown frees only what hangs on NestList.
  Panel2D* other = NestList;
  NestList = NewPanel2D();
  NestComment = "shown";
  std::string path = dir.File("OTHER.PLT");
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteNestingFile(other, comment);
  CloseBinFile();
  EXPECT_EQ(0, FileError);
  EXPECT_EQ(whole, plt::ReadBytes(path));
  EXPECT_EQ(1, CountPanels());
  EXPECT_EQ("shown", NestComment);
  KillPanelList(other);
}

// A reserved word other than 0 shifts the comment block by one word, from offset 4 to 6. The value
// of the extra word does not matter to the reader.
TEST_F(RWPanelTest, ReservedWordInTheHeaderIsFollowedByOneMoreWord) {
  Writer w;
  w.u8(3).u8(2).u16(9).u16(0x1234).str256("moved");
  w.u16(0);
  // The index has no entries, so its position is the position of this very number. It is 264 here,
  // two more than in an ordinary empty nest.
  w.u32(w.pos());
  EXPECT_TRUE(Open(w.b));
  EXPECT_EQ("moved", NestComment);
}

// Rotation is stored in the sense of an unmirrored panel.
TEST_F(RWPanelTest, RotationIsStoredNegatedWhenExactlyOneMirrorFlagIsSet) {
  struct Case {
    uint8_t mirrorX, mirrorY;
    double stored;
  } cases[] = {{0, 0, 30}, {1, 0, -30}, {0, 1, -30}, {1, 1, 30}};
  for (const Case& c : cases) {
    KillPanelList(NestList);
    Panel2D* p = NewPanel2D();
    p->mirrorX = c.mirrorX;
    p->mirrorY = c.mirrorY;
    p->rotation = 30;
    AddPanelToList(p, false);
    Bytes bytes = WriteNest();
    // The stored rotation lies 21 bytes into the record: six words make 12, three flag bytes make
    // 15, and the height reference adds a 6 byte real.
    EXPECT_DOUBLE_EQ(c.stored, Real48ToDouble(bytes.data() + 262 + 21));
    ASSERT_TRUE(Open(bytes));
    EXPECT_DOUBLE_EQ(30, NestList->rotation);
  }
}

// The old index is derived from the full colour on each save, so it can replace a stale one: red
// with index 2 is written as 12. Only a colour the table does not hold keeps the index the panel
// came with. Colours have red in the lowest byte.
TEST_F(RWPanelTest, OldColourIndexIsWrittenFromTheColourTable) {
  struct Case {
    int32_t colour;
    int32_t indexBefore;
    int written;
  } cases[] = {
      {0x0000FF, 2, 12},               // pure red
      {1 + 256 * 2 + 65536 * 3, 5, 5}, // not in the table: the index it had
      {0x000000, 9, 0},
      {0xFFFFFF, 0, 15},
  };
  for (const Case& c : cases) {
    KillPanelList(NestList);
    Panel2D* p = NewPanel2D();
    p->colour = c.colour;
    p->colourIndex = c.indexBefore;
    AddPanelToList(p, false);
    Bytes bytes = WriteNest();
    // Puts the word together from its low byte and its high byte. Offset 10 is the sixth word of
    // the record.
    EXPECT_EQ(c.written, bytes[262 + 10] | bytes[262 + 11] << 8) << c.colour;
  }
}

// One panel of each sub-version: which optional parts its record holds.
TEST_F(RWPanelTest, SubVersionsHoldTheirOptionalParts) {
  // A record of sub-version 0 holds no fabric width, so its panel takes this current setting. The
  // value differs from the stored 1500 to show which one was used.
  FabricWidth.set(1234);
  struct Case {
    int sub;
    std::string name; // as stored
    bool nameKept;
    int colourIndex;
    int32_t expectColour; // what the panel ends with
    bool withText;
  } cases[] = {
      {0, "AB", false, 4, 0x000080, false}, {1, "AB", false, 20, 32768, true},
      {1, "A", true, 9, 0xFF0000, true},    {2, "AB", true, 20, 32768, true},
      {3, "AB", true, 4, 0x123456, true},   {4, "AB", true, 4, 0x123456, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    KillPanelList(NestList);
    Writer w;
    plt::PutHeader(w, c.sub, "sub");
    w.u16(1);
    int32_t start = w.pos();
    PanelFieldBytes f;
    f.colourIndex = c.colourIndex;
    f.Put(w);
    // The size word is one more than the number of letters, for the length byte. A name of two
    // letters is dropped in sub-versions 0 and 1 and kept from 2 on, while a single letter is
    // already kept in 1.
    w.u16(static_cast<int>(c.name.size()) + 1).u8(static_cast<int>(c.name.size())).chars(c.name);
    CurveHeadBytes head;
    head.hasText = c.withText ? 1 : 0;
    head.end[0] = 100;
    w.u16(1);
    plt::PutStraightLine(w, head, 100, 0);
    w.u16(0);
    // The parts are added step by step: fabric width and texts from sub-version 1, the full colour
    // from 3, fill style and spare reals from 4. Before 3 the colour comes from the index, so 4
    // gives 0x000080 and 20, outside the table, gives 32768.
    if (c.sub >= 1) {
      w.real(1500);
      if (c.withText) plt::PutTextRecord(w, "T", 5, 0, 0, 0, 0, 0, 1);
    }
    if (c.sub >= 3) w.u32(0x123456).u16(0);
    if (c.sub >= 4) w.u16(7).zeros(30);
    plt::PutIndex(w, {start});

    ASSERT_TRUE(Open(w.b));
    ASSERT_EQ(1, CountPanels());
    const Panel2D* p = NestList;
    EXPECT_EQ(c.nameKept, p->name != nullptr);
    if (c.nameKept) {
      EXPECT_EQ(c.name, *p->name);
    }
    EXPECT_DOUBLE_EQ(c.sub == 0 ? 1234 : 1500, p->fabricWidth);
    EXPECT_EQ(c.expectColour, p->colour);
    EXPECT_EQ(c.sub >= 4 ? 7 : 0, p->fillStyle);
    // The header holds a comment only from sub-version 2 on.
    EXPECT_EQ(c.sub >= 2 ? "sub" : "", NestComment);
    ASSERT_NE(nullptr, p->firstCurve);
    if (c.withText) {
      ASSERT_NE(nullptr, p->firstCurve->text());
      EXPECT_EQ("T", *p->firstCurve->text());
    }
    // Several cases expect the same comment. Without this a reader that ignored the comment in
    // sub-version 3 could pass on the one left by 2.
    NestComment.clear();
  }
}

// Files of version 1 have no index: records follow one another until a word of 0. Opening converts
// the panels, and the stored rotation 30 and factor 2 are replaced by 0 and 1.
TEST_F(RWPanelTest, FirstLayoutIsReadSequentiallyAndBroughtUpToDate) {
  Writer w;
  w.u8(1).u8(2).u16(0).str256("old");
  auto record = [&w](int colourIndex, int mirrorY) {
    PanelFieldBytes f;
    f.colourIndex = colourIndex, f.mirrorY = mirrorY, f.storedRotation = 30, f.factorA = 2;
    f.box[0] = 10, f.box[1] = 20, f.box[2] = 110, f.box[3] = 70;
    f.Put(w);
    w.u16(0);
    // A leading outline curve keeps its number; the others are numbered by their joins.
    CurveHeadBytes outline;
    outline.contour = 7, outline.end[0] = 100;
    w.u16(1);
    plt::PutStraightLine(w, outline, 100, 0);
    auto inner = [&w](double x0, double y0, double x1, double y1) {
      CurveHeadBytes head;
      head.outline = 0, head.start[0] = x0, head.start[1] = y0, head.end[0] = x1;
      head.end[1] = y1;
      w.u16(1);
      plt::PutStraightLine(w, head, 10, 10);
    };
    // The contour numbers follow the joins. These first two curves meet at (10, 0) and get 1, the
    // curve from (50, 50) starts a new contour 2, and the circle at (60, 60) joins its end and
    // stays in 2.
    inner(0, 0, 10, 0);
    inner(10, 0, 10, 10);
    inner(50, 50, 60, 60);
    // A circle ends its contour, even when the next curve starts at its centre.
    CurveHeadBytes circle;
    circle.type = 4, circle.outline = 0, circle.start[0] = 60, circle.start[1] = 60;
    circle.end[0] = 60, circle.end[1] = 60;
    w.u16(1);
    circle.Put(w);
    w.real(5);
    inner(60, 60, 70, 70);
    w.u16(0);
    // The record of this version ends with the fabric width; no texts, colour or fill style
    // follow.
    w.real(900);
  };
  w.u16(1);
  record(0, 1);
  // The marker is 5 on purpose: for the reader any word other than 0 announces another record.
  w.u16(5);
  record(6, 0);
  w.u16(0);

  // The answer must be queued first, because the message about the conversion appears while Open
  // is running.
  uitest::AnswerMessage("updating file structure", platform::mrOk);
  ASSERT_TRUE(Open(w.b));
  ASSERT_EQ(2, CountPanels());
  const Panel2D* a = NestList;
  EXPECT_EQ("old", NestComment);
  EXPECT_DOUBLE_EQ(0, a->rotation);
  EXPECT_DOUBLE_EQ(1, a->factorA);
  EXPECT_EQ(32768, a->colour); // index 0 of the first layout means the default green
  // The origin is rebuilt from the box (10, 20) to (110, 70). The first panel is mirrored top to
  // bottom and takes y = 70, the second is not and takes the lower edge, 20.
  EXPECT_DOUBLE_EQ(10, a->origin.x);
  EXPECT_DOUBLE_EQ(70, a->origin.y); // mirrored top to bottom: the box's top
  std::vector<int> contours;
  for (const Curve* c : CurvesOf(a))
    contours.push_back(c->contour);
  EXPECT_EQ((std::vector<int>{7, 1, 1, 2, 2, 3}), contours);
  EXPECT_EQ(0x008080, a->next->colour); // olive
  EXPECT_DOUBLE_EQ(20, a->next->origin.y);
}

// A refusal must come before anything of the open document is given up: the same panel object, the
// comment and the file name all have to survive.
TEST_F(RWPanelTest, RefusedVersionKeepsThePreviousDocumentAndItsName) {
  NestList = NewPanel2D();
  Panel2D* previous = NestList;
  NestComment = "before";
  NestFileName.set("/somewhere/BEFORE.PLT");
  Writer w;
  // Apart from the version byte 2 this is a well-formed empty nest, with its index at 262, so
  // nothing but the version can cause the refusal.
  w.u8(2).u8(4).u16(0).str256("new").u16(0).u32(262);
  uitest::AnswerMessage("Sorry - incorrect version, can not be read");
  EXPECT_FALSE(Open(w.b));
  EXPECT_EQ(previous, NestList);
  EXPECT_EQ(nullptr, NestList->next);
  EXPECT_EQ("before", NestComment);
  EXPECT_EQ("/somewhere/BEFORE.PLT", NestFileName.get());
}

// Each case changes a single position in a good file. The last 4 bytes hold the index position;
// the record positions lie 2 and 8 bytes into the index, each behind the word of its entry.
TEST_F(RWPanelTest, PositionsOutsideTheFileOrOffTheRecordGridAreADamagedFile) {
  const HandNest hand = MakeHandNest();
  const size_t size = hand.bytes.size();
  const size_t indexAt = static_cast<size_t>(hand.index);
  struct Case {
    const char* what;
    size_t at;
    int64_t value;
  } cases[] = {
      {"index beyond the end", size - 4, static_cast<int64_t>(size)},
      {"index in the header", size - 4, 100},
      {"index off its grid", size - 4, hand.index + 2},
      {"index negative", size - 4, -6},
      {"panel in the header", indexAt + 2, 10},
      {"panel not after a marker", indexAt + 2, hand.first + 1},
      {"panel in the index", indexAt + 8, hand.index + 2},
      {"panel beyond the end", indexAt + 8, 1 << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NestList = NewPanel2D();
    Panel2D* previous = NestList;
    Writer w;
    w.b = hand.bytes;
    // Overwrites 4 bytes in place, so the file keeps its length and only the position is wrong.
    // For the index moved by 2, for example, 10 bytes remain where whole entries of 6 are needed.
    w.patch32(c.at, c.value);
    uitest::AnswerMessage("damaged file");
    uitest::AnswerMessage(DamagedNestText());
    EXPECT_FALSE(Open(w.b));
    // No answers left over proves that both messages appeared, the cause and then the refusal
    // naming the file.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(previous, NestList);
    EXPECT_EQ(nullptr, NestList->next);
    KillPanelList(NestList);
  }
  // A file cut short says so in the same words.
  NestList = NewPanel2D();
  // The cut falls inside the comment block, which fills bytes 4 to 259, so not even the header is
  // complete.
  Bytes cut(hand.bytes.begin(), hand.bytes.begin() + 40);
  uitest::AnswerMessage("Error 100 : ");
  uitest::AnswerMessage(DamagedNestText());
  EXPECT_FALSE(Open(cut));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  KillPanelList(NestList);
}

// A record must end before the end word; a point run must fit a file's 102 points.
TEST_F(RWPanelTest, RecordsThatDoNotFitTheirPlaceAreRefused) {
  struct Case {
    int textLength;
    int pointCount;
    const char* message;
  } cases[] = {
      {300, 2, "damaged file"}, {1, 200, nullptr}, // the count's code goes to the diagnostics only
  };
  for (const Case& c : cases) {
    // skip
    SCOPED_TRACE(c.pointCount);
    Writer w;
    plt::PutHeader(w, 4, "");
    w.u16(1);
    int32_t start = w.pos();
    PanelFieldBytes().Put(w);
    w.u16(0);
    CurveHeadBytes head;
    head.hasText = 1;
    w.u16(1);
    head.Put(w);
    w.u16(c.pointCount);
    // Writes at most two points whatever the count says. With a count of 200 the reader must
    // refuse by the number alone, before it trusts it to size or fill anything.
    for (int i = 0; i < std::min(c.pointCount, 2); ++i)
      w.point(i, 0);
    w.zeros(24 + 1 + 4 + 12);
    w.u16(0).real(900);
    // The length word claims up to 300 letters but a single one is stored. Only 105 bytes follow
    // that word in the file, so a text of 300 would run through the index and past the end.
    w.u16(c.textLength).chars("x").u8(1).zeros(18 + 5 + 6 + 24);
    w.u32(0x00FF00).u16(0).u16(0).zeros(30);
    plt::PutIndex(w, {start});
    NestList = NewPanel2D();
    Panel2D* previous = NestList;
    // A count that is too large brings only the general refusal, so just one answer may be queued;
    // a second would stay pending and fail the check below.
    if (c.message) uitest::AnswerMessage(c.message);
    uitest::AnswerMessage(DamagedNestText());
    EXPECT_FALSE(Open(w.b));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(previous, NestList);
    KillPanelList(NestList);
  }
}

// Cutting a text must not move the reading position: the stored size decides how far to go on, and
// the limit only decides how much is kept.
TEST_F(RWPanelTest, LongNamesAndTextsAreCutAndTheRestSkipped) {
  Writer w;
  plt::PutHeader(w, 4, "");
  w.u16(1);
  int32_t start = w.pos();
  PanelFieldBytes().Put(w);
  // Of the 999 letters the length byte claims 250, which are kept; the other 749 are passed over.
  // The fabric width 777 right after the curves shows that the reader ended in the right place.
  w.u16(1000).u8(250).chars(std::string(999, 'n'));
  CurveHeadBytes head;
  head.hasText = 1;
  w.u16(1);
  plt::PutStraightLine(w, head, 0, 0);
  w.u16(0).real(777);
  // Of 600 letters 255 are kept and 345 skipped. The height 42 comes straight after them and would
  // be wrong if the skip were short.
  plt::PutTextRecord(w, std::string(600, 't'), 42, 0, 0, 0, 0, 0, 1);
  w.u32(0x00FF00).u16(0).u16(6).zeros(30);
  plt::PutIndex(w, {start});

  ASSERT_TRUE(Open(w.b));
  ASSERT_NE(nullptr, NestList);
  ASSERT_NE(nullptr, NestList->name);
  EXPECT_EQ(std::string(250, 'n'), *NestList->name);
  EXPECT_DOUBLE_EQ(777, NestList->fabricWidth);
  ASSERT_NE(nullptr, NestList->firstCurve->text());
  EXPECT_EQ(std::string(255, 't'), *NestList->firstCurve->text());
  EXPECT_DOUBLE_EQ(42, NestList->firstCurve->textStyle()->height);
  EXPECT_EQ(0x00FF00, NestList->colour);
  EXPECT_EQ(6, NestList->fillStyle);
}

// A text of length 0 still counts as a text: the flag in the curve head decides, so the curve gets
// an empty string and a style, not null.
TEST_F(RWPanelTest, EmptyTextAndUnknownCurveTypes) {
  Writer w;
  plt::PutHeader(w, 4, "");
  w.u16(1);
  int32_t start = w.pos();
  PanelFieldBytes().Put(w);
  w.u16(0);
  CurveHeadBytes empty;
  empty.hasText = 1;
  w.u16(1);
  plt::PutStraightLine(w, empty, 0, 0);
  // A type this system never wrote: it has no geometry and is not kept, but its text and
  // nicks are still passed over in their places.
  CurveHeadBytes odd;
  // The reader must remember the flags of this curve although it drops it. Otherwise the text
  // "lost" would be taken for the colour and the first nick record would go to the cross.
  odd.type = 9, odd.hasText = 1, odd.extraFlags = 1;
  w.u16(1);
  odd.Put(w);
  CurveHeadBytes cross;
  cross.type = 3, cross.extraFlags = 1;
  w.u16(1);
  cross.Put(w);
  w.u16(0).real(900);
  plt::PutTextRecord(w, "", 7, 0, 0, 0, 0, 0, 0);
  plt::PutTextRecord(w, "lost", 8, 0, 0, 0, 0, 0, 0);
  w.u32(0x00FF00).u16(0);
  plt::PutNickRecord(w, 1, 2, 0.5);
  plt::PutNickRecord(w, 3, 4, 0.75);
  w.u16(0).zeros(30);
  plt::PutIndex(w, {start});

  // The unknown type is reported but does not make the file damaged; the rest of the nest opens.
  uitest::AnswerMessage("2 in readWriteCurve");
  ASSERT_TRUE(Open(w.b));
  std::vector<Curve*> curves = CurvesOf(NestList);
  ASSERT_EQ(2u, curves.size());
  ASSERT_NE(nullptr, curves[0]->text());
  EXPECT_EQ("", *curves[0]->text());
  ASSERT_NE(nullptr, curves[0]->textStyle());
  EXPECT_DOUBLE_EQ(7, curves[0]->textStyle()->height);
  ASSERT_NE(nullptr, curves[1]->nicks());
  // Size 3 is from the second nick record. A 1 here would mean that the record of the dropped
  // curve was given to the cross.
  EXPECT_DOUBLE_EQ(3, curves[1]->nicks()->size);
  // The links close over the dropped curve, so the cross points back to the first line.
  EXPECT_EQ(curves[0], curves[1]->prev);
}

// The text and corner flags of a curve record are bytes of the file: whatever a file holds
// in them is read, and saved again, as it was, not only 0 and 1.
TEST_F(RWPanelTest, CurveFlagBytesAreSavedAsRead) {
  struct Case {
    int hasText, raStart, raEnd, tanStart, tanEnd;
  } cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 1}, {2, 0, 2, 255, 0}, {0, 7, 1, 0, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hasText * 1000 + c.raStart * 100 + c.tanEnd);
    Writer w;
    plt::PutHeader(w, 4, "");
    w.u16(1);
    int32_t start = w.pos();
    PanelFieldBytes().Put(w);
    w.u16(0);
    CurveHeadBytes head;
    head.hasText = c.hasText, head.raStart = c.raStart, head.raEnd = c.raEnd;
    head.tanStart = c.tanStart, head.tanEnd = c.tanEnd;
    w.u16(1);
    plt::PutStraightLine(w, head, 10, 0);
    w.u16(0).real(900);
    // Any value other than 0, such as 2, means that a text record follows, so the file must hold
    // one.
    if (c.hasText) plt::PutTextRecord(w, "T", 7, 0, 0, 0, 0, 0, 0);
    w.u32(0x00FF00).u16(0);
    w.u16(0).zeros(30);
    plt::PutIndex(w, {start});

    ASSERT_TRUE(Open(w.b));
    // Passes the flags through the writer as well: the bytes come from the saved copy, and the
    // checks below see what was read from that.
    ASSERT_TRUE(Open(WriteNest())); // the nest as saved
    std::vector<Curve*> curves = CurvesOf(NestList);
    ASSERT_EQ(1u, curves.size());
    const Curve* k = curves[0];
    EXPECT_EQ(c.hasText, k->hasText());
    EXPECT_EQ(c.raStart, k->rightAngleAtStart());
    EXPECT_EQ(c.raEnd, k->rightAngleAtEnd());
    EXPECT_EQ(c.tanStart, k->tangentAtStart());
    EXPECT_EQ(c.tanEnd, k->tangentAtEnd());
  }
}

// The extension is taken in capitals and cut to three letters, so "x.data" counts as .DAT. A dot
// in a folder name, as in "/a.b/nest", does not start an extension.
TEST_F(RWPanelTest, DispatchByExtension) {
  struct Case {
    const char* path;
    const char* ext;
    bool import;
  } cases[] = {
      {"/a/b/nest.plt", ".PLT", false},
      {"/a/b/nest.dxf", ".DXF", true},
      {"x.IGL", ".IGL", true},
      {"x.ein", ".EIN", true},
      {"x.ntv", ".NTV", true},
      {"x.txt", ".TXT", true},
      {"x.uc", ".UC", true},
      {"x.dat", ".DAT", true},
      {"x.data", ".DAT", true},
      {"x.PLX", ".PLX", false},
      {"/a.b/nest", "", false},
      {"nest", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ext, NestFileExt(c.path)) << c.path;
    EXPECT_EQ(c.import, IsImportExtension(NestFileExt(c.path))) << c.path;
  }
  // Without an extension the file is read as a panel file.
  HandNest hand = MakeHandNest();
  EXPECT_TRUE(Open(hand.bytes, "NOEXT"));
  EXPECT_EQ(2, CountPanels());
  KillPanelList(NestList);
  EXPECT_TRUE(Open(hand.bytes, "nest.plx"));
  EXPECT_EQ(2, CountPanels());
}

// An import has no nest file of its own yet, so the document counts as modified and untitled
// although the name shown is that of the imported file.
TEST_F(RWPanelTest, ImportReplacesTheNestWithANewUntitledDocument) {
  const std::string dxf = platform::testing::SourcePath("panels/tests/data/r12_crlf.dxf");
  ASSERT_NE(nullptr, FindImporter(".DXF"));
  NestList = NewPanel2D();
  NestComment = "the open nest";
  // A leftover in the status that must be gone afterwards, which shows that the whole status is
  // cleared and not just the flags checked above it.
  NestDocStatus.reserved = 7;
  ASSERT_TRUE(OpenNestingFile(dxf, false));
  ASSERT_NE(nullptr, NestList);
  EXPECT_EQ(dxf, NestFileName.get());
  EXPECT_EQ(1, NestDocStatus.modified);
  EXPECT_EQ(1, NestDocStatus.untitled);
  EXPECT_EQ(0, NestDocStatus.importing);
  EXPECT_EQ(0, NestDocStatus.reserved);
  EXPECT_EQ("", NestComment);
  std::vector<int> orders;
  for (Panel2D* p = NestList; p; p = p->next)
    orders.push_back(p->drawingOrder);
  // The order of the panels in the list is left open here. Sorted, the drawing orders must be
  // exactly 1, 2, 3 and so on, without gaps or repeats.
  std::sort(orders.begin(), orders.end());
  for (size_t i = 0; i < orders.size(); ++i)
    EXPECT_EQ(static_cast<int>(i + 1), orders[i]);
}

// Every import extension has its reader; an import that brings nothing (here its settings
// dialog cancelled) leaves the open document as it was.
TEST_F(RWPanelTest, ImportThatBringsNothingKeepsTheOpenDocument) {
  for (const char* ext : {".IGL", ".EIN", ".NTV", ".DXF", ".TXT", ".UC", ".DAT"})
    EXPECT_NE(nullptr, FindImporter(ext)) << ext;
  HPPrefDialogRoutine dialog = HPPrefDialog;
  HPPrefDialog = [](const ImportRequest&) { return 2; };
  NestList = NewPanel2D();
  Panel2D* previous = NestList;
  NestComment = "kept";
  NestFileName.set("/before/B.PLT");
  EXPECT_FALSE(Open(Bytes{'I', 'N', ';', '\r', '\n'}, "CUT.IGL"));
  HPPrefDialog = dialog;
  EXPECT_EQ(previous, NestList);
  EXPECT_EQ(nullptr, NestList->next);
  EXPECT_EQ("kept", NestComment);
  EXPECT_EQ("/before/B.PLT", NestFileName.get());
  EXPECT_EQ(0, NestDocStatus.modified);
  EXPECT_EQ(0, NestDocStatus.untitled);
}

// Panels "one" and "three" are selected and "two" is not. The file to store into is opened by the
// caller beforehand, and deletion depends on whether writing it succeeded.
TEST_F(RWPanelTest, StoreSelectedPanelsWritesThemAndDeletesThemOnlyAfterACleanWrite) {
  const char* names[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    Panel2D* p = nullptr;
    NewTrianglePanel(p);
    UpdatePanelEnvelopes(p, 0);
    p->name = new std::string(names[i]);
    p->selected = i != 1;
    AddPanelToList(p, true);
  }
  // A full disk: nothing is deleted and the list is as it was.
  ASSERT_TRUE(RewriteFileChecked("/dev/full", false));
  uitest::AnswerMessage("Error 101");
  EXPECT_FALSE(StoreSelectedPanels());
  ASSERT_EQ(3, CountPanels());
  EXPECT_EQ("one", *NestList->name);
  EXPECT_EQ("two", *NestList->next->name);
  EXPECT_EQ("three", *NestList->next->next->name);

  std::string path = dir.File("CABINET.PLT");
  ASSERT_TRUE(RewriteFileChecked(path, false));
  EXPECT_TRUE(StoreSelectedPanels());
  ASSERT_EQ(1, CountPanels());
  EXPECT_EQ("two", *NestList->name);
  // The remaining panel is renumbered, so the drawing order has no gap after the others have left.
  EXPECT_EQ(1, NestList->drawingOrder);

  KillPanelList(NestList);
  ASSERT_TRUE(OpenNestingFile(path, false));
  ASSERT_EQ(2, CountPanels());
  EXPECT_EQ("one", *NestList->name);
  EXPECT_EQ("three", *NestList->next->name);
}

// A number beyond 16 bits is reported and its low 16 bits written; what follows keeps its
// place in the file, so the index still finds the next panel.
TEST_F(RWPanelTest, WideIntegersAreReportedAndTheFileStaysWhole) {
  for (int i = 0; i < 2; ++i) {
    Panel2D* p = nullptr;
    NewTrianglePanel(p);
    p->firstCurve->contour = 40000;
    p->name = new std::string(i ? "second" : "first");
    AddPanelToList(p, false);
  }
  // One message for each of the two panels.
  uitest::AnswerMessage("1 in ReadWriteInteger 40000");
  uitest::AnswerMessage("1 in ReadWriteInteger 40000");
  Bytes bytes = WriteNest();
  ASSERT_TRUE(Open(bytes));
  ASSERT_EQ(2, CountPanels());
  // 40000 does not fit a signed 16 bit number. Its low 16 bits read back as 40000 - 65536 =
  // -25536.
  EXPECT_EQ(-25536, NestList->firstCurve->contour);
  EXPECT_EQ("second", *NestList->next->name);
}

// A value that no file can hold (an infinity left by a division by zero) abandons the
// store: nothing is saved and the nest keeps every panel, linked as before.
TEST_F(RWPanelTest, AbandonedStoreKeepsTheWholeNest) {
  for (int i = 0; i < 3; ++i) {
    Panel2D* p = NewPanel2D();
    p->panelNumber = static_cast<uint16_t>(i + 1);
    p->selected = i != 1;
    AddPanelToList(p, false);
  }
  // sin(0.0) is exactly 0, so the quotient is an infinity, which the 6 byte real of the file
  // cannot express. It sits in the last selected panel, so a store that works along the list has
  // already dealt with panel 1 when it fails.
  NestList->next->next->rotation = 1.0 / std::sin(0.0);
  std::string path = dir.File("CABINET.PLT");
  ASSERT_TRUE(RewriteFileChecked(path, false));
  // Unlike the full disk, which gives a message and false, this failure leaves the routine as an
  // exception. The list must be whole again and the half-written file removed by then.
  EXPECT_THROW(StoreSelectedPanels(), platform::OverflowError);
  std::vector<int> numbers;
  for (Panel2D* p = NestList; p; p = p->next)
    numbers.push_back(p->panelNumber);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), numbers);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Covers two numberings. Contours are numbered within one panel, while drawing orders are numbered
// across the nest.
TEST_F(RWPanelTest, ContourAndDrawingOrderNumbering) {
  auto panelWithContours = [](std::vector<std::pair<int, int>> outlineAndContour) {
    Panel2D* p = NewPanel2D();
    Curve* last = nullptr;
    for (auto [outline, contour] : outlineAndContour) {
      Curve* c = NewStraightLineCurve({0, 0}, {1, 0});
      c->isOutline = static_cast<uint8_t>(outline);
      c->contour = contour;
      if (last)
        InsertCurveAfter(c, last);
      else
        p->firstCurve = c;
      last = c;
    }
    return p;
  };
  auto contours = [](const Panel2D* p) {
    std::vector<int> out;
    for (const Curve* c = p->firstCurve; c; c = c->next)
      out.push_back(c->contour);
    return out;
  };
  // The inner contours of the first panel start at 0, so all of them rise by one: 0, 0, 1, 2
  // become 1, 1, 2, 3, and the outline keeps its 5. The second panel has no outline and a 1 before
  // its 0, and it stays as it is.
  AddPanelToList(panelWithContours({{1, 5}, {0, 0}, {0, 0}, {0, 1}, {0, 2}}), false);
  AddPanelToList(panelWithContours({{0, 1}, {0, 0}}), false);
  ShiftZeroContours();
  EXPECT_EQ((std::vector<int>{5, 1, 1, 2, 3}), contours(NestList));
  EXPECT_EQ((std::vector<int>{1, 0}), contours(NestList->next));

  KillPanelList(NestList);
  struct Case {
    std::vector<int> before, after;
  } cases[] = {
      {{5, 2, 9}, {2, 1, 3}},
      {{4, 4, 1}, {2, 3, 1}},
      {{7, 32000, 3}, {2, 32000, 1}},
  };
  for (const Case& c : cases) {
    KillPanelList(NestList);
    Panel2D* last = nullptr;
    for (int order : c.before) {
      Panel2D* p = NewPanel2D();
      // The conditional yields the variable itself, so the same statement sets the head of the
      // list for the first panel and the next link for later ones.
      p->drawingOrder = static_cast<uint16_t>(order);
      (last ? last->next : NestList) = p;
      last = p;
    }
    // Orders become ranks: 5, 2, 9 turn into 2, 1, 3. Equal orders are ranked by their place in
    // the list, so 4, 4, 1 gives 2, 3, 1. The value 32000 is left alone and does not disturb the
    // ranks of the others.
    RenumberDrawingOrder();
    std::vector<int> got;
    for (Panel2D* p = NestList; p; p = p->next)
      got.push_back(p->drawingOrder);
    EXPECT_EQ(c.after, got);
  }
}

namespace {

// Adds one outline edge after last, or as the first curve when last is null, and returns it to be
// passed as last to the next call. The points in local are relative to the chord from a to b: x
// runs from 0 to 1 and y is a share of the chord's length, positive to the left.
Curve* AppendEdge(Panel2D* p, Curve* last, uint8_t type, Point2D a, Point2D b,
                  std::vector<Point2D> local, double seam) {
  Curve* c =
      newCurvePtr(type, 0, PenPlot, 1, static_cast<int32_t>(local.size()), 1, seam, 0, nullptr);
  c->startPoint = a;
  c->endPoint = b;
  // The array is made with room for exactly local.size() points, and count grows as they are put
  // in, so it has to start at 0.
  PointArrayHeader* points = CurvePoints(c);
  for (const Point2D& q : local)
    points->points[points->count++] = q;
  if (type == LineCurveType)
    c->box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (last)
    InsertCurveAfter(c, last);
  else
    p->firstCurve = c;
  return c;
}

// The sample nest of samples/: the seven horizontal cloths of a mainsail with a straight
// foot and head, a curved leech with its roach and a slightly curved luff, cut from 914.4
// mm cloth and laid along the fabric, every second one turned end for end. The box of each
// panel is its outline's, widened by the largest seam.
void BuildMainsailNest() {
  const double clothHeight = 850;
  const double foot = 2600;
  const double head = 200;
  const int cloths = 7;
  NestComment = "Mainsail, 7 horizontal cloths\rLuff 5950 mm, foot 2600 mm";
  double x = 0;
  Panel2D* last = nullptr;
  for (int i = 0; i < cloths; ++i) {
    // The width shrinks evenly from 2600 to 200 in steps of 2400 / 7, about 342.9, and the top of
    // each cloth is the bottom of the next.
    const double bottom = foot - (foot - head) * i / cloths;
    const double top = foot - (foot - head) * (i + 1) / cloths;
    Panel2D* p = NewPanel2D();
    p->panelNumber = static_cast<uint16_t>(i + 1);
    // Runs against the list: the first cloth gets 7 and the last one 1.
    p->drawingOrder = static_cast<uint16_t>(cloths - i);
    p->fabricWidth = 914.4;
    p->mirrorX = i % 2;
    Curve* c = AppendEdge(p, nullptr, LineCurveType, {0, 0}, {bottom, 0}, {{0, 0}, {1, 0}}, 10);
    if (i == 0) {
      SetCurveText(c, "MAIN FOOT");
      c->textStyle()->height = 30;
      c->textStyle()->along = 200;
      c->textStyle()->across = 40;
      c->textStyle()->textOnly = 0;
    }
    // The outline runs anticlockwise, so a negative offset bulges outwards. On the first cloth the
    // chord is about 916.5 mm long, and 0.02 of it gives a roach of some 18 mm.
    c = AppendEdge(p, c, SplineCurveType, {bottom, 0}, {top, clothHeight},
                   {{0, 0}, {0.5, -0.02}, {1, 0}}, 30);
    // Works on the points that AppendEdge has put into the curve, so it has to come after it.
    FitSpline(c->spline);
    c = AppendEdge(p, c, LineCurveType, {top, clothHeight}, {0, clothHeight}, {{0, 0}, {1, 0}}, 10);
    c = AppendEdge(p, c, LineCurveType, {0, clothHeight}, {0, 0},
                   {{0, 0}, {0.25, -0.002}, {0.5, -0.003}, {0.75, -0.002}, {1, 0}}, 25);
    c->setNicks(new NickBlock{3, 15, 0.5});
    // A batten pocket mark near the leech of every second cloth.
    if (i % 2 == 1) {
      Curve* mark = newCurvePtr(CrossCurveType, 0, PenPlot, 0, 0, 0, 0, 0, nullptr);
      mark->startPoint = mark->endPoint = {top - 150, clothHeight / 2};
      // The mark is not an outline curve, so the loop below, which sets outline curves to contour
      // 1, leaves its 2 alone.
      mark->contour = 2;
      InsertCurveAfter(mark, c);
    }
    for (Curve* e = p->firstCurve; e; e = e->next)
      if (e->isOutline) e->contour = 1;
    const double length = bottom;
    // A mirrored panel extends to the left of its origin, so the origin moves to the right end of
    // the place reserved for it.
    p->origin = {p->mirrorX ? x + length : x, 40};
    // Across the cloth the box runs from 30 to 900, within the 914.4 mm of fabric.
    p->box = {x - 30, 40 - 10, x + length + 30, 40 + clothHeight + 10};
    // Leaves 100 mm between outlines. The boxes reach 30 mm out on both sides, so 40 mm stay free
    // between them, which the overlap check at the end of the sample test relies on.
    x += length + 100;
    (last ? last->next : NestList) = p;
    last = p;
  }
}

} // namespace

// The sample a new user opens is what this generator writes; LOFT_WRITE_SAMPLES=1 writes it
// afresh into samples/.
TEST_F(RWPanelTest, SampleNestIsWhatTheGeneratorWrites) {
  const std::string sample = platform::testing::SourcePath("samples/mainsail-nest.PLT");
  BuildMainsailNest();
  Bytes generated = WriteNest();
  const char* write = std::getenv("LOFT_WRITE_SAMPLES");
  // The sample is written before the comparison, so a run with the variable set compares against
  // the new file.
  if (write && std::string(write) == "1") {
    ASSERT_TRUE(RewriteFileChecked(sample, false));
    WriteNestingFile();
    CloseBinFile();
  }
  EXPECT_EQ(generated, plt::ReadBytes(sample));
  KillPanelList(NestList);
  ASSERT_TRUE(OpenNestingFile(sample, false));
  EXPECT_EQ(7, CountPanels());
  EXPECT_EQ("MAIN FOOT", *NestList->firstCurve->text());
  // A nest as the nesting window would leave it: on its cloth and free of overlaps.
  FabricWidth.set(NestList->fabricWidth);
  UpdateAllPanelEnvelopes();
  EXPECT_FALSE(CheckPanelOverlaps());
  EXPECT_FALSE(CheckFabricWidth());
}

// Copies of a good file cut at every length, and with bytes changed at random, load
// without a crash or a hang; every copy that is refused says so.
TEST_F(RWPanelTest, TruncatedAndCorruptedCopiesAreRefusedWithAMessage) {
  int shown = 0;
  // Answers every dialog with OK and counts it, in place of the usual driver with its queued
  // answers. The hook refers to the local shown, so it must be taken out before the test returns;
  // that is why only expectations that do not leave the test are used below.
  platform::ModalHook driver = platform::SetModalHook([&shown](platform::Form&) {
    ++shown;
    return platform::mrOk;
  });
  const Bytes good = MakeHandNest().bytes;
  // Starts with an empty file and stops one byte short of the whole. Each cut loses at least part
  // of the index position at the very end, so every one of these copies must be refused.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    shown = 0;
    bool ok = Open(Bytes(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(ok) << cut;
    EXPECT_GT(shown, 0) << cut;
    KillPanelList(NestList);
  }
  // A fixed seed gives the same damaged copies on each run, so a failing round can be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 1500; ++round) {
    Bytes copy = good;
    // One to four changes per copy. The value combined with a byte is between 1 and 255, never 0,
    // so each step really alters its byte, though two steps may hit the same one.
    int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i)
      copy[random() % copy.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    shown = 0;
    bool ok = Open(copy);
    // A copy may still open, for example when only a colour or a letter of the comment was
    // changed. Only a refusal has to come with a message.
    if (!ok) {
      EXPECT_GT(shown, 0) << round;
    }
    KillPanelList(NestList);
    NestComment.clear();
  }
  platform::SetModalHook(driver);
}
