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
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "frmMAIN.h"
#include "history.h"
#include "recordingbody.h"
#include "tickclock.h"
#include "webplatform.h"

namespace {

// clang-format off
EM_JS(void, js_showPixels, (const void* rgba, int left, int top, int width, int height), {
  Mirvane.showPixels(HEAPU8.subarray(rgba, rgba + width * height * 4), left, top, width, height);
});
EM_JS(void, js_close, (), { Mirvane.close(); });
// Compresses the body behind the header and offers the file as a download.
EM_ASYNC_JS(int, js_saveRecording, (const char* name, const void* header, int headerSize, const void* body,
                                    int bodySize), {
  return await Mirvane.saveRecording(UTF8ToString(name), HEAPU8.slice(header, header + headerSize),
                                     HEAPU8.slice(body, body + bodySize));
});
EM_JS(void, js_historyChanged, (), { Mirvane.historyChanged(); });
// clang-format on

WebPlatform platform;
// The drawing's making since the start, or since a recording was opened. The
// window writes its journal into it, so it outlives the window.
History history;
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

// The canvas of a moment of the history, shown instead of the live one while the
// history window looks back; nothing: the live canvas.
std::optional<TiledImage> moment;

// The rectangle r of the client area as the page's pixels: the picture shown
// where it reaches, the back colour past it.
void show(Rect r) {
  const Canvas& canvas = form->canvas();
  const TiledImage& picture = moment ? *moment : canvas.tiles();
  r.right = std::min(r.right, canvas.ScaleWidth());
  r.bottom = std::min(r.bottom, canvas.ScaleHeight());
  if (r.empty()) return;
  const std::uint32_t back = toRGB32(canvas.BackColor());
  shown.resize(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()) * 4);
  std::uint8_t* out = shown.data();
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t p = x < picture.width() && y < picture.height() ? picture.pixel(x, y, back) : back;
      *out++ = static_cast<std::uint8_t>(p >> 16);
      *out++ = static_cast<std::uint8_t>(p >> 8);
      *out++ = static_cast<std::uint8_t>(p);
      *out++ = 0xFF;
    }
  }
  js_showPixels(shown.data(), r.left, r.top, r.width(), r.height());
}

void showAll() { show({0, 0, form->canvas().ScaleWidth(), form->canvas().ScaleHeight()}); }

// While a moment is shown, what the live canvas changes is shown when the
// history window lets the live canvas back.
void showChanges() {
  const Rect changed = form->takeDirty();
  if (!moment) show(changed);
}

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

// A recording opened by the command just ended becomes the history once its
// last canvas is the canvas; an open that was refused or cancelled leaves the
// history as it was.
void takeOfferedRecording() {
  const std::unique_ptr<History> offered = platform.takeOffered();
  if (!offered) return;
  if (!form->canvas().shows(offered->at(offered->steps()).canvas)) return;
  history.adopt(std::move(*offered));
  form->keepJournal(history);  // a new journal, from the canvas the open gave
}

// The history window is open, and looks back while it shows a moment.
bool lookingBack = false;

// After anything the core was handed: a recording it opened taken, the canvas
// and the timer following it. What the user hands the window while the history
// window is open brings the live canvas back and the history window to now, as
// on the desktop.
void settle() {
  takeOfferedRecording();
  if (lookingBack) {
    moment.reset();
    form->takeDirty();
    showAll();
    js_historyChanged();
  } else {
    showChanges();
  }
  syncTimer();
}

// ﾌｧｲﾙ > 記録を保存: the history, as the desktop writes it but compressed by the
// browser, offered as a download. Not while a stroke is drawn, as on the desktop.
void saveRecording() {
  const modMIR& m = form->state();
  if (m.blnDRAW || m.blnERASE) return;
  const auto choice = platform.GetSaveFileName({{recordingFilter()}, 1, "Mirvane.mirvane"});
  if (!choice) return;
  bool saved = false;
  try {
    const std::vector<std::uint8_t> body = recording::bodyOf(history.journals());
    const std::vector<std::uint8_t> header = recording::headerOf(body);
    saved = js_saveRecording(recordingName(choice->path).c_str(), header.data(), static_cast<int>(header.size()),
                             body.data(), static_cast<int>(body.size())) != 0;
  } catch (const std::bad_alloc&) {
  }
  if (!saved) platform.MsgBox("ファイルを保存できません", kStyleOkWarning, "Mirvane");
}

