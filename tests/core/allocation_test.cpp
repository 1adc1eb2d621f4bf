// Running out of memory: every allocation of an open, a resize and an undo is made to fail in turn, the
// journal's into the history included. Each command then either completes or leaves the window exactly as
// it was; none throws, and an open that fails says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "history.h"

namespace {

// How many more allocations succeed; negative: all of them. The one after them
// fails, and so do all later ones unless only that one is to fail.
long allocationsLeft = -1;
bool onlyOneFails = false;
bool ranOut = false;

}  // namespace

void* operator new(std::size_t size) {
  if (allocationsLeft == 0) {
    ranOut = true;
    if (onlyOneFails) allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// This operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Counts the messages that an open failed without allocating, so that it keeps
// working while allocations fail. (A journal that could not be kept says so too.)
struct QuietPlatform : FakePlatform {
  int cannotOpen = 0;
  int MsgBox(const std::string& prompt, int, const std::string&) override {
    if (prompt == "ファイルが開けません") ++cannotOpen;
    return kAnswerOk;
  }
};

Bitmap solid(int w, int h, std::uint32_t rgb) {
  return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgb)};
}

struct Window {
  QuietPlatform platform;
  History history;  // the journal goes into it, as in the program, so it outlives the form
  frmMAIN form{platform, solid(400, 400, toRGB32(Canvas::kWhite))};

  Window() {
    form.Form_Load();
    form.keepJournal(history);
    form.Form_Resize(400, 400);
    platform.loader = [](const std::string&) { return std::optional<Bitmap>(solid(700, 500, 0xFF00FF00u)); };
    // A stroke, released: the slots now hold two different canvases.
    form.Form_MouseDown(kLeftButton, 0, 100, 100);
    form.Form_MouseMove(kLeftButton, 0, 300, 200);
    for (int i = 0; i < 10; ++i) form.tmrCALL_Timer();
    form.Form_MouseUp(kLeftButton, 0, 0, 0);
  }

  struct State {
    Bitmap canvas, slot0, slot1;
    bool bufsel, modified;
    bool operator==(const State& o) const {
      return canvas.width == o.canvas.width && canvas.height == o.canvas.height && canvas.pixels == o.canvas.pixels &&
             slot0.pixels == o.slot0.pixels && slot1.pixels == o.slot1.pixels && bufsel == o.bufsel &&
             modified == o.modified;
    }
  };
  State state() const {
    return {form.canvas().Image(), form.picIMGBUF(0), form.picIMGBUF(1), form.state().blnBUFSEL,
            form.state().blnMODIFIED};
  }
};

// Made before any allocation is made to fail.
const SharedPicture kDropped{SharedPicture::Kind::Data, {}, toTiles(solid(700, 500, 0xFF00FF00u), 0xFFFFFFFFu)};

struct Command {
  const char* name;
  void (*run)(frmMAIN&);
  // Whether the command completed, given the window before it.
  bool (*completed)(const Window::State& before, const Window& after);
};

const Command kCommands[] = {
    {"open a picture", [](frmMAIN& f) { f.openPicture("green.bmp"); },
     [](const Window::State&, const Window& w) {
       return w.platform.cannotOpen == 0 && w.form.canvas().width() == 700 && w.form.canvas().pixel(699, 499) == 0xFF00FF00u;
     }},
    {"drop picture data", [](frmMAIN& f) { f.Form_Drop(kDropped); },
     [](const Window::State&, const Window& w) {
       return w.platform.cannotOpen == 0 && w.form.canvas().width() == 700 && w.form.canvas().pixel(699, 499) == 0xFF00FF00u;
     }},
    {"copy", [](frmMAIN& f) { f.mnuEDITCOPY_Click(); },
     [](const Window::State&, const Window& w) { return w.platform.clipboard.has_value(); }},
    {"grow the window", [](frmMAIN& f) { f.Form_Resize(1000, 900); },
     [](const Window::State& before, const Window& w) {
       return w.form.canvas().width() == 1000 && w.form.canvas().height() == 900 &&
              w.form.canvas().Image().pixels[0] == before.canvas.pixels[0];
     }},
    {"undo", [](frmMAIN& f) { f.mnuEDITUNDO_Click(); },
     [](const Window::State& before, const Window& w) { return w.form.state().blnBUFSEL != before.bufsel; }},
};

// Memory that runs out for good, and memory short for one allocation only, which
// reaches the allocations made after a failure was handled.
TEST(AllocationFailure, EachCommandCompletesOrChangesNothing) {
  for (const bool one : {false, true})
  for (const Command& command : kCommands) {
    for (long failAt = 0;; ++failAt) {
      Window window;
      const Window::State before = window.state();
      onlyOneFails = one;
      ranOut = false;
      allocationsLeft = failAt;
      EXPECT_NO_THROW(command.run(window.form)) << command.name << ", allocation " << failAt;
      allocationsLeft = -1;

      if (command.completed(before, window)) {
        if (!ranOut) break;  // every allocation it needed succeeded: all cases seen
        continue;
      }
      EXPECT_TRUE(ranOut) << command.name << " did not complete with memory to spare";
      EXPECT_TRUE(window.state() == before) << command.name << " changed the window at allocation " << failAt;
      if (command.run == kCommands[0].run) {
        EXPECT_EQ(window.platform.cannotOpen, 1) << "allocation " << failAt;
      }
      if (failAt > 10000) FAIL() << command.name << " never completes";
    }
  }
}

}  // namespace

namespace {

// The history is the journal's sink, written as each call into the window
// returns: out of memory, it says it could not keep the frame, as a full disk
// does, and the journal turns itself off. A bad_alloc would leave the call's end
// by its destructor, and end the program.
TEST(AllocationFailure, TheHistoryRefusesAFrameItCannotHold) {
  History history;
  ASSERT_TRUE(history.begin());
  const std::vector<std::uint8_t> frame(1 << 20, 7);
  onlyOneFails = true;
  allocationsLeft = 0;
  bool written = true;
  EXPECT_NO_THROW(written = history.write(frame));
  allocationsLeft = -1;
  EXPECT_FALSE(written);
  EXPECT_TRUE(history.write(frame));
}

}  // namespace
