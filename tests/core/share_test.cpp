// Keeping and sharing drawings through the drawing window's handlers: the Open
// dialog's rows and first folder, Save As, copy, paste and drop.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "frmMAIN.h"

namespace {

// One colour over w*h pixels. The size is multiplied in std::size_t.
Bitmap filled(int w, int h, std::uint32_t rgb) {
  return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgb)};
}

// Pixel values in 0xAARRGGBB, as the canvas holds them, not dialog colours.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

// A white 400 x 400 window. Files ending in .bad fail to load; every other file reads as 30 x 20
// green.
struct Share : testing::Test {
  FakePlatform platform;
  frmMAIN form{platform, filled(400, 400, 0xFFFFFFFF)};

  void SetUp() override {
    form.Form_Load();
    form.Form_Resize(400, 400);
    platform.loader = [](const std::string& path) -> std::optional<Bitmap> {
      if (path.ends_with(".bad")) return std::nullopt;
      return filled(30, 20, kGreen);
    };
  }
  // The window's shared drawing state: flags, the last file and the undo selection.
  const modMIR& m() const { return form.state(); }
  std::vector<std::uint32_t> pixels() const { return form.canvas().Image().pixels; }
  // One short pen stroke from (50, 50) to (90, 70), finished by ten ticks, so the canvas differs
  // from before.
  void stroke() {
    form.Form_MouseDown(kLeftButton, 0, 50, 50);
    form.Form_MouseMove(kLeftButton, 0, 90, 70);
    for (int i = 0; i < 10; ++i) form.tmrCALL_Timer();
    form.Form_MouseUp(kLeftButton, 0, 90, 70);
  }
  // True when the close question was shown: Form_QueryUnload added a message, answered Yes from
  // the queue.
  bool asksOnClose() {
    const auto asked = platform.messages.size();
    platform.answers = {kAnswerYes};
    int cancel = 0;
    form.Form_QueryUnload(cancel);
    return platform.messages.size() > asked;
  }
  // Queues one Save As choice and runs the command. row picks a dialog row counted from 1; row 1
  // is PNG, as the dialog's filters show.
  void save(const std::string& path, int row = 1) {
    platform.saveChoices = {SaveFileChoice{path, row}};
    form.mnuFILESAVE_Click();
  }
  // Everything a failed command must leave alone.
  struct State {
    // The canvas pixels and both undo buffers, with the selected buffer, the modified flag and the
    // last file.
    std::vector<std::uint32_t> canvas, slot0, slot1;
    bool bufsel, modified;
    std::string lastFile;
    // The defaulted comparison covers every field, so EXPECT_EQ(state(), before) catches any
    // change at all.
    bool operator==(const State&) const = default;
  };
  State state() const {
    return {pixels(), form.picIMGBUF(0).pixels, form.picIMGBUF(1).pixels, m().blnBUFSEL, m().blnMODIFIED,
            m().strLASTFILE};
  }
};

// Only the rows' labels, so that whole filter lists compare as text.
std::vector<std::string> descriptions(const std::vector<FileFilter>& filters) {
  std::vector<std::string> out;
  for (const FileFilter& f : filters) out.push_back(f.description);
  return out;
}

