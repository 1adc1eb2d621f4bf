// frmMAIN: the drawing window's handlers and procedures.
#include "frmMAIN.h"

#include <cctype>
#include <new>

#include "caption.h"
#include "chase.h"
#include "singleprecision.h"

using journal::Command;
using journal::Kind;

namespace {

// The message texts are made once, at start, so that telling the user that
// memory ran out does not itself need memory.
const std::string kTitle = "Mirvane";
const std::string kAskQuit = "終了 - よろしいですか?";
const std::string kAskClear = "全消去 - よろしいですか?";
const std::string kCannotOpen = "ファイルが開けません";
const std::string kCannotSave = "ファイルを保存できません";
const std::string kCannotKeepJournal = "復元用の記録を保存できません";
const std::string kAskRestore = "前回の絵が保存されていません。復元しますか?";
constexpr int kTickMs = 50;

// A state of the window set for as long as a command runs, and put back however
// the command ends.
template <void (Platform::*set)(bool), bool during>
class WhileRunning {
 public:
  explicit WhileRunning(Platform& platform) : platform_(platform) { (platform_.*set)(during); }
  ~WhileRunning() { (platform_.*set)(!during); }
  WhileRunning(const WhileRunning&) = delete;
  WhileRunning& operator=(const WhileRunning&) = delete;

 private:
  Platform& platform_;
};
// The hourglass while a command works on the whole canvas.
using BusyPointer = WhileRunning<&Platform::setBusy, true>;
// The window takes no input while a command holds it.
using InputHeld = WhileRunning<&Platform::setInputEnabled, false>;

}  // namespace

// The canvas takes a share of the start picture's tiles: it is held once.
frmMAIN::frmMAIN(Platform& platform, const TiledImage& startPicture) : platform_(platform) {
  canvas_.resizeClient(kDesignWidth, kDesignHeight);
  canvas_.setPicture(startPicture);
  canvas_.takeDirty();
}

frmMAIN::frmMAIN(Platform& platform, const Bitmap& startPicture)
    : frmMAIN(platform, toTiles(startPicture, toRGB32(Canvas::kWhite))) {}

// ---- The journal -------------------------------------------------------------

void frmMAIN::keepJournal(JournalSink& sink, std::uint64_t rotateBytes, Journal::Start start) {
  journal_.keep(sink, [this] { return checkpoint(); }, rotateBytes, start);
  tellJournalFailure();
}

void frmMAIN::startJournal() {
  journal_.start();
  tellJournalFailure();
}

void frmMAIN::tellJournalFailure() {
  if (journal_.takeFailure()) platform_.MsgBox(kCannotKeepJournal, kStyleOkWarning, kTitle);
}

// The buttons were let go when the run ended, so the drawing comes back at rest:
// no stroke, the chase not paused. Undo then brings back the canvas before the
// last change, as it would have in that run.
// A drawing that ending then would not have lost (saved, or never changed) is
// not offered: there is nothing to restore.
bool frmMAIN::offerRestore(const DrawingState& state) {
  if (!state.m.blnMODIFIED && !state.undoHoldsUnsaved) return false;
  if (platform_.MsgBox(kAskRestore, kStyleYesNoQuestionYesDefault, kTitle) != kAnswerYes) return false;
  DrawingState restored = state;
  restored.m.blnDRAW = false;
  restored.m.blnERASE = false;
  restored.m.blnMODIFIED = true;
  restored.timer.Enabled = true;
  restore(restored);
  return true;
}

DrawingState frmMAIN::checkpoint() const {
  return {m_,         tmrCALL_, checked_, undoHoldsUnsaved_, lastFile_, canvas_.ScaleWidth(), canvas_.ScaleHeight(),
          canvas_.tiles(), picIMGBUF_};
}

void frmMAIN::restore(const DrawingState& state) {
  m_ = state.m;
  tmrCALL_ = state.timer;
  lastFile_ = state.lastFile;
  undoHoldsUnsaved_ = state.undoHoldsUnsaved;
  canvas_.adopt(state.canvas, state.clientWidth, state.clientHeight);
  picIMGBUF_ = state.snapshots;
  for (std::size_t i = 0; i < checked_.size(); ++i) setChecked(static_cast<MenuItem>(i), state.checked[i]);
  askForTicks();
  WndCaption();
}

// A journal that cannot be written is told of once, when no stroke is held and
// no dialog is waiting, so that the box takes no release from the pen.
frmMAIN::Call::~Call() {
  entry_.close();
  if (form_.journal_.idle() && !form_.strokeHeld()) form_.tellJournalFailure();
}

