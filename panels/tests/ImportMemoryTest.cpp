// Out of memory in an import: a failed allocation at any curve or panel record the import
// makes ends it, told once, with the nest as it was, no curve left in the work lists and
// nothing of the drawing held (the heap holds what it held before).
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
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
// Elsewhere the bytes the program holds are counted here, at every allocation and release of
// this test binary (the C library's allocator does the work). The heap's own figures
// (mallinfo2) count the small blocks a thread keeps freed for its next allocations, and the
// header of every arena a new worker thread opens, as in use: they rose by 160 to 2256 bytes
// over an import that kept nothing, with what it had freed.
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void* __libc_valloc(size_t size) noexcept;
void* __libc_pvalloc(size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {
std::atomic<int64_t> heldBytes{0};

void* Held(void* block) {
  if (block) heldBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
  return block;
}

void Released(void* block) {
  if (block) heldBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(size_t size) noexcept {
  return Held(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) noexcept {
  return Held(__libc_calloc(count, size));
}
void* realloc(void* block, size_t size) noexcept {
  // A failed resize keeps the block as it was.
  size_t before = block ? malloc_usable_size(block) : 0;
  void* resized = __libc_realloc(block, size);
  if (!resized && size != 0) return nullptr;
  heldBytes.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
  return Held(resized);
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
  return Held(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return Held(__libc_memalign(alignment, size));
}
int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* made = Held(__libc_memalign(alignment, size));
  if (!made) return ENOMEM;
  *block = made;
  return 0;
}
void* valloc(size_t size) noexcept {
  return Held(__libc_valloc(size));
}
void* pvalloc(size_t size) noexcept {
  return Held(__libc_pvalloc(size));
}
void free(void* block) noexcept {
  Released(block);
  __libc_free(block);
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