// Readable extras add WebP and TIFF rows after PNG and before the recording row. The first folder
// is the program's folder only when it holds pictures; otherwise it is /home/u/Pictures.
TEST_F(Share, OpenRowsAndFirstFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> readable;
    bool appHoldsPictures;
    std::vector<std::string> rows;
    const char* folder;
  } cases[] = {
      {"plain Qt, installed",
       {},
       false,
       {"Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "GIF(*.gif)", "JPEG(*.jpg)", "PNG(*.png)", "Mirvaneの記録(*.mirvane)",
        "すべてのﾌｧｲﾙ(*.*)"},
       "/home/u/Pictures"},
      {"with the extra formats, beside pictures",
       {"webp", "tiff"},
       true,
       {"Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "GIF(*.gif)", "JPEG(*.jpg)", "PNG(*.png)", "WebP(*.webp)", "TIFF(*.tif)",
        "Mirvaneの記録(*.mirvane)", "すべてのﾌｧｲﾙ(*.*)"},
       "/opt/mirvane"},
      {"TIFF only", {"tiff"}, false,
       {"Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "GIF(*.gif)", "JPEG(*.jpg)", "PNG(*.png)", "TIFF(*.tif)",
        "Mirvaneの記録(*.mirvane)", "すべてのﾌｧｲﾙ(*.*)"},
       "/home/u/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.readableFormats = c.readable;
    platform.foldersWithPictures = c.appHoldsPictures ? std::vector<std::string>{"/opt/mirvane"} : std::vector<std::string>{};
    form.mnuFILEOPEN_Click();  // cancelled
    const OpenFileRequest& request = platform.openRequests.back();
    EXPECT_EQ(descriptions(request.filters), c.rows);
    EXPECT_EQ(request.initialDir, c.folder);
    // No file has been opened yet, so the dialog's own first row is selected.
    EXPECT_EQ(request.filterIndex, 0);
  }
  // The program's folder is searched for every row's endings, not for every file.
  EXPECT_EQ(platform.foldersSearched.back(),
            std::make_pair(std::string("/opt/mirvane"),
                           std::string("*.BMP;*.DIB;*.GIF;*.JPG;*.JPEG;*.JPE;*.JFIF;*.PNG;*.TIF;*.TIFF;*.MIRVANE")));

  // Once a picture has opened, its path decides, as before.
  platform.chosenFiles = {"/data/a.JPEG"};
  // The first Open takes /data/a.JPEG. The second has no file queued, is cancelled, and leaves its
  // request to inspect.
  form.mnuFILEOPEN_Click();
  form.mnuFILEOPEN_Click();
  EXPECT_EQ(platform.openRequests.back().initialDir, "/data/a.JPEG");
  EXPECT_EQ(platform.openRequests.back().filterIndex, 3);  // the JPEG row, which names "jpeg" too
}