int frmMAIN::ask(const std::string& prompt, int style) {
  const int answer = platform_.MsgBox(prompt, style, kTitle);
  journal_.messageBox(answer);
  return answer;
}

// ---- Start-up and shutdown -------------------------------------------------

void frmMAIN::Form_Load() { InitWnd(); }

// Start-up, in this order:
//  1. the font (no text is drawn on the canvas; it matters for the captions);
//  2. centring on the whole screen, the window's size read before the screen's;
//  3. flags, drag, steps and presets; eraser off; the one-dot brush; the colours;
//  4. the 50 ms timer, running; the title;
//  5. the first snapshot: the start canvas into slot 0, without toggling the
//     selector, so the first stroke's snapshot goes to slot 1 and its undo brings
//     the start canvas back.
void frmMAIN::InitWnd() {
  platform_.setFont(kFontName, kFontSize);

  const SizeF window = platform_.windowSize();
  const SizeF screen = platform_.screenSize();
  platform_.moveWindow(sng((double{screen.width} - window.width) / 2),
                       sng((double{screen.height} - window.height) / 2));

  resetSettings(m_);
  setChecked(MenuItem::mnuEDITERS, false);
  selectBrush(0);
  resetColours(m_);

  tmrCALL_.Interval = kTickMs;
  setTimerEnabled(true);
  WndCaption();

  picIMGBUF_[0].shareFrom(canvas_.tiles());
}

void frmMAIN::Form_QueryUnload(int& Cancel) {
  const Call call(*this, journal_.closeAsked());
  if (!wouldLoseDrawing()) return;
  if (ask(kAskQuit, kStyleYesNoQuestion) == kAnswerNo) Cancel = 1;
}

void frmMAIN::mnuFILEEXIT_Click() {
  const Call call(*this, journal_.command(Command::mnuFILEEXIT));
  platform_.unload();
}

// ---- Snapshots ---------------------------------------------------------------

// The slots keep their pictures whole and are read back at the canvas's size, so
// sizing them to the client area means sizing the persistent canvas, which only
// ever grows.
void frmMAIN::Form_Resize(int clientWidth, int clientHeight) {
  const Call call(*this, journal_.resize(clientWidth, clientHeight));
  InitImgBuf(clientWidth, clientHeight);
}

void frmMAIN::InitImgBuf(int clientWidth, int clientHeight) { canvas_.resizeClient(clientWidth, clientHeight); }

// The unselected slot always holds the current canvas, the selected one the
// canvas before the last change; a snapshot or an undo swaps their roles. The
// slots share the canvas's tiles, so both cost only what changed. Should memory
// run out, the slots and the selector stay as they were.
void frmMAIN::SaveImgBuf() {
  try {
    selectedSlot().shareFrom(canvas_.tiles());
  } catch (const std::bad_alloc&) {
    return;
  }
  m_.blnBUFSEL = !m_.blnBUFSEL;
  undoHoldsUnsaved_ = false;  // what the slot held is gone
}

void frmMAIN::UndoImgBuf() {
  const BusyPointer busy(platform_);
  if (!canvas_.setPicture(selectedSlot())) return;  // a slot never written gives a blank canvas
  m_.blnBUFSEL = !m_.blnBUFSEL;
  m_.blnMODIFIED = true;  // which also covers a drawing brought back from the slot
  undoHoldsUnsaved_ = false;
}

// Clear all paints the whole persistent canvas, not only the visible part, so
// that no cleared stroke comes back when the window is enlarged.
void frmMAIN::mnuEDITCLR_Click() {
  const Call call(*this, journal_.command(Command::mnuEDITCLR));
  if (ask(kAskClear, kStyleYesNoQuestion) != kAnswerYes) return;
  const BusyPointer busy(platform_);
  canvas_.clear();
  SaveImgBuf();
  m_.blnMODIFIED = false;
}

// ---- Pointer and timer ---------------------------------------------------------

void frmMAIN::Form_MouseDown(int Button, int Shift, float X, float Y) {
  const Call call(*this, journal_.pointer(Kind::MouseDown, Button, Shift, X, Y));
  if (Button == kLeftButton) {
    if (Checked(MenuItem::mnuEDITERS)) {
      eraserBox(X, Y);
      m_.blnERASE = true;
    } else {
      // Nothing is drawn yet: the first stamp comes from the first step that moves.
      m_.sngTX = X;
      m_.sngTY = Y;
      m_.sngPX = X;
      m_.sngPY = Y;
      m_.sngVX = 0;
      m_.sngVY = 0;
      m_.blnDRAW = true;
      askForTicks();
    }
    m_.blnMODIFIED = true;
  } else if (Button == kRightButton) {
    setTimerEnabled(false);
    WndCaption();
  }
}

