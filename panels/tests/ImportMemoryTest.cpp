// Out of memory in an import: a failed allocation at any curve or panel record the import
// makes ends it, told once, with the nest as it was, no curve left in the work lists and
// nothing of the drawing held (the heap holds what it held before).
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/RWPanel.h"
#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/PltReading.h"
#include "panels/tests/DXFDialogsTestUtil.h"
#include "platform/testing/ModalDriver.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own count of the bytes the program holds (their allocator replaces the
// heap's, so the heap's figures say nothing there).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
// Elsewhere the bytes the program asks for are counted here, at every allocation and release
// of this test binary, as the sanitizers count them: the C library's allocator does the work,
// and each block carries the size asked for in a header of its own in front of it. The heap's
// own figures (mallinfo2) count the small blocks a thread keeps freed for its next
// allocations, and the header of every arena a new worker thread opens, as in use: they rose
// by 160 to 2256 bytes over an import that kept nothing. A block's usable size will not do
// either: it depends on where the heap found room (a free chunk 16 bytes too large is handed
// out whole), so a cache entry that the message box replaces by one of the same size could
// count 16 bytes more, after some tests and not after others.
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {
std::atomic<int64_t> heldBytes{0};

// In front of every block: where the C library's block starts, and the bytes asked for.
struct alignas(16) BlockHead {
  void* base;
  size_t size;
};

BlockHead* HeadOf(void* block) {
  return static_cast<BlockHead*>(block) - 1;
}

void* Counted(void* base, char* block, size_t size) {
  BlockHead* head = HeadOf(block);
  head->base = base;
  head->size = size;
  heldBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
  return block;
}

// A block of the C library's with room for the header before `size` bytes.
void* Plain(void* base, size_t size) {
  return base ? Counted(base, static_cast<char*>(base) + sizeof(BlockHead), size) : nullptr;
}

size_t WithHead(size_t size, size_t head) {
  size_t total = 0;
  if (__builtin_add_overflow(size, head, &total)) {
    errno = ENOMEM;
    return 0;
  }
  return total;
}

// An aligned block: the header takes the end of a first stretch of `alignment` bytes.
void* Aligned(size_t alignment, size_t size) {
  alignment = std::bit_ceil(std::max(alignment, alignof(BlockHead)));
  const size_t total = WithHead(size, alignment);
  if (total == 0) return nullptr;
  void* base = __libc_memalign(alignment, total);
  return base ? Counted(base, static_cast<char*>(base) + alignment, size) : nullptr;
}
} // namespace

