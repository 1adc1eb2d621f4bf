// core_soak: random events through the drawing window's behaviour, seeded, with
// the window's invariants checked after every event.
//   core_soak [--events N] [--seed S]
// Events: presses, moves and releases of any button at any coordinate (far off,
// huge, infinite, NaN included), arrows, typed characters, ticks, every menu
// command with its dialogs answered at random, pictures that open or fail, and
// resizes up to extreme window shapes, and growth a little at a time in one
// direction. Since a canvas only grows, the window starts afresh every
// kEventsPerRun events, so growth and undo across tile grids keep happening.
// Every 100000 events it prints the resident
// memory, which must stay flat. Everything goes into a journal, which is replayed
// at intervals and must give the live drawing bit for bit. On a fault it prints the seed, the event number and
// the last events, and fails.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "memory_sink.h"
#include "replay.h"

namespace {

class Soak {
 public:
  explicit Soak(std::uint64_t seed) : seed_(seed), random_(seed) {
    platform_.loader = [this](const std::string&) { return picture(); };
    start();
  }

  // Runs one random event and checks the invariants; false on a fault.
  bool step(long n) {
    if (n % kEventsPerRun == 0) start();
    event();
    return check(n);
  }

  void report(long n) const {
    std::fprintf(stderr, "core_soak: fault at event %ld with --seed %llu: %s\nlast events:\n", n,
                 static_cast<unsigned long long>(seed_), fault_.c_str());
    for (const std::string& e : recent_) std::fprintf(stderr, "  %s\n", e.c_str());
  }

  std::string canvasSize() const {
    return std::to_string(form_->canvas().width()) + " x " + std::to_string(form_->canvas().height());
  }

 private:
  static constexpr long kEventsPerRun = 5000;

