// What the drawing window's behaviour needs of the platform, and nothing more.
// The Qt shell implements it; core tests implement it with a recording fake.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "modMIR.h"
#include "pictureformats.h"

// Message box styles and answers, as the handlers pass and test them.
inline constexpr int kStyleYesNoQuestion = 292;  // Yes/No, question icon, No default
inline constexpr int kStyleYesNoQuestionYesDefault = 36;  // Yes/No, question icon, Yes default
inline constexpr int kStyleOkWarning = 48;      // OK, warning icon
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// The menu items that carry a check mark.
enum class MenuItem { mnuEDITERS, mnuLINEa, mnuLINEb, mnuLINEC, mnuLINEd };

// The addresses handed to the shell; the shell knows where they lead.
enum class Link { Manual, HomePage, Mail };

struct OpenFileRequest {
  std::vector<FileFilter> filters;
  int filterIndex = 0;     // 1-based; 0 also means the first
  std::string initialDir;  // a folder, or the path of a file in it
};

// The save dialog is asked the same; its answer also names the row that was chosen.
using SaveFileRequest = OpenFileRequest;
struct SaveFileChoice {
  std::string path;
  int filterIndex = 1;  // 1-based
};

// A picture handed over by the clipboard or a drop: a file to open, or picture
// data decoded under the same checks as a file (nothing when it failed them).
struct SharedPicture {
  enum class Kind { Nothing, File, Data };
  Kind kind = Kind::Nothing;
  std::string file;
  std::optional<TiledImage> picture;
};

struct SizeF {
  float width = 0;
  float height = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The window.
  virtual void setCaption(const std::string& text) = 0;
  // The chase timer. While `ticking`, the platform calls frmMAIN::tmrCALL_Timer
  // on every boundary of a clock of intervalMs counted from start-up, the first
  // call (tickclock.h); otherwise it sleeps. Calls that change nothing keep the
  // schedule.
  virtual void setTicking(bool ticking, int intervalMs) = 0;
  virtual void setChecked(MenuItem item, bool checked) = 0;
  virtual void setFont(const std::string& family, int points) = 0;
  virtual void setBusy(bool busy) = 0;             // the hourglass pointer
  virtual void setInputEnabled(bool enabled) = 0;  // the window takes input or not
  virtual SizeF windowSize() = 0;                  // outer size, pixels
  virtual SizeF screenSize() = 0;                  // whole screen, pixels
  virtual void moveWindow(float left, float top) = 0;
  virtual std::string appPath() = 0;  // the program's own folder
  // The user's pictures folder when there is one, else the home folder.
  virtual std::string picturesPath() = 0;
  // Whether a file in the folder matches one of the patterns ("*.BMP;*.GIF").
  virtual bool holdsFiles(const std::string& folder, const std::string& patterns) = 0;
  // Whether pictures in this format ("webp", "tiff") can be read.
  virtual bool canRead(const std::string& format) = 0;
  // Asks the window to close; the close goes through Form_QueryUnload.
  virtual void unload() = 0;

  // Dialogs and the shell. Each returns only when its dialog has closed.
  virtual int MsgBox(const std::string& prompt, int style, const std::string& title) = 0;
  // The chosen file's full path, or nothing on Cancel.
  virtual std::optional<std::string> GetOpenFileName(const OpenFileRequest& request) = 0;
  // The decoded picture in tiles, drawn over the back colour, or nothing when
  // the file cannot be read as one.
  virtual std::optional<TiledImage> LoadPicture(const std::string& path) = 0;
  // The chosen path as typed, and the filter row, or nothing on Cancel.
  virtual std::optional<SaveFileChoice> GetSaveFileName(const SaveFileRequest& request) = 0;
  // Writes the picture, its tiles never written in the back colour (0xFFRRGGBB),
  // whole or not at all: an existing file is replaced only by a complete new
  // one. False when anything failed.
  virtual bool SavePicture(const std::string& path, PictureFormat format, const TiledImage& picture,
                           std::uint32_t back) = 0;
  // The clipboard: the picture put there, of which it keeps a share of the tiles
  // (copy-on-write, so the canvas drawn on later copies only what it changes),
  // and what it offers as one.
  virtual void setClipboardPicture(const TiledImage& picture, std::uint32_t back) = 0;
  virtual SharedPicture clipboardPicture() = 0;
  // Shows the colour dialog with cc.rgbResult selected and the custom colours in
  // place; OK stores the chosen colour in cc.rgbResult, Cancel leaves it alone.
  virtual void ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) = 0;
  virtual void showAbout() = 0;
  // Hands an address to the user's default program without waiting for it.
  virtual void openLink(Link link) = 0;
};