// While the pen draws, a move only steers it: the journal may keep it until the
// tick that draws, and let the next move take its place. Not while the eraser
// is down as well (a second press with the eraser on): then every move erases.
void frmMAIN::Form_MouseMove(int Button, int Shift, float X, float Y) {
  const Call call(*this, journal_.pointer(Kind::MouseMove, Button, Shift, X, Y,
                                          m_.blnDRAW && tmrCALL_.Enabled && !m_.blnERASE));
  if (m_.blnDRAW) {
    m_.sngTX = X;
    m_.sngTY = Y;
  }
  if (m_.blnERASE) eraserBox(X, Y);
}

// Every left release takes a snapshot, whether or not a stroke was in progress;
// the release of any button ends a pause.
void frmMAIN::Form_MouseUp(int Button, int Shift, float X, float Y) {
  const Call call(*this, journal_.pointer(Kind::MouseUp, Button, Shift, X, Y));
  if (Button == kLeftButton) {
    const BusyPointer busy(platform_);
    m_.blnDRAW = false;
    m_.blnERASE = false;
    SaveImgBuf();
  }
  setTimerEnabled(true);
  WndCaption();
}

// Reads the step count once: keys pressed during a tick act from the next one.
void frmMAIN::tmrCALL_Timer() {
  const Call call(*this, journal_.tick());
  if (!tmrCALL_.Enabled || !m_.blnDRAW) return;
  const std::int32_t steps = m_.lngSTEPS;
  for (std::int32_t i = 0; i < steps; ++i) MovePen(m_, canvas_);
}

void frmMAIN::eraserBox(float X, float Y) {
  canvas_.fillBox(sng(double{X} - 2), sng(double{Y} - 2), sng(double{X} + 2), sng(double{Y} + 2),
                  canvas_.BackColor());
}

// The timer's enabled state is the pause, and it shows in the title.
void frmMAIN::setTimerEnabled(bool enabled) {
  tmrCALL_.Enabled = enabled;
  askForTicks();
}

// A tick moves the pen only while it draws and the chase runs, so the platform is
// asked for ticks only then, and nothing wakes the program at rest. The ticks
// keep to the clock of a timer that never stopped: the first after a press comes
// when that timer's would have. Called whenever the stroke or the pause changes.
void frmMAIN::askForTicks() { platform_.setTicking(tmrCALL_.Enabled && m_.blnDRAW, tmrCALL_.Interval); }

// ---- Keyboard and title ----------------------------------------------------------

void frmMAIN::Form_KeyDown(int KeyCode, int Shift) {
  const Call call(*this, journal_.keyDown(KeyCode, Shift));
  bool changed = false;
  if (KeyCode == kKeyUp && m_.lngSTEPS < 100) {
    ++m_.lngSTEPS;
    changed = true;
  } else if (KeyCode == kKeyDown && m_.lngSTEPS > 1) {
    --m_.lngSTEPS;
    changed = true;
  } else if (KeyCode == kKeyLeft && m_.sngDRAG < 10) {
    m_.sngDRAG = sng(double{m_.sngDRAG} + 1);
    changed = true;
  } else if (KeyCode == kKeyRight && m_.sngDRAG > 1) {
    m_.sngDRAG = sng(double{m_.sngDRAG} - 1);
    changed = true;
  }
  if (changed) WndCaption();
}

// Digits choose a preset, Esc pauses or resumes a draw stroke, and code 26 (Ctrl+Z,
// also sent by Edit > Undo) undoes unless the pen is drawing.
void frmMAIN::Form_KeyPress(int KeyAscii) {
  const Call call(*this, journal_.keyPress(KeyAscii));
  keyPress(KeyAscii);
}

void frmMAIN::keyPress(int KeyAscii) {
  const std::int32_t steps = m_.lngSTEPS;
  const bool running = tmrCALL_.Enabled;
  if (KeyAscii >= '0' && KeyAscii <= '9') m_.lngSTEPS = m_.lngPRESET[static_cast<std::size_t>(KeyAscii - '0')];
  if (KeyAscii == kKeyEscape && m_.blnDRAW) setTimerEnabled(!tmrCALL_.Enabled);
  if (m_.lngSTEPS != steps || tmrCALL_.Enabled != running) WndCaption();
  if (KeyAscii == kKeyCtrlZ && !m_.blnDRAW) UndoImgBuf();
}

