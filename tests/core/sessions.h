// Sessions at the drawing window, each a run of calls a person could make, and
// the window with a journal kept in memory to run them in.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "journalformat.h"
#include "memory_sink.h"
#include "replay.h"

// Colour-dialog values, given to chooseColour as dialog results; startPicture turns kRed into a
// pixel with toRGB32.
inline constexpr std::int32_t kRed = 0x0000FF, kGreen = 0x00FF00;  // 0x00BBGGRR


// A 400 x 400 white picture with a red diagonal from (0, 0) to (399, 399). Pixel i*400 + i is
// column i of row i. Every session's journal starts from this picture, so a replay must bring it
// back as well.
inline Bitmap startPicture() {
  Bitmap p{400, 400, std::vector<std::uint32_t>(400 * 400, toRGB32(Canvas::kWhite))};
  for (int i = 0; i < 400; ++i) p.pixels[static_cast<std::size_t>(i) * 400 + i] = toRGB32(kRed);
  return p;
}

// Shared picture data reaches Form_Drop, openPictureData and the clipboard as tiles, with white as
// the back colour.
inline TiledImage tiled(const Bitmap& b) { return toTiles(b, toRGB32(Canvas::kWhite)); }

// Opaque black, with every third pixel of the flat row-major array set to colour. At width 120, a
// multiple of three, this gives the columns 0, 3, 6 and so on in every row. At width 700 (700 % 3
// == 1) the stripes shift by one column from each row to the next.
inline Bitmap stripes(int w, int h, std::uint32_t colour) {
  Bitmap b{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, 0xFF000000u)};
  for (std::size_t i = 0; i < b.pixels.size(); i += 3) b.pixels[i] = colour;
  return b;
}

