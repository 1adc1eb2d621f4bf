// frmMAIN: the behaviour of the drawing window, every handler of its events and
// menus, written against the Platform interface. The Qt shell forwards each event
// here and shows what this object holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "drawingstate.h"
#include "journal.h"
#include "modMIR.h"
#include "platform.h"

// Mouse buttons and key codes as the handlers receive them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
inline constexpr int kKeyCtrlZ = 26, kKeyEscape = 27;

class frmMAIN {
 public:
  // The window as designed: a 400 x 400 client area showing the start picture.
  static constexpr int kDesignWidth = 400;
  static constexpr int kDesignHeight = 400;
  // The font of the window and its controls, as start-up asks the platform for it.
  static constexpr const char* kFontName = "ＭＳ Ｐゴシック";
  static constexpr int kFontSize = 9;

  frmMAIN(Platform& platform, const TiledImage& startPicture);
  // The same for a start picture in flat form (tests and tools).
  frmMAIN(Platform& platform, const Bitmap& startPicture);

  // Events of the window, in the order a run meets them.
  void Form_Load();
  void Form_Resize(int clientWidth, int clientHeight);
  void Form_QueryUnload(int& Cancel);
  void Form_KeyDown(int KeyCode, int Shift);
  void Form_KeyPress(int KeyAscii);
  void Form_MouseDown(int Button, int Shift, float X, float Y);
  void Form_MouseMove(int Button, int Shift, float X, float Y);
  void Form_MouseUp(int Button, int Shift, float X, float Y);
  void tmrCALL_Timer();

  // Menu commands.
  void mnuFILEOPEN_Click();
  void mnuFILESAVE_Click();
  void mnuFILEEXIT_Click();
  void mnuEDITUNDO_Click();
  void mnuEDITERS_Click();
  void mnuEDITCLR_Click();
  void mnuEDITCOPY_Click();
  void mnuEDITPASTE_Click();
  void mnuLINECOL_Click();
  void mnuLINEa_Click();
  void mnuLINEb_Click();
  void mnuLINEc_Click();
  void mnuLINEd_Click();
  void mnuHELPDOC_Click();
  void mnuHELPVER_Click();

  // Opens a picture file as the canvas, as File > Open does once a file is chosen.
  void openPicture(const std::string& file);
  // The same for picture data decoded elsewhere; nothing stands for data that
  // could not be decoded.
  void openPictureData(const std::optional<TiledImage>& picture);
  // A picture file or picture data was dropped on the window.
  void Form_Drop(const SharedPicture& dropped);

  // From now on every call into the window is written to sink, after a
  // checkpoint of the whole state, so that replaying it gives the drawing back.
  void keepJournal(JournalSink& sink, std::uint64_t rotateBytes = Journal::kRotateBytes,
                   Journal::Start start = Journal::Start::now);
  // A journal kept from the first call, started now: before its sink is read.
  void startJournal();
  // A journal left by a run that did not end cleanly gave this state: asks
  // whether to restore it, and Yes puts it in place, marked as changed, with no
  // stroke held. True when restored.
  bool offerRestore(const DrawingState& state);
  // The drawing ends cleanly: its journal goes.
  void endJournal() { journal_.remove(); }
  // The whole state, sharing the canvas's tiles, and the same put back and shown.
  DrawingState checkpoint() const;
  void restore(const DrawingState& state);

  // Whether ending now would lose a drawing that was never saved: the canvas
  // changed since it was last saved, opened or cleared, or the undo slot holds
  // such a drawing, pushed there by a picture taken in.
  bool wouldLoseDrawing() const { return m_.blnMODIFIED || undoHoldsUnsaved_; }
  // The left button is down on the canvas, drawing or erasing.
  bool strokeHeld() const { return m_.blnDRAW || m_.blnERASE; }

  // What the window shows. The canvas is read-only to the window; takeDirty
  // gives what changed since the window last asked, for it to repaint.
  const modMIR& state() const { return m_; }
  const Canvas& canvas() const { return canvas_; }
  Rect takeDirty() { return canvas_.takeDirty(); }
  const std::string& Caption() const { return caption_; }
  const TimerState& tmrCALL() const { return tmrCALL_; }
  bool Checked(MenuItem item) const { return checked_[static_cast<std::size_t>(item)]; }
  // A flat copy of snapshot slot picIMGBUF(0) or picIMGBUF(1) at the size it was
  // taken; an empty one was never written.
  Bitmap picIMGBUF(int index) const {
    return picIMGBUF_.at(static_cast<std::size_t>(index)).toBitmap(toRGB32(canvas_.BackColor()));
  }

 private:
  void InitWnd();
  void WndCaption();
  void InitImgBuf(int clientWidth, int clientHeight);
  void SaveImgBuf();
  void UndoImgBuf();

  // Each entry point holds one while it runs: the call is written to the journal
  // as it returns, and then a journal that could not be written is told of.
  class Call {
   public:
    Call(frmMAIN& form, Journal::Entry entry) : form_(form), entry_(std::move(entry)) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

   private:
    frmMAIN& form_;
    Journal::Entry entry_;
  };
  void tellJournalFailure();  // once, after the journal could not be written
  int ask(const std::string& prompt, int style);  // a message box, its answer kept
  void keyPress(int KeyAscii);
  void openFile(const std::string& file);
  void openData(const std::optional<TiledImage>& picture);
  std::string openStartFolder(const std::vector<FileFilter>& filters);
  bool takePicture(const std::optional<TiledImage>& picture);
  void openShared(const SharedPicture& shared);
  void selectBrush(std::int32_t brush);
  void setChecked(MenuItem item, bool checked);
  void setTimerEnabled(bool enabled);
  void askForTicks();
  void eraserBox(float X, float Y);
  TiledImage& selectedSlot() { return picIMGBUF_[m_.blnBUFSEL ? 0 : 1]; }

  Platform& platform_;
  modMIR m_;
  Canvas canvas_;
  std::array<TiledImage, 2> picIMGBUF_;  // sharing tiles with the canvas
  TimerState tmrCALL_;
  std::string caption_ = "Mirvane";
  std::string lastFile_;  // the last picture file opened or saved: where the save dialog starts
  std::array<bool, 5> checked_{};
  bool undoHoldsUnsaved_ = false;
  Journal journal_;
};