  // A fresh window, as at the program's start.
  void start() {
    note("start");
    form_ = std::make_unique<frmMAIN>(platform_, Bitmap{400, 400, std::vector<std::uint32_t>(400 * 400, 0xFFFFFFFFu)});
    form_->Form_Load();
    form_->Form_Resize(400, 400);
    client_ = {400, 400};
    // Small enough that the journal starts anew from checkpoints taken anywhere.
    form_->keepJournal(sink_, 4 << 20);
  }

  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // A pointer coordinate: mostly on the client area, sometimes anything at all.
  float coordinate(int extent) {
    switch (below(20)) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return chance(50) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
      case 2:
        return chance(50) ? 1e30f : -1e30f;
      case 3:
        return static_cast<float>(below(2000001) - 1000000);
      case 4:
        return static_cast<float>(below(4 * extent + 1) - extent) + 0.5f;  // ties
      default:
        return static_cast<float>(below(extent + 20) - 10) + static_cast<float>(below(4)) / 4;
    }
  }
  int button() {
    const int buttons[] = {kLeftButton, kLeftButton, kLeftButton, kRightButton, kMiddleButton, 0, 7};
    return buttons[below(7)];
  }
  std::optional<Bitmap> picture() {
    if (chance(30)) return std::nullopt;  // cannot be read
    const bool large = chance(2);
    const int w = large ? 1000 + below(2000) : 1 + below(80), h = large ? 1000 + below(2000) : 1 + below(80);
    Bitmap b{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(random_() & 0xFFFFFF);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = i % 7 ? colour : 0xFF000000u;
    return b;
  }
  // Window shapes from ordinary to extreme: one pixel high and very wide, very
  // tall, empty, negative.
  std::pair<int, int> shape() {
    const int w = std::min(form_->canvas().ScaleWidth(), 100000), h = std::min(form_->canvas().ScaleHeight(), 100000);
    switch (below(16)) {
      case 12:
      case 13:  // a little wider, perhaps into the next column of tiles
        return {w + below(130), h};
      case 14:
      case 15:  // a little taller
        return {w, h + below(130)};
      case 0:
        return {100000, 1 + below(3)};
      case 1:
        return {1 + below(3), 100000};
      case 2:
        return {0, 0};
      case 3:
        return {-below(100), -below(100)};
      case 4:
        return {std::numeric_limits<int>::max(), 1};
      default:
        return {1 + below(1600), 1 + below(1200)};
    }
  }

  void note(std::string what) {
    recent_.push_back(std::move(what));
    if (recent_.size() > 24) recent_.pop_front();
  }

  void event() {
    if (repeats_ > 0) {  // a key held down repeats
      --repeats_;
      note("key repeat " + std::to_string(repeatKey_));
      return form_->Form_KeyDown(repeatKey_, 0);
    }
    const int kind = below(100);
    if (kind < 25) {
      note("tick");
      form_->tmrCALL_Timer();
    } else if (kind < 45) {
      const float x = coordinate(client_.first), y = coordinate(client_.second);
      const int b = button();
      note("move " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
      form_->Form_MouseMove(b, 0, x, y);
    } else if (kind < 55) {
      const float x = coordinate(client_.first), y = coordinate(client_.second);
      const int b = button();
      note("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
      form_->Form_MouseDown(b, 0, x, y);
    } else if (kind < 65) {
      const float x = coordinate(client_.first), y = coordinate(client_.second);
      const int b = button();
      note("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
      form_->Form_MouseUp(b, 0, x, y);
    } else if (kind < 72) {
      const int keys[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, 16, 0, 65};
      const int key = keys[below(7)];
      note("key down " + std::to_string(key));
      form_->Form_KeyDown(key, below(8));
      if (chance(20)) {
        repeatKey_ = key;
        repeats_ = below(120);
      }
    } else if (kind < 80) {
      const int typed[] = {'0' + below(10), kKeyEscape, kKeyCtrlZ, below(128)};
      const int c = typed[below(4)];
      note("key press " + std::to_string(c));
      form_->Form_KeyPress(c);
    } else if (kind < 90) {
      command();
    } else {
      const auto [w, h] = shape();
      note("resize " + std::to_string(w) + " x " + std::to_string(h));
      form_->Form_Resize(w, h);
      client_ = {std::max(w, 1), std::max(h, 1)};
      client_.first = std::min(client_.first, 4000);
      client_.second = std::min(client_.second, 4000);
    }
  }

  void command() {
    switch (below(12)) {
      case 0:
        note("brush a");
        return form_->mnuLINEa_Click();
      case 1:
        note("brush b");
        return form_->mnuLINEb_Click();
      case 2:
        note("brush c");
        return form_->mnuLINEc_Click();
      case 3:
        note("brush d");
        return form_->mnuLINEd_Click();
      case 4:
        note("eraser");
        return form_->mnuEDITERS_Click();
      case 5:
        platform_.answers = {chance(50) ? kAnswerYes : kAnswerNo};
        note("clear all, answered " + std::to_string(platform_.answers.front()));
        return form_->mnuEDITCLR_Click();
      case 6:
        if (chance(20)) platform_.chosenFiles = {std::nullopt};
        else platform_.chosenFiles = {std::string("/pictures/p") + std::to_string(below(1000)) + (chance(50) ? ".gif" : ".BMP")};
        note("open");
        return form_->mnuFILEOPEN_Click();
      case 7:
        if (chance(70))
          platform_.colourDialogs = {[c = static_cast<std::int32_t>(random_() & 0xFFFFFF)](
                                         CHOOSECOLOR& cc, std::array<std::int32_t, 16>& custom) {
            cc.rgbResult = c;
            custom[static_cast<std::size_t>(c) % 16] = c;
          }};
        note("colour");
        return form_->mnuLINECOL_Click();
      case 8:
        note("undo");
        return form_->mnuEDITUNDO_Click();
      case 9: {
        platform_.answers = {chance(50) ? kAnswerYes : kAnswerNo};
        note("close asked");
        int cancel = 0;
        return form_->Form_QueryUnload(cancel);
      }
      case 10:
        note("help");
        return chance(50) ? form_->mnuHELPDOC_Click() : form_->mnuHELPVER_Click();
      default:
        note("exit");
        return form_->mnuFILEEXIT_Click();
    }
  }

  bool fail(std::string what) {
    fault_ = std::move(what);
    return false;
  }

  // Undo twice gives the canvas back, tile for tile, when no stroke is under way:
  // the unselected slot always holds the canvas as it stands then.
  bool undoTwiceRestores() {
    const TiledImage before = form_->canvas().tiles();
    const std::uint32_t back = toRGB32(form_->canvas().BackColor());
    form_->mnuEDITUNDO_Click();
    form_->mnuEDITUNDO_Click();
    note("undo twice");
    const TiledImage& after = form_->canvas().tiles();
    if (after.width() != before.width() || after.height() != before.height()) return false;
    for (int row = 0; row < before.rows(); ++row)
      for (int column = 0; column < before.columns(); ++column) {
        const TiledImage::Tile* a = before.tile(column, row);
        const TiledImage::Tile* b = after.tile(column, row);
        if (a == b) continue;
        for (std::size_t i = 0; i < TiledImage::Tile().size(); ++i)
          if ((a ? (*a)[i] : back) != (b ? (*b)[i] : back)) return false;
      }
    return true;
  }

  bool check(long n) {
    const modMIR& m = form_->state();
    if (m.lngSTEPS < 1 || m.lngSTEPS > 100) return fail("steps " + std::to_string(m.lngSTEPS));
    if (!(m.sngDRAG >= 1 && m.sngDRAG <= 10 && m.sngDRAG == std::floor(m.sngDRAG)))
      return fail("drag " + std::to_string(m.sngDRAG));
    const MenuItem brushes[] = {MenuItem::mnuLINEa, MenuItem::mnuLINEb, MenuItem::mnuLINEC, MenuItem::mnuLINEd};
    int checked = 0;
    for (int i = 0; i < 4; ++i) {
      checked += form_->Checked(brushes[i]);
      if (form_->Checked(brushes[i]) != platform_.checks[brushes[i]]) return fail("a check mark differs on screen");
      if (form_->Checked(brushes[i]) && m.lngBRUSH != i) return fail("the checked brush is not the brush");
    }
    if (checked != 1) return fail(std::to_string(checked) + " brushes checked");
    const std::int64_t pixels = std::int64_t{form_->canvas().width()} * form_->canvas().height();
    if (pixels > Canvas::kMaxPixels) return fail("canvas of " + canvasSize() + " past the budget");
    // The canvas covers the window wherever the budget lets it, and its tile grid
    // fits it exactly.
    const Canvas& canvas = form_->canvas();
    if (Canvas::fitsBeside(canvas.ScaleWidth(), canvas.ScaleHeight(), canvas.width(), canvas.height()) &&
        (canvas.width() < canvas.ScaleWidth() || canvas.height() < canvas.ScaleHeight()))
      return fail("canvas of " + canvasSize() + " short of the window's " + std::to_string(canvas.ScaleWidth()) +
                  " x " + std::to_string(canvas.ScaleHeight()));
    constexpr int tile = TiledImage::kTileSize;
    if (canvas.tiles().columns() != (canvas.width() + tile - 1) / tile ||
        canvas.tiles().rows() != (canvas.height() + tile - 1) / tile)
      return fail("a grid of " + std::to_string(canvas.tiles().columns()) + " x " +
                  std::to_string(canvas.tiles().rows()) + " tiles for a canvas of " + canvasSize());
    const std::string title = "Mirvane - " + std::to_string(m.lngSTEPS) + " : " +
                              std::to_string(static_cast<int>(11 - m.sngDRAG)) +
                              (form_->tmrCALL().Enabled ? "" : " - PAUSE");
    if (form_->Caption() != title || platform_.caption != title) return fail("title \"" + platform_.caption + "\"");
    if (platform_.ticking != (form_->tmrCALL().Enabled && m.blnDRAW)) return fail("ticks asked for at the wrong time");
    if (platform_.busyOn != platform_.busyOff) return fail("the hourglass is left on");
    if (!platform_.inputEnabled.empty() && !platform_.inputEnabled.back()) return fail("input left disabled");
    platform_.inputEnabled.clear();
    if (n % 64 == 0 && !m.blnDRAW && !m.blnERASE && !undoTwiceRestores()) return fail("undo twice changed the canvas");
    // A move of a drawing pen waits in the journal for its tick; with none waiting
    // the journal holds every call so far.
    if (n >= nextReplay_ && !(m.blnDRAW && form_->tmrCALL().Enabled)) {
      nextReplay_ = n + 1000;
      if (sink_.journals.empty()) return fail("the journal stopped");
      const auto replayed = replayJournal(sink_.bytes());
      if (!replayed || replayed->torn) return fail("the journal cannot be replayed");
      if (encoded(replayed->state) != encoded(form_->checkpoint())) return fail("the replayed journal differs");
    }
    return true;
  }

  static std::vector<std::uint8_t> encoded(const DrawingState& s) {
    std::vector<std::uint8_t> out;
    journal::Writer w(out);
    journal::writeCheckpoint(w, s);
    return out;
  }

  std::uint64_t seed_;
  std::mt19937_64 random_;
  FakePlatform platform_;
  std::unique_ptr<frmMAIN> form_;
  MemorySink sink_;
  long nextReplay_ = 1000;
  std::pair<int, int> client_;
  int repeatKey_ = 0, repeats_ = 0;
  std::deque<std::string> recent_;
  std::string fault_;
};

long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  long events = 20000;
  std::uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--events") == 0) {
      events = std::atol(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: core_soak [--events N] [--seed S]\n");
      return 2;
    }
  }
  Soak soak(seed);
  for (long n = 1; n <= events; ++n) {
    if (!soak.step(n)) {
      soak.report(n);
      return 1;
    }
    if (n % 100000 == 0) {
      std::printf("core_soak: %ld events, resident %ld MiB, canvas %s\n", n, residentKiB() / 1024,
                  soak.canvasSize().c_str());
      std::fflush(stdout);
    }
  }
  std::printf("core_soak: %ld events with --seed %llu, no fault; resident %ld MiB, canvas %s\n", events,
              static_cast<unsigned long long>(seed), residentKiB() / 1024, soak.canvasSize().c_str());
  return 0;
}