// A photograph's detail: no two neighbouring pixels alike, so nothing runs.
inline Bitmap noise(int w, int h) {
  // A 32-bit linear congruential generator seeded with 1, wrapping modulo 2^32. Each pixel keeps
  // the state's top 24 bits under an opaque alpha, so every call gives the same picture.
  Bitmap b{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  std::uint32_t seed = 1;
  for (std::uint32_t& p : b.pixels) p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  return b;
}

// The state as one journal checkpoint in bytes. Comparing two of these compares everything a
// checkpoint records.
inline std::vector<std::uint8_t> encoded(const DrawingState& s) {
  std::vector<std::uint8_t> out;
  journal::Writer w(out);
  journal::writeCheckpoint(w, s);
  return out;
}

// A window on startPicture, loaded and sized to 400 x 400 before keepJournal. The journal
// therefore begins from the window as set up, not from its construction.
struct Journaled : testing::Test {
  FakePlatform platform;
  frmMAIN form{platform, startPicture()};
  MemorySink sink;

  void SetUp() override {
    form.Form_Load();
    form.Form_Resize(400, 400);
    form.keepJournal(sink);
  }

  // Press at the start, move to the midpoint, and tick. Halfway through the ticks, move to the
  // end, then release there. With the default 12 ticks, the pen heads for the midpoint for ticks
  // 0–5 and for the end from tick 6.
  void stroke(float x0, float y0, float x1, float y1, int ticks = 12) {
    form.Form_MouseDown(kLeftButton, 0, x0, y0);
    form.Form_MouseMove(kLeftButton, 0, (x0 + x1) / 2, (y0 + y1) / 2);
    for (int i = 0; i < ticks; ++i) {
      if (i == ticks / 2) form.Form_MouseMove(kLeftButton, 0, x1, y1);
      form.tmrCALL_Timer();
    }
    form.Form_MouseUp(kLeftButton, 0, x1, y1);
  }
  // Queues one answer for the next colour dialog, then opens it. The answer sets the result and
  // also writes custom colour slot 3.
  void chooseColour(std::int32_t colour) {
    platform.colourDialogs.push_back([colour](CHOOSECOLOR& cc, std::array<std::int32_t, 16>& custom) {
      cc.rgbResult = colour;
      custom[3] = colour;
    });
    form.mnuLINECOL_Click();
  }
  // Replays everything the sink holds and requires a whole journal that is not torn. It then
  // compares the replayed state with the live checkpoint.
  void expectReplayGivesTheLiveDrawing() {
    const auto replayed = replayJournal(sink.bytes());
    ASSERT_TRUE(replayed);
    EXPECT_FALSE(replayed->torn);
    EXPECT_EQ(encoded(replayed->state), encoded(form.checkpoint()));
    // The pixels by themselves, not only as the checkpoint writes them.
    EXPECT_EQ(replayed->state.canvas.toBitmap(toRGB32(Canvas::kWhite)).pixels, form.canvas().Image().pixels);
  }
};

// ---- Replay -----------------------------------------------------------------------

struct Session {
  // The session's description; sessionName turns it into the test's name.
  const char* name;
  std::function<void(Journaled&)> run;
};

// Each entry is one parameter of a value-parameterised test; sessionName's TestParamInfo<Session>
// argument shows this.
inline const Session kSessions[] = {
    {"strokes with each brush and colour",
     [](Journaled& t) {
       // Pointers to the four brush handlers. Pass i picks brush i and colour i, and strokes from
       // x = 50 + 60i to 90.5 + 60i: 50 to 90.5 for i = 0, and 230 to 270.5 for i = 3. The
       // fractions exercise non-integer coordinates.
       void (frmMAIN::*brushes[])() = {&frmMAIN::mnuLINEa_Click, &frmMAIN::mnuLINEb_Click, &frmMAIN::mnuLINEc_Click,
                                       &frmMAIN::mnuLINEd_Click};
       const std::int32_t colours[] = {kRed, kGreen, 0xFF0000, 0x123456};
       for (int i = 0; i < 4; ++i) {
         (t.form.*brushes[i])();
         t.chooseColour(colours[i]);
         t.stroke(50.0f + 60 * i, 80, 90.5f + 60 * i, 300.25f);
       }
       t.form.mnuLINECOL_Click();  // cancelled: the colour stays
       t.stroke(20, 20, 380, 30);
     }},
    {"eraser strokes",
     [](Journaled& t) {
       t.stroke(100, 100, 300, 300);
       // Eraser on. The 40 moves go from (150, 150.5) to (267, 189.5) with no tick between them.
       // The second click turns the eraser off again.
       t.form.mnuEDITERS_Click();
       t.form.Form_MouseDown(kLeftButton, 0, 150, 150);
       for (int i = 0; i < 40; ++i) t.form.Form_MouseMove(kLeftButton, 0, 150.0f + i * 3, 150.5f + i);
       t.form.Form_MouseUp(kLeftButton, 0, 270, 190);
       t.form.mnuEDITERS_Click();
       t.stroke(300, 50, 60, 350);
     }},
    {"undo and redo",
     [](Journaled& t) {
       t.stroke(50, 50, 200, 100);
       t.stroke(300, 300, 100, 250);
       t.form.mnuEDITUNDO_Click();
       t.form.Form_KeyPress(kKeyCtrlZ);  // redo
       t.form.mnuEDITUNDO_Click();
       t.stroke(10, 390, 390, 10);
     }},
    {"clear all, answered no and yes",
     [](Journaled& t) {
       t.stroke(50, 50, 200, 100);
       // One No answer: the clear is refused and the first stroke stays.
       t.platform.answers = {kAnswerNo};
       t.form.mnuEDITCLR_Click();
       t.stroke(300, 300, 100, 250);
       t.platform.answers = {kAnswerYes};
       t.form.mnuEDITCLR_Click();
       t.stroke(200, 200, 220, 10);
     }},
    {"open a picture, one that cannot be read, and one handed over",
     [](Journaled& t) {
       // A path ending in bad.gif cannot be read. big.bmp is 700 x 90, wider than the 400-wide
       // window; anything else is 120 x 90.
       t.platform.loader = [](const std::string& path) -> std::optional<Bitmap> {
         if (path.ends_with("bad.gif")) return std::nullopt;
         return stripes(path.ends_with("big.bmp") ? 700 : 120, 90, 0xFF00FF00u);
       };
       t.stroke(50, 50, 200, 100);
       t.platform.chosenFiles = {std::string("/pictures/a.gif")};
       t.form.mnuFILEOPEN_Click();
       t.stroke(300, 300, 100, 250);
       t.platform.chosenFiles = {std::string("/pictures/bad.gif")};
       t.form.mnuFILEOPEN_Click();
       // No file chosen: the Open dialog is cancelled.
       t.platform.chosenFiles = {std::nullopt};
       t.form.mnuFILEOPEN_Click();
       // A path handed over directly, not through the dialog. The next stroke at x 600–650 lies
       // inside the 700-wide picture but outside the window.
       t.form.openPicture("/elsewhere/big.bmp");
       t.stroke(600, 50, 650, 80);
       t.form.mnuEDITUNDO_Click();
     }},
    {"paste a file and picture data, and drops",
     [](Journaled& t) {
       // Every file that is pasted or dropped reads as 64 x 64 stripes.
       t.platform.loader = [](const std::string&) { return std::optional<Bitmap>(stripes(64, 64, 0xFF0000FFu)); };
       t.stroke(50, 50, 200, 100);
       // Picture data on the clipboard, 250 high: taller than the 400 x 400 window is not, but
       // narrow.
       t.platform.onClipboard = {SharedPicture::Kind::Data, "", tiled(stripes(33, 250, 0xFFFF0000u))};
       t.form.mnuEDITPASTE_Click();
       t.stroke(20, 300, 380, 310);
       t.platform.onClipboard = {SharedPicture::Kind::File, "/clip/b.png", std::nullopt};
       t.form.mnuEDITPASTE_Click();
       // Three drops: data wider than the window, data with no picture, and a file.
       t.form.Form_Drop({SharedPicture::Kind::Data, "", tiled(stripes(500, 20, 0xFF123456u))});
       t.form.Form_Drop({SharedPicture::Kind::Data, "", std::nullopt});
       t.form.Form_Drop({SharedPicture::Kind::File, "/drop/c.bmp", std::nullopt});
       t.form.openPictureData(tiled(stripes(10, 10, 0xFF00FFFFu)));
       t.stroke(5, 5, 60, 60);
     }},
    {"resizes that grow the canvas, and shrink the window",
     [](Journaled& t) {
       // The window grows past the canvas, then shrinks below it, then grows again. Each time a
       // stroke reaches into the new corner.
       t.form.Form_Resize(900, 500);
       t.stroke(850, 450, 700, 100);
       t.form.Form_Resize(200, 150);
       t.stroke(10, 10, 190, 140);
       t.form.Form_Resize(1000, 1200);
       t.stroke(100, 1100, 990, 1190);
       t.form.mnuEDITUNDO_Click();
     }},
    {"pause and speed keys",
     [](Journaled& t) {
       t.form.Form_MouseDown(kLeftButton, 0, 200, 200);
       t.form.Form_MouseMove(kLeftButton, 0, 300, 120);
       for (int key : {kKeyUp, kKeyUp, kKeyLeft, kKeyDown, kKeyRight, kKeyRight, kKeyRight}) {
         t.form.Form_KeyDown(key, 0);
         t.form.tmrCALL_Timer();
       }
       t.form.Form_KeyPress('7');
       t.form.tmrCALL_Timer();
       t.form.Form_KeyPress(kKeyEscape);  // pause
       t.form.tmrCALL_Timer();
       t.form.Form_MouseMove(kLeftButton, 0, 100, 350);
       t.form.Form_KeyPress(kKeyEscape);  // resume
       t.form.tmrCALL_Timer();
       t.form.Form_MouseDown(kRightButton, 0, 100, 350);  // pause by the right button
       t.form.tmrCALL_Timer();
       t.form.Form_MouseUp(kRightButton, 0, 100, 350);
       for (int i = 0; i < 5; ++i) t.form.tmrCALL_Timer();
       t.form.Form_MouseUp(kLeftButton, 0, 100, 350);
       t.form.Form_KeyPress('0');
       t.stroke(30, 30, 370, 370);
     }},
    {"saves, one of them failing, and the quit question",
     [](Journaled& t) {
       t.stroke(50, 50, 200, 100);
       // No ending was typed and row 2 is chosen. By the save dialog's rows (PNG, bitmap, JPEG),
       // this writes /out/a.bmp.
       t.platform.saveChoices = {SaveFileChoice{"/out/a", 2}};
       t.form.mnuFILESAVE_Click();
       t.stroke(300, 300, 100, 250);
       // The next save is chosen but fails on writing.
       t.platform.saveSucceeds = false;
       t.platform.saveChoices = {SaveFileChoice{"/out/b.png", 1}};
       t.form.mnuFILESAVE_Click();
       // No to the quit question. cancel is passed by reference for the handler to set.
       t.platform.answers = {kAnswerNo};
       int cancel = 0;
       t.form.Form_QueryUnload(cancel);
       t.form.mnuEDITCOPY_Click();
       t.form.mnuHELPVER_Click();
     }},
    {"moves waiting for a tick, ended by other calls",
     [](Journaled& t) {
       // A second press with the eraser on while the pen draws: every move erases.
       t.stroke(60, 60, 340, 340);
       // The pen is pressed, then the eraser is turned on and a second press comes while the first
       // is still held.
       t.form.Form_MouseDown(kLeftButton, 0, 100, 300);
       t.form.mnuEDITERS_Click();
       t.form.Form_MouseDown(kLeftButton, 0, 120, 120);
       for (int i = 0; i < 20; ++i) t.form.Form_MouseMove(kLeftButton, 0, 120.0f + 8 * i, 120.0f + 8 * i);
       t.form.tmrCALL_Timer();
       t.form.Form_MouseUp(kLeftButton, 0, 280, 280);
       t.form.mnuEDITERS_Click();
       t.form.Form_MouseDown(kLeftButton, 0, 100, 100);
       t.form.Form_MouseMove(kLeftButton, 0, 140, 120);
       t.form.Form_MouseMove(kLeftButton, 0, 180, 160);
       t.form.Form_KeyDown(kKeyUp, 0);
       t.form.tmrCALL_Timer();
       t.form.Form_MouseMove(kLeftButton, 0, 300, 200);
       t.form.Form_MouseDown(kRightButton, 0, 310, 210);  // a pause
       t.form.Form_MouseUp(kRightButton, 0, 310, 210);
       t.form.tmrCALL_Timer();
       t.form.Form_MouseMove(kLeftButton, 0, 60, 90);
       // The brush changes while the pen is down and a move waits for its tick.
       t.form.mnuLINEc_Click();
       t.form.tmrCALL_Timer();
       t.form.Form_MouseMove(kLeftButton, 0, 320, 260);
       t.form.Form_MouseUp(kLeftButton, 0, 330, 270);  // let go elsewhere, before any tick: where the pen headed stays
     }},
    {"a stroke still held, moves off the canvas and odd coordinates",
     [](Journaled& t) {
       t.stroke(50, 50, 200, 100);
       // Shift value 3 and a negative zero y.
       t.form.Form_MouseDown(kLeftButton, 3, 10.5f, -0.0f);
       // Off the left edge, huge, fractional, NaN and the last column, each with both buttons held
       // and a tick after each.
       for (float x : {-50.0f, 1e9f, 100.25f, std::numeric_limits<float>::quiet_NaN(), 399.0f}) {
         t.form.Form_MouseMove(kLeftButton | kRightButton, 3, x, 77);
         t.form.tmrCALL_Timer();
       }
       // Whole steps to a negative zero: written in full, not as steps, which would give +0.
       t.form.Form_MouseMove(kLeftButton | kRightButton, 3, 5, 5);
       t.form.Form_MouseMove(kLeftButton | kRightButton, 3, 0, -0.0f);
       t.form.tmrCALL_Timer();
     }},
};

// Lets Google Test print a failing parameter as its name rather than as raw bytes.
inline void PrintTo(const Session& s, std::ostream* out) { *out << s.name; }
inline std::string sessionName(const testing::TestParamInfo<Session>& info) {
  std::string name;
  // Every character that is not a letter or digit becomes '_', because test names allow no other
  // characters. For example, "clear all, answered no and yes" becomes
  // clear_all__answered_no_and_yes.
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}