void frmMAIN::mnuEDITUNDO_Click() {
  const Call call(*this, journal_.command(Command::mnuEDITUNDO));
  keyPress(kKeyCtrlZ);
}

void frmMAIN::WndCaption() {
  caption_ = titleText(m_.lngSTEPS, m_.sngDRAG, !tmrCALL_.Enabled);
  platform_.setCaption(caption_);
}

// ---- Menus ---------------------------------------------------------------------

// Eraser mode lives in the check mark alone; a left press reads it.
void frmMAIN::mnuEDITERS_Click() {
  const Call call(*this, journal_.command(Command::mnuEDITERS));
  setChecked(MenuItem::mnuEDITERS, !Checked(MenuItem::mnuEDITERS));
}

void frmMAIN::mnuLINEa_Click() {
  const Call call(*this, journal_.command(Command::mnuLINEa));
  selectBrush(0);
}
void frmMAIN::mnuLINEb_Click() {
  const Call call(*this, journal_.command(Command::mnuLINEb));
  selectBrush(1);
}
void frmMAIN::mnuLINEc_Click() {
  const Call call(*this, journal_.command(Command::mnuLINEc));
  selectBrush(2);
}
void frmMAIN::mnuLINEd_Click() {
  const Call call(*this, journal_.command(Command::mnuLINEd));
  selectBrush(3);
}

void frmMAIN::selectBrush(std::int32_t brush) {
  m_.lngBRUSH = brush;
  setChecked(MenuItem::mnuLINEa, brush == 0);
  setChecked(MenuItem::mnuLINEb, brush == 1);
  setChecked(MenuItem::mnuLINEC, brush == 2);
  setChecked(MenuItem::mnuLINEd, brush == 3);
}

void frmMAIN::setChecked(MenuItem item, bool checked) {
  checked_[static_cast<std::size_t>(item)] = checked;
  platform_.setChecked(item, checked);
}

// The dialog starts from the last picture's folder and type. The window takes no
// input until the command is over, whichever way it ends.
void frmMAIN::mnuFILEOPEN_Click() {
  const Call call(*this, journal_.command(Command::mnuFILEOPEN));
  const InputHeld held(platform_);
  OpenFileRequest request;
  request.filters = openFilters([this](const std::string& decoder) { return platform_.canRead(decoder); });
  request.filterIndex = openFilterIndex(m_.strLASTFILE, request.filters);
  request.initialDir = m_.strLASTFILE.empty() ? openStartFolder(request.filters) : m_.strLASTFILE;
  const auto chosen = platform_.GetOpenFileName(request);
  journal_.openDialog(chosen);
  if (chosen) openFile(chosen->substr(0, chosen->find('\0')));
}

