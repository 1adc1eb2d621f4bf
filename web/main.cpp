// The page's side of the drawing window: the functions the page's script calls
// with what the user does, the timer, and the canvas shown from the core's tiles.
// Like the desktop's window it translates and shows, and decides nothing.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frmMAIN.h"
#include "tickclock.h"
#include "webplatform.h"

namespace {

// clang-format off
EM_JS(void, js_showPixels, (const void* rgba, int left, int top, int width, int height), {
  Mirvane.showPixels(HEAPU8.subarray(rgba, rgba + width * height * 4), left, top, width, height);
});
EM_JS(void, js_close, (), { Mirvane.close(); });
// clang-format on

WebPlatform platform;
std::unique_ptr<frmMAIN> form;
long timer = 0;  // the page's timeout until the next tick, 0 while none is set
double startedAt = 0;  // milliseconds on the page's clock
// A command is under way, perhaps waiting for a dialog with its stack set aside:
// ticks wait for it to end, as the page's input does.
bool commandRunning = false;
std::vector<std::uint8_t> shown;  // the pixels last handed to the page, R G B A

// What the core was given, one line each, when the page asked for it: a replay
// of it through the same core elsewhere gives the same canvas.
bool logging = false;
std::string eventLog;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log(const char* format, ...) {
  if (!logging) return;
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  eventLog += line;
}

// The rectangle r of the canvas as the page's pixels: the persistent bitmap where
// it reaches, the back colour past it.
void show(Rect r) {
  const Canvas& canvas = form->canvas();
  r.right = std::min(r.right, canvas.ScaleWidth());
  r.bottom = std::min(r.bottom, canvas.ScaleHeight());
  if (r.empty()) return;
  const std::uint32_t back = toRGB32(canvas.BackColor());
  shown.resize(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()) * 4);
  std::uint8_t* out = shown.data();
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t p = x < canvas.width() && y < canvas.height() ? canvas.pixel(x, y) : back;
      *out++ = static_cast<std::uint8_t>(p >> 16);
      *out++ = static_cast<std::uint8_t>(p >> 8);
      *out++ = static_cast<std::uint8_t>(p);
      *out++ = 0xFF;
    }
  }
  js_showPixels(shown.data(), r.left, r.top, r.width(), r.height());
}

void showChanges() { show(form->takeDirty()); }

void tick(void*);

// The timeout to the next boundary of the tick clock, counted from start-up.
void scheduleTick() {
  const auto sinceStart = std::chrono::duration<double, std::milli>(emscripten_get_now() - startedAt);
  const auto wait = untilNextTick(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart),
                                  std::chrono::milliseconds(platform.timerInterval()));
  timer = emscripten_set_timeout(tick, static_cast<double>(wait.count()), nullptr);
}

// The core asks for ticks only while the pen draws and the chase runs, so the
// timer runs only then, as on the desktop, and always on the same clock.
bool ticking() { return platform.ticking(); }

void tick(void*) {
  timer = 0;
  if (commandRunning) {
    scheduleTick();
    return;
  }
  log("tick\n");
  form->tmrCALL_Timer();
  showChanges();
  if (ticking()) scheduleTick();
}

void syncTimer() {
  if (ticking() && timer == 0) {
    scheduleTick();
  } else if (!ticking() && timer != 0) {
    emscripten_clear_timeout(timer);
    timer = 0;
  }
}

// After anything the core was handed: the canvas and the timer follow it.
void settle() {
  showChanges();
  syncTimer();
}

using Command = void (frmMAIN::*)();
struct NamedCommand {
  const char* name;
  Command command;
};
constexpr NamedCommand kCommands[] = {
    {"mnuFILEOPEN", &frmMAIN::mnuFILEOPEN_Click}, {"mnuFILESAVE", &frmMAIN::mnuFILESAVE_Click},
    {"mnuFILEEXIT", &frmMAIN::mnuFILEEXIT_Click}, {"mnuEDITUNDO", &frmMAIN::mnuEDITUNDO_Click},
    {"mnuEDITERS", &frmMAIN::mnuEDITERS_Click},   {"mnuEDITCLR", &frmMAIN::mnuEDITCLR_Click},
    {"mnuEDITCOPY", &frmMAIN::mnuEDITCOPY_Click}, {"mnuEDITPASTE", &frmMAIN::mnuEDITPASTE_Click},
    {"mnuLINECOL", &frmMAIN::mnuLINECOL_Click},   {"mnuLINEa", &frmMAIN::mnuLINEa_Click},
    {"mnuLINEb", &frmMAIN::mnuLINEb_Click},       {"mnuLINEC", &frmMAIN::mnuLINEc_Click},
    {"mnuLINEd", &frmMAIN::mnuLINEd_Click},       {"mnuHELPDOC", &frmMAIN::mnuHELPDOC_Click},
    {"mnuHELPVER", &frmMAIN::mnuHELPVER_Click},
};

}  // namespace