using Command = void (*)();
struct NamedCommand {
  const char* name;
  Command command;
};
template <void (frmMAIN::*handler)()>
void click() {
  (form.get()->*handler)();
}
constexpr NamedCommand kCommands[] = {
    {"mnuFILEOPEN", click<&frmMAIN::mnuFILEOPEN_Click>}, {"mnuFILESAVE", click<&frmMAIN::mnuFILESAVE_Click>},
    {"mnuFILERECORD", saveRecording},                    {"mnuFILEEXIT", click<&frmMAIN::mnuFILEEXIT_Click>},
    {"mnuEDITUNDO", click<&frmMAIN::mnuEDITUNDO_Click>}, {"mnuEDITERS", click<&frmMAIN::mnuEDITERS_Click>},
    {"mnuEDITCLR", click<&frmMAIN::mnuEDITCLR_Click>},   {"mnuEDITCOPY", click<&frmMAIN::mnuEDITCOPY_Click>},
    {"mnuEDITPASTE", click<&frmMAIN::mnuEDITPASTE_Click>}, {"mnuLINECOL", click<&frmMAIN::mnuLINECOL_Click>},
    {"mnuLINEa", click<&frmMAIN::mnuLINEa_Click>},       {"mnuLINEb", click<&frmMAIN::mnuLINEb_Click>},
    {"mnuLINEC", click<&frmMAIN::mnuLINEc_Click>},       {"mnuLINEd", click<&frmMAIN::mnuLINEd_Click>},
    {"mnuHELPDOC", click<&frmMAIN::mnuHELPDOC_Click>},   {"mnuHELPVER", click<&frmMAIN::mnuHELPVER_Click>},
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
  form->keepJournal(history);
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
    c.command();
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

// 編集 > 履歴, the page's side of its window: the moments, the strokes' ends
// among them, and the canvas of a moment shown in place of the live one.
// Opening it is refused (0) while a stroke is drawn: the pen goes on, and
// looking back waits.
EMSCRIPTEN_KEEPALIVE int mirvane_lookBack(int open) {
  const modMIR& m = form->state();
  if (open != 0 && (m.blnDRAW || m.blnERASE)) return 0;
  lookingBack = open != 0;
  if (!lookingBack && moment) {
    moment.reset();
    showAll();
  }
  return 1;
}
EMSCRIPTEN_KEEPALIVE double mirvane_steps() { return static_cast<double>(history.steps()); }
// The strokes' ends, separated by commas.
EMSCRIPTEN_KEEPALIVE const char* mirvane_strokeEnds() {
  static std::string ends;
  ends.clear();
  for (const std::size_t end : history.strokeEnds()) ends += (ends.empty() ? "" : ",") + std::to_string(end);
  return ends.c_str();
}
// The moment this many pen ticks after the step: playing at a speed.
EMSCRIPTEN_KEEPALIVE double mirvane_stepAfterTicks(double step, int ticks) {
  const auto from = static_cast<std::size_t>(step);
  return static_cast<double>(history.stepAtTick(history.ticksBefore(from) + static_cast<std::uint64_t>(ticks)));
}
// The moment's canvas shown; at the end, now, the live canvas.
EMSCRIPTEN_KEEPALIVE void mirvane_showMoment(double step) {
  const auto at = static_cast<std::size_t>(step);
  if (at >= history.steps()) {
    moment.reset();
  } else {
    moment = history.at(at).canvas;
  }
  showAll();
}
// ここから描く: the moment becomes the canvas as a picture opened does, one
// change that Ctrl+Z takes back.
EMSCRIPTEN_KEEPALIVE void mirvane_drawFromMoment(double step) {
  const auto at = static_cast<std::size_t>(step);
  if (at >= history.steps()) return;  // now is the canvas already
  moment.reset();
  commandRunning = true;
  form->openPictureData(history.at(at).canvas);
  commandRunning = false;
  settle();
}

// The log starts from the canvas's present size; the page must be fresh.
EMSCRIPTEN_KEEPALIVE void mirvane_startLog() {
  logging = true;
  eventLog.clear();
  log("resize %d %d\n", form->canvas().ScaleWidth(), form->canvas().ScaleHeight());
}
EMSCRIPTEN_KEEPALIVE const char* mirvane_log() { return eventLog.c_str(); }

}  // extern "C"