// A known typed ending decides the format and is kept as typed. With no ending, the row decides
// and adds .png, .bmp or .jpg. The dot in "/p.d/a" belongs to the folder, so that case gets .png.
// A .gif, unknown, empty or trailing ending is refused with no file written.
TEST_F(Share, SaveFormatFollowsTheTypedEndingElseTheRow) {
  struct Case {
    const char* typed;
    int row;
    const char* written;  // nullptr: refused
    PictureFormat format;
  } cases[] = {
      {"/p/a.png", 1, "/p/a.png", PictureFormat::Png},     {"/p/a.PNG", 3, "/p/a.PNG", PictureFormat::Png},
      {"/p/a.bmp", 1, "/p/a.bmp", PictureFormat::Bmp},     {"/p/a.Jpg", 2, "/p/a.Jpg", PictureFormat::Jpeg},
      {"/p/a.jpeg", 1, "/p/a.jpeg", PictureFormat::Jpeg},  {"/p/a", 1, "/p/a.png", PictureFormat::Png},
      {"/p/a", 2, "/p/a.bmp", PictureFormat::Bmp},         {"/p/a", 3, "/p/a.jpg", PictureFormat::Jpeg},
      {"/p.d/a", 1, "/p.d/a.png", PictureFormat::Png},     {"/p/a.gif", 1, nullptr, {}},
      {"/p/a.xyz", 2, nullptr, {}},                        {"/p/a.", 1, nullptr, {}},
      {"/p/a.png.txt", 1, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh stroke per case, so that each successful save has a change to clear the modified
    // flag of.
    stroke();
    const State before = state();
    platform.saves.clear();
    platform.messages.clear();
    save(c.typed, c.row);
    if (c.written) {
      ASSERT_EQ(platform.saves.size(), 1u);
      EXPECT_EQ(platform.saves[0].path, c.written);
      EXPECT_EQ(platform.saves[0].format, c.format);
      EXPECT_EQ(platform.saves[0].pixels, pixels());
      EXPECT_TRUE(platform.messages.empty());
      EXPECT_FALSE(m().blnMODIFIED);
    } else {
      EXPECT_TRUE(platform.saves.empty());
      EXPECT_EQ(platform.messages, std::vector<std::string>{"ファイルを保存できません|48|Mirvane"});
      EXPECT_EQ(state(), before);
    }
  }
  // The dialog offers the three writable formats, PNG first, and selects PNG.
  const SaveFileRequest& request = platform.saveRequests.back();
  EXPECT_EQ(descriptions(request.filters),
            (std::vector<std::string>{"PNG(*.png)", "Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "JPEG(*.jpg)"}));
  EXPECT_EQ(request.filterIndex, 1);
}

TEST_F(Share, FailedOrCancelledSaveChangesNothing) {
  stroke();
  const State before = state();
  // Nothing is queued, so the dialog returns Cancel.
  form.mnuFILESAVE_Click();  // Cancel
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(platform.messages.empty());

  platform.saveSucceeds = false;
  save("/p/full-disk.png");
  EXPECT_EQ(platform.messages, std::vector<std::string>{"ファイルを保存できません|48|Mirvane"});
  EXPECT_EQ(state(), before);
  form.mnuFILESAVE_Click();  // the failed name is not where the next save starts
  EXPECT_EQ(platform.saveRequests.back().initialDir, "/home/u/Pictures");
  // The busy cursor was turned off as often as on.
  EXPECT_EQ(platform.busyOn, platform.busyOff);
}

// The save dialog starts where the last picture was opened or saved, whichever
// came last; the Open dialog still follows only the pictures opened.
TEST_F(Share, SaveStartsWhereTheLastPictureWasOpenedOrSaved) {
  // Opens and cancels Save As, returning the folder the dialog started in.
  auto saveStart = [&] {
    form.mnuFILESAVE_Click();  // Cancel
    return platform.saveRequests.back().initialDir;
  };
  EXPECT_EQ(saveStart(), "/home/u/Pictures");
  save("/kept/one");
  // "/kept/one" was written as one.png, so that is where the next save starts.
  EXPECT_EQ(saveStart(), "/kept/one.png");
  platform.chosenFiles = {"/photos/cat.gif"};
  form.mnuFILEOPEN_Click();
  EXPECT_EQ(saveStart(), "/photos/cat.gif");
  save("/kept/two.jpg");
  EXPECT_EQ(saveStart(), "/kept/two.jpg");
  form.mnuFILEOPEN_Click();  // Cancel
  EXPECT_EQ(platform.openRequests.back().initialDir, "/photos/cat.gif");
  // Row 2 is GIF, following cat.gif. The save of two.jpg did not move the Open dialog.
  EXPECT_EQ(platform.openRequests.back().filterIndex, 2);
}

TEST_F(Share, CloseAsksOnlyAfterAChangeSinceTheLastSave) {
  stroke();
  save("/p/a.png");
  EXPECT_FALSE(asksOnClose());
  stroke();
  EXPECT_TRUE(asksOnClose());
  save("/p/a.png");
  EXPECT_FALSE(asksOnClose());
  form.mnuEDITUNDO_Click();  // an undo is a change too
  EXPECT_TRUE(asksOnClose());
}

// Everything the canvas holds goes, also what lies outside the window.
TEST_F(Share, CopyTakesTheWholeCanvasAndChangesNothing) {
  // A 500 x 450 picture. After the window shrinks to 200 x 150, the canvas stays 500 x 450.
  platform.loader = [](const std::string&) { return std::optional<Bitmap>(filled(500, 450, kRed)); };
  platform.chosenFiles = {"/p/big.bmp"};
  form.mnuFILEOPEN_Click();
  form.Form_Resize(200, 150);
  stroke();
  const State before = state();
  form.mnuEDITCOPY_Click();
  ASSERT_TRUE(platform.clipboard.has_value());
  EXPECT_EQ(platform.clipboard->width(), 500);
  EXPECT_EQ(platform.clipboard->height(), 450);
  EXPECT_EQ(platform.clipboard->toBitmap(0xFFFFFFFF).pixels, pixels());
  EXPECT_EQ(state(), before);
}

// The clipboard shares the canvas's tiles rather than copying them; drawing
// afterwards copies the tiles it changes, and the clipboard keeps the picture
// as it was copied.
TEST_F(Share, CopySharesTheTilesAndKeepsThePictureAsCopied) {
  stroke();
  form.mnuEDITCOPY_Click();
  ASSERT_TRUE(platform.clipboard.has_value());
  const TiledImage& tiles = form.canvas().tiles();
  // Tile pointers must be equal: shared tiles, not equal copies.
  for (int row = 0; row < tiles.rows(); ++row)
    for (int column = 0; column < tiles.columns(); ++column)
      ASSERT_EQ(platform.clipboard->tile(column, row), tiles.tile(column, row)) << column << ", " << row;
  const std::vector<std::uint32_t> copied = pixels();
  // A speed key, then a long stroke across the canvas that must change the pixels.
  form.Form_KeyPress('9');
  form.Form_MouseDown(kLeftButton, 0, 10, 300);
  form.Form_MouseMove(kLeftButton, 0, 390, 20);
  for (int i = 0; i < 20; ++i) form.tmrCALL_Timer();
  form.Form_MouseUp(kLeftButton, 0, 390, 20);
  ASSERT_NE(pixels(), copied);
  EXPECT_EQ(platform.clipboard->toBitmap(0xFFFFFFFF).pixels, copied);
}

// Paste and drop open what they carry exactly as File > Open opens a file.
TEST_F(Share, PasteAndDropOpenAsFileOpenDoes) {
  using Kind = SharedPicture::Kind;
  // A one-pixel-wide picture this tall fits the loader. On a 400-wide canvas it would need 400 *
  // tooTall pixels, past kMaxPixels.
  const std::int64_t tooTall = Canvas::kMaxPixels / 400 + 1;  // fits the loader, not beside a 400-wide canvas
  struct Case {
    const char* name;
    SharedPicture shared;
    bool opens;
  } cases[] = {
      {"nothing usable", {}, false},
      {"a file", {Kind::File, "/p/green.png", {}}, true},
      {"a file that cannot be read", {Kind::File, "/p/broken.bad", {}}, false},
      {"picture data", {Kind::Data, {}, toTiles(filled(40, 30, kRed), 0xFFFFFFFF)}, true},
      {"data that failed the loader's checks", {Kind::Data, {}, std::nullopt}, false},
      {"data past the canvas budget", {Kind::Data, {}, toTiles(filled(1, static_cast<int>(tooTall), kRed), 0xFFFFFFFF)}, false},
  };
  // Each case is run twice, first pasted and then dropped.
  for (bool drop : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (drop ? ", dropped" : ", pasted"));
      stroke();
      const State before = state();
      platform.messages.clear();
      if (drop) {
        form.Form_Drop(c.shared);
      } else {
        platform.onClipboard = c.shared;
        form.mnuEDITPASTE_Click();
      }
      if (c.opens) {
        // The expected picture: the loader's result for a file, or the data's tiles flattened on
        // white.
        const Bitmap p = c.shared.kind == Kind::File ? *platform.loader(c.shared.file) : c.shared.picture->toBitmap(0xFFFFFFFF);
        EXPECT_EQ(form.canvas().pixel(0, 0), p.pixels[0]);
        // Column p.width, the first one past the picture, is back colour; the picture is not
        // stretched.
        EXPECT_EQ(form.canvas().pixel(p.width, 0), 0xFFFFFFFF);  // the back colour beside it
        EXPECT_EQ(form.canvas().Image().width, 400);
        EXPECT_TRUE(platform.messages.empty());
        EXPECT_FALSE(m().blnMODIFIED);
        // Only a file is remembered as the last one opened.
        EXPECT_EQ(m().strLASTFILE, c.shared.kind == Kind::File ? c.shared.file : before.lastFile);
        form.mnuEDITUNDO_Click();  // brings back the canvas from before
        EXPECT_EQ(pixels(), before.canvas);
        EXPECT_TRUE(m().blnMODIFIED);
      } else {
        // Shared content of kind Nothing is ignored silently; any other failure shows one
        // cannot-open message.
        EXPECT_EQ(platform.messages.size(), c.shared.kind == Kind::Nothing ? 0u : 1u);
        if (!platform.messages.empty()) {
          EXPECT_EQ(platform.messages[0], "ファイルが開けません|48|Mirvane");
        }
        EXPECT_EQ(state(), before);
      }
      EXPECT_EQ(platform.busyOn, platform.busyOff);
    }
  }
}

}  // namespace