// Called by the page's script. Those that may show a dialog are called so that
// they may wait for it (shell.js, the async ones).
extern "C" {

// The start picture as bytes R, G, B, A, and the canvas's first size.
EMSCRIPTEN_KEEPALIVE void mirvane_start(const std::uint8_t* rgba, int width, int height, int clientWidth,
                                        int clientHeight) {
  Bitmap start{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (std::uint32_t& p : start.pixels) {
    p = 0xFF000000u | std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
    rgba += 4;
  }
  startedAt = emscripten_get_now();
  form = std::make_unique<frmMAIN>(platform, start);
  platform.attach(form->canvas());
  form->Form_Load();
  form->Form_Resize(clientWidth, clientHeight);
  show({0, 0, clientWidth, clientHeight});
  form->takeDirty();
  syncTimer();
}

// The canvas element was resized; its pixels are gone, so all of it is shown.
EMSCRIPTEN_KEEPALIVE void mirvane_resize(int width, int height) {
  log("resize %d %d\n", width, height);
  form->Form_Resize(width, height);
  form->takeDirty();
  show({0, 0, width, height});
  syncTimer();
}

// kind: 0 press, 1 move, 2 release. Positions are canvas pixels.
EMSCRIPTEN_KEEPALIVE void mirvane_pointer(int kind, int button, double x, double y) {
  const auto X = static_cast<float>(x), Y = static_cast<float>(y);
  log("%s %d %a %a\n", kind == 0 ? "down" : kind == 1 ? "move" : "up", button, X, Y);
  if (kind == 0) form->Form_MouseDown(button, 0, X, Y);
  if (kind == 1) form->Form_MouseMove(button, 0, X, Y);
  if (kind == 2) form->Form_MouseUp(button, 0, X, Y);
  settle();
}

// A key went down (code as the handlers take it), and the character it typed,
// 0 for none.
EMSCRIPTEN_KEEPALIVE void mirvane_key(int keyCode, int typed) {
  log("key %d %d\n", keyCode, typed);
  form->Form_KeyDown(keyCode, 0);
  if (typed != 0) form->Form_KeyPress(typed);
  settle();
}

// A menu command by its item's name; false for a name no item has.
EMSCRIPTEN_KEEPALIVE int mirvane_command(const char* name) {
  for (const NamedCommand& c : kCommands) {
    if (std::strcmp(c.name, name) != 0) continue;
    commandRunning = true;
    (form.get()->*c.command)();
    commandRunning = false;
    settle();
    return 1;
  }
  return 0;
}

// A picture was dropped on the page; the page keeps it for the platform.
EMSCRIPTEN_KEEPALIVE void mirvane_drop() {
  commandRunning = true;
  form->Form_Drop(platform.sharedPicture("drop"));
  commandRunning = false;
  settle();
}

// The window is asked to close (File > Exit): a changed canvas is asked about.
EMSCRIPTEN_KEEPALIVE void mirvane_close() {
  int cancel = 0;
  commandRunning = true;
  form->Form_QueryUnload(cancel);
  commandRunning = false;
  if (cancel == 0) js_close();
}

// Whether leaving the page would lose a change: the browser then asks.
EMSCRIPTEN_KEEPALIVE int mirvane_modified() { return form->state().blnMODIFIED; }

// The log starts from the canvas's present size; the page must be fresh.
EMSCRIPTEN_KEEPALIVE void mirvane_startLog() {
  logging = true;
  eventLog.clear();
  log("resize %d %d\n", form->canvas().ScaleWidth(), form->canvas().ScaleHeight());
}
EMSCRIPTEN_KEEPALIVE const char* mirvane_log() { return eventLog.c_str(); }

}  // extern "C"