extern "C" {
void* malloc(size_t size) noexcept {
  const size_t total = WithHead(size, sizeof(BlockHead));
  return total ? Plain(__libc_malloc(total), size) : nullptr;
}
void* calloc(size_t count, size_t size) noexcept {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  const size_t total = WithHead(bytes, sizeof(BlockHead));
  return total ? Plain(__libc_calloc(1, total), bytes) : nullptr;
}
void free(void* block) noexcept {
  if (!block) return;
  BlockHead* head = HeadOf(block);
  heldBytes.fetch_sub(static_cast<int64_t>(head->size), std::memory_order_relaxed);
  __libc_free(head->base);
}
void* realloc(void* block, size_t size) noexcept {
  if (!block) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  BlockHead* head = HeadOf(block);
  const size_t old = head->size;
  if (head->base != head) {
    // An aligned block moves to a plain one.
    void* moved = malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(old, size));
    free(block);
    return moved;
  }
  const size_t total = WithHead(size, sizeof(BlockHead));
  if (total == 0) return nullptr;
  // A failed resize keeps the block as it was.
  void* resized = __libc_realloc(head, total);
  if (!resized) return nullptr;
  heldBytes.fetch_sub(static_cast<int64_t>(old), std::memory_order_relaxed);
  return Plain(resized, size);
}
void* reallocarray(void* block, size_t count, size_t size) noexcept {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, bytes);
}
void* memalign(size_t alignment, size_t size) noexcept {
  return Aligned(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return Aligned(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* made = Aligned(alignment, size);
  if (!made) return ENOMEM;
  *block = made;
  return 0;
}
void* valloc(size_t size) noexcept {
  return Aligned(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}
void* pvalloc(size_t size) noexcept {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t total = WithHead(size, page - 1);
  return total ? Aligned(page, total / page * page) : nullptr;
}
// What a block holds is what was asked for (the header is not the C library's).
size_t malloc_usable_size(void* block) noexcept {
  return block ? HeadOf(block)->size : 0;
}
}
#endif

using namespace dxftest;

namespace {

// The progress window's show and close post events that hold memory until the event loop
// runs; the loop is run first, so that only what the import holds is counted.
size_t HeapInUse() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return static_cast<size_t>(heldBytes.load(std::memory_order_relaxed));
#endif
}

// Counts the message boxes and those of out of memory, keeping nothing else (the driver's
// log would hold memory of its own).
class CountMessages {
public:
  CountMessages()
      : old_(platform::SetModalHook([this](platform::Form& f) {
          ++shown;
          if (f.MessageText().find("Out of RAM") != std::string::npos) ++outOfRam;
          return platform::mrOk;
        })) {}
  ~CountMessages() { platform::SetModalHook(std::move(old_)); }
  int shown = 0;
  int outOfRam = 0;

private:
  platform::ModalHook old_;
};

// What one show and close of the progress window leaves in Qt's own tables (the offscreen
// platform keeps a few bytes each time); the DXF reader shows it once per file.
int64_t ProgressWindowCost() {
  size_t before = HeapInUse();
  ShowPanelFileProgress("reading", "", 10);
  ClosePanelFileProgress();
  return static_cast<int64_t>(HeapInUse() - before);
}

// A panel of the nest before the import, which must stay as the only one.
void AddKeptPanel() {
  Panel2D* p = NewPanel2D();
  p->panelNumber = 77;
  p->firstCurve = LineOf({{0, 0}, {5, 5}});
  AddPanelToList(p, false);
}

class ImportMemoryTest : public ImportTest {
protected:
  void SetUp() override {
    ImportTest::SetUp();
    saved_ = SetDXFImportDialogs({});
    importSeparateShapes.set(1);
    // The first message box of the program, and the progress window's first shows, lay out
    // tables of their own for good.
    CountMessages messages;
    InformationBox("Sorry - Out of RAM Memory");
    for (int i = 0; i < 3; ++i)
      ProgressWindowCost();
  }
  void TearDown() override {
    FailImportRecordAt(0);
    parallel::SetWorkers(0);
    SetDXFImportDialogs(std::move(saved_));
    ClearDXFLayers();
    ImportTest::TearDown();
  }

  // Imports with a failure at record `n` after a nest of one panel; true when the import
  // ran to its end (n beyond its records). A failed one must leave nothing behind.
  template <class Import>
  bool FailAt(int64_t n, Import import, const std::string& what, bool progressWindow) {
    AddKeptPanel();
    ClearDXFLayers();
    uint8_t units = DXFUnits.get();
    bool ok = false;
    int64_t window = progressWindow ? ProgressWindowCost() : 0;
    size_t before = HeapInUse();
    {
      CountMessages messages;
      FailImportRecordAt(n);
      ok = import();
      FailImportRecordAt(0);
      if (!ok) {
        EXPECT_EQ(messages.outOfRam, 1) << what << " at " << n;
        EXPECT_EQ(messages.shown, 1) << what << " at " << n;
      }
    }
    if (ok) {
      KillPanelList(NestList);
      ClearDXFLayers();
      return true;
    }
    EXPECT_EQ(ImportCurves, nullptr) << what << " at " << n;
    EXPECT_EQ(DXFBlocks, nullptr) << what << " at " << n;
    EXPECT_TRUE(DXFLayers.empty()) << what << " at " << n;
    EXPECT_EQ(DXFUnits.get(), units) << what << " at " << n;
    // Less is possible: what the tests before left may be freed meanwhile on the workers.
    EXPECT_LE(static_cast<int64_t>(HeapInUse() - before), window)
        << what << " at " << n << ": memory kept";
    EXPECT_NE(NestList, nullptr);
    if (NestList) {
      EXPECT_EQ(NestList->panelNumber, 77) << what << " at " << n;
      EXPECT_EQ(NestList->next, nullptr) << what << " at " << n << ": part of the import kept";
    }
    KillPanelList(NestList);
    return false;
  }

  // Fails the import at every record in turn, then lets it run whole: it makes `panels`
  // panels after the kept one.
  template <class Import>
  void EveryRecord(Import import, const std::string& what, int panels, bool progressWindow) {
    // Once whole first, so that what the readers keep from file to file is there before.
    AddKeptPanel();
    {
      CountMessages messages;
      ASSERT_TRUE(import()) << what;
    }
    int made = -1;
    for (Panel2D* p = NestList; p; p = p->next)
      ++made;
    EXPECT_EQ(made, panels) << what;
    KillPanelList(NestList);
    ClearDXFLayers();
    int64_t n = 1;
    while (!FailAt(n, import, what, progressWindow) && n < 2000)
      ++n;
    EXPECT_GT(n, 1) << what << ": no record was counted";
    EXPECT_LT(n, 2000) << what;
  }

  DXFImportDialogs saved_;
};

// Forty squares and a stray line: the records are the reader's curves and the separation's
// panels (forty, and the blue one).
std::string Squares() {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += Square(i % 2 ? "CUT" : "0", (i % 8) * 20.0, (i / 8) * 20.0, 10);
  body += Line("0", 500, 500, 600, 500);
  return Header("4") + Entities(body);
}

TEST_F(ImportMemoryTest, DXFImportGivesEverythingBackWhereverMemoryRunsOut) {
  std::string drawing = Squares();
  auto import = [&] { return ReadDXFDrawing(drawing, "SQUARES.DXF", false); };
  // On the calling thread alone, and with the entities read in ranges and the panels made
  // on four threads.
  for (int workers : {1, 4}) {
    parallel::SetWorkers(workers);
    EveryRecord(import, std::to_string(workers) + " workers", 41, true);
  }
}

TEST_F(ImportMemoryTest, HPGLImportGivesEverythingBackWhereverMemoryRunsOut) {
  HPImportSettings savedSettings = HPSettings;
  HPPrefDialogRoutine savedDialog = HPPrefDialog;
  auto savedWindow = HPReadingWindow;
  HPReadingWindow = nullptr;
  HPSettings = HPImportSettings{};
  HPSettings.units = HPPerMm;
  HPSettings.flavour = HPDravik;
  HPPrefDialog = nullptr;
  // Three sections, a panel each: a failure in a later one comes after panels were made.
  std::string text = "SW5;";
  for (int i = 0; i < 3; ++i)
    text +=
        "PU0,0;PD100,0,50,80,0,0;PU200,0;PD300,0,250,80,200,0;LB" + std::to_string(12 + i) + ";";
  std::string path = uitest::TestOutputDir() + "/MEMORY.IGL";
  std::ofstream(path, std::ios::binary) << text;
  auto import = [&] {
    EXPECT_TRUE(ResetFileChecked(path, true));
    bool ok = ImportHPGL(ImportRequest{path, ".IGL", false});
    CloseTxtFile();
    return ok;
  };
  EveryRecord(import, "HP-GL", 3, false);
  ResetImportWork();
  HPSettings = savedSettings;
  HPPrefDialog = savedDialog;
  HPReadingWindow = savedWindow;
}

// Out of memory outside any import still ends the program (core/GlobalsTest); inside one on
// the main thread it is a failure the import catches.
TEST(OutOfRamRecoverable, ThrowsOnTheMainThreadWhileOneLives) {
  bool thrown = false;
  {
    OutOfRamRecoverable recoverable;
    try {
      OutOfRam();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
  }
  EXPECT_TRUE(thrown);
}

} // namespace