// The first Open of a run starts in the program's own folder when it holds
// pictures; installed in a system folder it holds none, and the user's pictures
// folder is the better start.
std::string frmMAIN::openStartFolder(const std::vector<FileFilter>& filters) {
  std::string pictures;  // "*.BMP;*.DIB;*.GIF;..."
  for (const FileFilter& row : filters)
    for (const std::string& ending : row.endings) {
      pictures += (pictures.empty() ? "*." : ";*.");
      for (const char c : ending) pictures += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  const std::string app = platform_.appPath();
  return platform_.holdsFiles(app, pictures) ? app : platform_.picturesPath();
}

// The path is copied before anything changes, so that a lack of memory found late
// cannot leave the canvas opened and the path not taken.
void frmMAIN::openPicture(const std::string& file) {
  const Call call(*this, journal_.openFile(file));
  openFile(file);
}

void frmMAIN::openFile(const std::string& file) {
  const BusyPointer busy(platform_);
  std::string path, kept;
  std::optional<TiledImage> picture;
  try {
    path = file;
    kept = file;
    picture = platform_.LoadPicture(path);
    journal_.pictureLoaded(picture);
  } catch (const std::bad_alloc&) {
    picture.reset();
  }
  if (!takePicture(picture)) return;
  m_.strLASTFILE = std::move(path);
  lastFile_ = std::move(kept);
}

void frmMAIN::openPictureData(const std::optional<TiledImage>& picture) {
  const Call call(*this, journal_.openData(picture));
  openData(picture);
}

void frmMAIN::openData(const std::optional<TiledImage>& picture) {
  const BusyPointer busy(platform_);
  takePicture(picture);
}

// A picture that cannot be read, or would take the canvas past its budget or the
// memory there is, changes nothing but the message; one that can becomes the
// canvas, is kept in a snapshot (so undo brings back the canvas before it) and
// counts as unchanged. A changed canvas before it stays in the undo slot, and
// closing asks about it until the slot lets it go.
bool frmMAIN::takePicture(const std::optional<TiledImage>& picture) {
  if (!picture || !canvas_.setPicture(*picture)) {
    ask(kCannotOpen, kStyleOkWarning);
    return false;
  }
  const bool pushedUnsaved = m_.blnMODIFIED;
  SaveImgBuf();
  undoHoldsUnsaved_ = pushedUnsaved;
  m_.blnMODIFIED = false;
  return true;
}

// What is written is the whole persistent canvas, not only what the window shows.
// A saved canvas counts as kept: closing asks nothing until the next change.
// Not while the left button draws: the dialog would take its release, and the
// pen would go on drawing after the save.
void frmMAIN::mnuFILESAVE_Click() {
  const Call call(*this, journal_.command(Command::mnuFILESAVE));
  if (strokeHeld()) return;
  std::optional<std::string> written;
  try {
    SaveFileRequest request;
    request.filters = saveFilters();
    request.filterIndex = 1;
    request.initialDir = lastFile_.empty() ? platform_.picturesPath() : lastFile_;
    const auto choice = platform_.GetSaveFileName(request);
    journal_.saveDialog(choice);
    if (!choice) return;
    auto target = saveTarget(choice->path, choice->filterIndex);
    const BusyPointer busy(platform_);
    if (target) {
      const bool saved =
          platform_.SavePicture(target->path, target->format, canvas_.tiles(), toRGB32(canvas_.BackColor()));
      journal_.pictureSaved(saved);
      if (saved) written = std::move(target->path);
    }
  } catch (const std::bad_alloc&) {
  }
  if (!written) {
    ask(kCannotSave, kStyleOkWarning);
    return;
  }
  lastFile_ = std::move(*written);
  m_.blnMODIFIED = false;
}

// The clipboard shares the canvas's tiles; without the memory for the share, it
// keeps what it had.
void frmMAIN::mnuEDITCOPY_Click() {
  const Call call(*this, journal_.command(Command::mnuEDITCOPY));
  const BusyPointer busy(platform_);
  try {
    platform_.setClipboardPicture(canvas_.tiles(), toRGB32(canvas_.BackColor()));
  } catch (const std::bad_alloc&) {
  }
}

// A picture file or picture data opens as File > Open opens a file; anything else
// on the clipboard, or nothing, does nothing.
void frmMAIN::mnuEDITPASTE_Click() {
  const Call call(*this, journal_.command(Command::mnuEDITPASTE));
  if (strokeHeld()) return;  // the pen would go on drawing over the picture
  SharedPicture shared;
  try {
    shared = platform_.clipboardPicture();
    journal_.clipboard(shared);
  } catch (const std::bad_alloc&) {
    shared.kind = SharedPicture::Kind::Data;  // a picture there that could not be taken
  }
  openShared(shared);
}
void frmMAIN::Form_Drop(const SharedPicture& dropped) {
  const Call call(*this, journal_.drop(dropped));
  openShared(dropped);
}

void frmMAIN::openShared(const SharedPicture& shared) {
  if (shared.kind == SharedPicture::Kind::File) openFile(shared.file);
  if (shared.kind == SharedPicture::Kind::Data) openData(shared.picture);
}

// The dialog shows the current colour and the run's custom colours; Cancel leaves
// rgbResult, and so the brush colour, as it was.
void frmMAIN::mnuLINECOL_Click() {
  const Call call(*this, journal_.command(Command::mnuLINECOL));
  m_.udtCC.lStructSize = 36;
  m_.udtCC.rgbResult = m_.lngCOLOR;
  m_.udtCC.Flags = 0x101;  // start from rgbResult, any colour
  platform_.ChooseColor(m_.udtCC, m_.lngCUSTCOL);
  journal_.colourDialog(m_.udtCC, m_.lngCUSTCOL);
  m_.lngCOLOR = m_.udtCC.rgbResult;
}

void frmMAIN::mnuHELPDOC_Click() {
  const Call call(*this, journal_.command(Command::mnuHELPDOC));
  platform_.openLink(Link::Manual);
}
void frmMAIN::mnuHELPVER_Click() {
  const Call call(*this, journal_.command(Command::mnuHELPVER));
  platform_.showAbout();
}
