// The drawing window's behaviour, driven through its handlers with a fake platform.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "picture.h"

namespace {

constexpr std::int32_t kBlue = 0xFF0000;  // 0x00BBGGRR

Bitmap startPicture() {
  Bitmap p{400, 400, std::vector<std::uint32_t>(400 * 400, toRGB32(Canvas::kWhite))};
  p.pixels[10 * 400 + 10] = toRGB32(kBlue);  // something to recognise it by
  return p;
}

struct Window : testing::Test {
  FakePlatform platform;
  frmMAIN form{platform, startPicture()};

  void SetUp() override {
    form.Form_Load();
    form.Form_Resize(400, 400);
  }
  const modMIR& m() const { return form.state(); }
  Bitmap canvas() const { return form.canvas().Image(); }

  // A draw stroke: press, move the target, let the pen chase it, release.
  void stroke(float x0, float y0, float x1, float y1, int ticks = 20) {
    form.Form_MouseDown(kLeftButton, 0, x0, y0);
    form.Form_MouseMove(kLeftButton, 0, x1, y1);
    for (int i = 0; i < ticks; ++i) form.tmrCALL_Timer();
    form.Form_MouseUp(kLeftButton, 0, x1, y1);
  }
  int checkedCount() const {
    int n = 0;
    for (auto item : {MenuItem::mnuEDITERS, MenuItem::mnuLINEa, MenuItem::mnuLINEb, MenuItem::mnuLINEC,
                      MenuItem::mnuLINEd})
      n += form.Checked(item);
    return n;
  }
};

TEST_F(Window, StartsWithItsDefaults) {
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5");
  EXPECT_EQ(platform.caption, "Mirvane - 5 : 5");
  // The timer runs from start-up, on a clock of 50 ms; with nothing drawn no tick
  // is asked for yet.
  EXPECT_TRUE(form.tmrCALL().Enabled);
  EXPECT_EQ(platform.tickingCalls, 1);
  EXPECT_EQ(platform.timerInterval, 50);
  EXPECT_FALSE(platform.ticking);
  EXPECT_EQ(m().lngSTEPS, 5);
  EXPECT_EQ(m().sngDRAG, 6.0f);
  EXPECT_EQ(m().lngPRESET, (std::array<std::int32_t, 10>{5, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  EXPECT_EQ(m().lngBRUSH, 0);
  EXPECT_EQ(m().lngCOLOR, 0);
  for (std::int32_t c : m().lngCUSTCOL) EXPECT_EQ(c, 0xFFFFFF);
  EXPECT_FALSE(m().blnDRAW || m().blnERASE || m().blnBUFSEL || m().blnMODIFIED);
  EXPECT_TRUE(form.Checked(MenuItem::mnuLINEa));
  EXPECT_EQ(checkedCount(), 1);
  EXPECT_FALSE(platform.checks[MenuItem::mnuEDITERS]);
  EXPECT_TRUE(platform.checks[MenuItem::mnuLINEa]);
  EXPECT_EQ(platform.font, "ＭＳ Ｐゴシック 9");
  // Centred on the whole screen, in single precision, unrounded.
  EXPECT_EQ(platform.left, 752.0f);
  EXPECT_EQ(platform.top, 310.5f);
  // The start canvas is in slot 0; slot 1 has never been written.
  EXPECT_EQ(form.picIMGBUF(0).pixels, canvas().pixels);
  EXPECT_EQ(canvas().pixels[10 * 400 + 10], toRGB32(kBlue));
  EXPECT_TRUE(form.picIMGBUF(1).empty());
}

TEST_F(Window, BrushCommandsCheckExactlyTheirOwnItem) {
  struct Case {
    void (frmMAIN::*command)();
    std::int32_t brush;
    MenuItem item;
  } cases[] = {{&frmMAIN::mnuLINEb_Click, 1, MenuItem::mnuLINEb}, {&frmMAIN::mnuLINEc_Click, 2, MenuItem::mnuLINEC},
               {&frmMAIN::mnuLINEd_Click, 3, MenuItem::mnuLINEd}, {&frmMAIN::mnuLINEd_Click, 3, MenuItem::mnuLINEd},
               {&frmMAIN::mnuLINEa_Click, 0, MenuItem::mnuLINEa}};
  const int captionWrites = platform.captionWrites;
  for (const Case& c : cases) {
    (form.*c.command)();
    EXPECT_EQ(m().lngBRUSH, c.brush);
    EXPECT_TRUE(form.Checked(c.item));
    EXPECT_TRUE(platform.checks[c.item]);
    EXPECT_EQ(checkedCount(), 1);
  }
  EXPECT_EQ(platform.captionWrites, captionWrites);
}

// The one-level undo, step by step: P is the start picture, A, B and C strokes.
TEST_F(Window, UndoTogglesBetweenTheLastTwoCanvases) {
  const auto P = canvas().pixels;
  stroke(50, 50, 80, 60);
  const auto PA = canvas().pixels;
  ASSERT_NE(PA, P);

  struct Expect {
    const std::vector<std::uint32_t>* slot0;
    const std::vector<std::uint32_t>* slot1;
    const std::vector<std::uint32_t>* canvas;
    bool bufsel;
  };
  auto check = [&](const char* step, Expect e) {
    SCOPED_TRACE(step);
    EXPECT_EQ(form.picIMGBUF(0).pixels, *e.slot0);
    EXPECT_EQ(form.picIMGBUF(1).pixels, *e.slot1);
    EXPECT_EQ(canvas().pixels, *e.canvas);
    EXPECT_EQ(m().blnBUFSEL, e.bufsel);
  };
  check("1 stroke A", {&P, &PA, &PA, true});
  form.mnuEDITUNDO_Click();
  check("2 undo", {&P, &PA, &P, false});
  form.Form_KeyPress(kKeyCtrlZ);
  check("3 redo", {&P, &PA, &PA, true});
  stroke(200, 200, 230, 180);
  const auto PAB = canvas().pixels;
  check("4 stroke B", {&PAB, &PA, &PAB, false});
  form.mnuEDITUNDO_Click();
  check("5 undo", {&PAB, &PA, &PA, true});
  stroke(300, 100, 320, 140);
  const auto PAC = canvas().pixels;
  ASSERT_NE(PAC, PAB);
  check("6 stroke C", {&PAC, &PA, &PAC, false});
  form.mnuEDITUNDO_Click();
  check("7 undo", {&PAC, &PA, &PA, true});
  platform.answers = {kAnswerYes};
  form.mnuEDITCLR_Click();
  const std::vector<std::uint32_t> blank(PA.size(), toRGB32(Canvas::kWhite));
  check("8 clear all", {&blank, &PA, &blank, false});
  EXPECT_FALSE(m().blnMODIFIED);
  form.mnuEDITUNDO_Click();
  check("9 undo", {&blank, &PA, &PA, true});
  EXPECT_TRUE(m().blnMODIFIED);
  EXPECT_EQ(platform.busyOn, platform.busyOff);
}

TEST_F(Window, UndoBeforeAnyStrokeShowsTheEmptySlotThenTheStartPicture) {
  const auto P = canvas().pixels;
  form.mnuEDITUNDO_Click();
  EXPECT_EQ(canvas().pixels, std::vector<std::uint32_t>(P.size(), toRGB32(Canvas::kWhite)));
  EXPECT_TRUE(m().blnMODIFIED);
  form.mnuEDITUNDO_Click();
  EXPECT_EQ(canvas().pixels, P);
}

TEST_F(Window, UndoIsRefusedOnlyWhileThePenDraws) {
  form.Form_MouseDown(kLeftButton, 0, 50, 50);
  const int busy = platform.busyOn;
  form.mnuEDITUNDO_Click();
  form.Form_KeyPress(kKeyCtrlZ);
  EXPECT_EQ(platform.busyOn, busy);
  EXPECT_FALSE(m().blnBUFSEL);
  form.Form_MouseUp(kLeftButton, 0, 50, 50);

  form.mnuEDITERS_Click();
  form.Form_MouseDown(kLeftButton, 0, 50, 50);  // an eraser stroke does not block it
  form.mnuEDITUNDO_Click();
  EXPECT_EQ(platform.busyOn, busy + 2);  // the release's snapshot and the undo
}

TEST_F(Window, ClearAllAskedNoChangesNothing) {
  stroke(50, 50, 80, 60);
  const auto before = canvas().pixels;
  const bool bufsel = m().blnBUFSEL;
  platform.answers = {kAnswerNo};
  form.mnuEDITCLR_Click();
  EXPECT_EQ(platform.messages.back(), "全消去 - よろしいですか?|292|Mirvane");
  EXPECT_EQ(canvas().pixels, before);
  EXPECT_EQ(m().blnBUFSEL, bufsel);
  EXPECT_TRUE(m().blnMODIFIED);
}

// A stroke outside the visible area (the window was shrunk) is cleared too, so it
// cannot come back when the window is enlarged again.
TEST_F(Window, ClearAllReachesBeyondTheVisibleArea) {
  stroke(300, 300, 350, 320);
  form.Form_Resize(200, 200);
  platform.answers = {kAnswerYes};
  form.mnuEDITCLR_Click();
  form.Form_Resize(500, 500);
  EXPECT_EQ(picture(form.canvas(), 0, 0, 500, 500).find('X'), std::string::npos);
}

TEST_F(Window, ResizeKeepsCanvasAndSlots) {
  stroke(300, 300, 350, 320);
  const Bitmap before = canvas();
  form.Form_Resize(100, 50);
  form.Form_Resize(0, 0);  // minimised
  form.Form_Resize(600, 450);
  EXPECT_EQ(picture(form.canvas(), 0, 0, 400, 400), picture([&] {
              Canvas c;
              c.setPicture(before);
              return c;
            }(), 0, 0, 400, 400));
  EXPECT_EQ(form.picIMGBUF(1).pixels, before.pixels);
  // An undo after enlarging shows the older picture at the top-left, blank beyond.
  form.mnuEDITUNDO_Click();
  EXPECT_EQ(canvas().width, 600);
  EXPECT_EQ(form.canvas().pixel(599, 449), toRGB32(Canvas::kWhite));
  EXPECT_EQ(form.canvas().pixel(10, 10), toRGB32(kBlue));
}

// Undo after the window grew, within the tile grid or across it, in one
// direction or both: the canvas still covers the window, its tile grid fits it
// exactly, and the older picture shows at the top-left with blank beyond.
TEST(WindowGrown, UndoKeepsTheCanvasCoveringTheWindow) {
  const std::pair<int, int> grown[] = {{440, 400}, {400, 440}, {400, 800}, {800, 400}, {800, 800}};
  for (const auto& [w, h] : grown) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    FakePlatform platform;
    frmMAIN form{platform, startPicture()};
    form.Form_Load();
    form.Form_Resize(400, 400);
    form.Form_MouseDown(kLeftButton, 0, 300, 300);
    form.Form_MouseMove(kLeftButton, 0, 350, 320);
    for (int i = 0; i < 20; ++i) form.tmrCALL_Timer();
    form.Form_MouseUp(kLeftButton, 0, 350, 320);
    const Bitmap stroked = form.canvas().Image();
    form.Form_Resize(w, h);
    for (const bool strokeShown : {false, true}) {
      form.mnuEDITUNDO_Click();
      const Canvas& canvas = form.canvas();
      ASSERT_GE(canvas.width(), w);
      ASSERT_GE(canvas.height(), h);
      constexpr int tile = TiledImage::kTileSize;
      ASSERT_EQ(canvas.tiles().columns(), (canvas.width() + tile - 1) / tile);
      ASSERT_EQ(canvas.tiles().rows(), (canvas.height() + tile - 1) / tile);
      EXPECT_EQ(canvas.pixel(w - 1, h - 1), toRGB32(Canvas::kWhite));
      EXPECT_EQ(picture(canvas, 0, 0, 400, 400), picture([&] {
                  Canvas c;
                  c.setPicture(strokeShown ? stroked : startPicture());
                  return c;
                }(), 0, 0, 400, 400));
    }
  }
}

// A press starts the chase afresh: pen and target at the pointer, no heading.
TEST_F(Window, PressStartsThePenAtThePointerWithNoHeading) {
  stroke(100, 100, 200, 150);
  ASSERT_TRUE(m().sngVX != 0 || m().sngVY != 0);
  form.Form_MouseDown(kLeftButton, 0, 50, 60);
  EXPECT_EQ(std::make_tuple(m().sngPX, m().sngPY, m().sngTX, m().sngTY, m().sngVX, m().sngVY),
            std::make_tuple(50.0f, 60.0f, 50.0f, 60.0f, 0.0f, 0.0f));
}

TEST_F(Window, TickRunsTheStepsReadAtItsStartAndOnlyWhileDrawing) {
  form.tmrCALL_Timer();  // no stroke: nothing moves
  EXPECT_EQ(m().sngPX, 0.0f);
  form.Form_MouseDown(kLeftButton, 0, 100, 100);
  form.Form_MouseMove(kLeftButton, 0, 200, 100);
  form.tmrCALL_Timer();
  EXPECT_EQ(m().sngPX, 105.0f);
  form.Form_KeyPress('9');  // 90 steps from the next tick
  form.tmrCALL_Timer();
  EXPECT_EQ(m().sngPX, 195.0f);
  form.Form_MouseDown(kRightButton, 0, 200, 100);  // paused: ticks do nothing
  form.tmrCALL_Timer();
  EXPECT_EQ(m().sngPX, 195.0f);
}

TEST_F(Window, PressWithoutMovingDrawsNothingButCountsAsAChange) {
  const auto before = canvas().pixels;
  form.Form_MouseDown(kLeftButton, 0, 60, 60);
  for (int i = 0; i < 5; ++i) form.tmrCALL_Timer();
  form.Form_MouseUp(kLeftButton, 0, 60, 60);
  EXPECT_EQ(canvas().pixels, before);
  EXPECT_TRUE(m().blnMODIFIED);
  EXPECT_TRUE(m().blnBUFSEL);
  EXPECT_EQ(form.picIMGBUF(1).pixels, before);
}

TEST_F(Window, EraserPaintsFiveByFiveBoxesAtPressAndMoves) {
  form.mnuEDITERS_Click();
  EXPECT_TRUE(platform.checks[MenuItem::mnuEDITERS]);
  platform.answers = {kAnswerYes};
  platform.loader = [](const std::string&) {  // black over the box the test erases in
    Bitmap p = startPicture();
    for (int y = 0; y <= 10; ++y) std::fill_n(p.pixels.begin() + y * 400, 21, toRGB32(0));
    return std::optional<Bitmap>(p);
  };
  form.openPicture("black.bmp");
  const Canvas& c = form.canvas();
  form.Form_MouseDown(kLeftButton, 0, 4, 4);
  form.Form_MouseDown(kRightButton, 0, 4, 4);  // erasing goes on while paused
  form.Form_MouseMove(kLeftButton | kRightButton, 0, 14.5f, 5);
  EXPECT_EQ(picture(c, 0, 0, 21, 11),
            "XXXXXXXXXXXXXXXXXXXXX\n"
            "XXXXXXXXXXXXXXXXXXXXX\n"
            "XX.....XXXXXXXXXXXXXX\n"
            "XX.....XXXXX.....XXXX\n"
            "XX.....XXXXX.....XXXX\n"
            "XX.....XXXXX.....XXXX\n"
            "XX.....XXXXX.....XXXX\n"
            "XXXXXXXXXXXX.....XXXX\n"
            "XXXXXXXXXXXXXXXXXXXXX\n"
            "XXXXXXXXXXXXXXXXXXXXX\n"
            "XXXXXXXXXXXXXXXXXXXXX\n");
  EXPECT_TRUE(m().blnERASE);
  EXPECT_FALSE(m().blnDRAW);
  EXPECT_TRUE(m().blnMODIFIED);
  form.mnuEDITERS_Click();  // toggling mid-stroke does not change the stroke
  form.Form_MouseMove(kLeftButton, 0, 18, 8);
  EXPECT_EQ(c.pixel(18, 8), toRGB32(Canvas::kWhite));
  form.Form_MouseUp(kLeftButton, 0, 18, 8);
  form.Form_MouseMove(0, 0, 2, 8);
  EXPECT_NE(c.pixel(2, 8), toRGB32(Canvas::kWhite));
}

TEST_F(Window, ButtonsPauseAndResume) {
  form.Form_MouseDown(kRightButton, 0, 5, 5);
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5 - PAUSE");
  EXPECT_FALSE(form.tmrCALL().Enabled);
  EXPECT_FALSE(m().blnMODIFIED);
  form.Form_MouseDown(kMiddleButton, 0, 5, 5);  // does nothing
  EXPECT_FALSE(form.tmrCALL().Enabled);
  form.Form_MouseUp(kMiddleButton, 0, 5, 5);  // any release resumes
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5");
  EXPECT_TRUE(form.tmrCALL().Enabled);
  EXPECT_FALSE(m().blnBUFSEL);  // only a left release takes a snapshot
}

// Ticks are asked for exactly while they can move the pen: a draw stroke with the
// chase running. The timer's enabled state, the pause, is kept as ever.
TEST_F(Window, AsksForTicksOnlyWhileThePenDraws) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool ticking;
  } steps[] = {
      {"left press", [&] { form.Form_MouseDown(kLeftButton, 0, 5, 5); }, true},
      {"left release", [&] { form.Form_MouseUp(kLeftButton, 0, 5, 5); }, false},
      {"right press at rest", [&] { form.Form_MouseDown(kRightButton, 0, 5, 5); }, false},
      {"left press while paused", [&] { form.Form_MouseDown(kLeftButton, 0, 5, 5); }, false},
      {"right release", [&] { form.Form_MouseUp(kRightButton, 0, 5, 5); }, true},
      {"Esc", [&] { form.Form_KeyPress(kKeyEscape); }, false},
      {"Esc again", [&] { form.Form_KeyPress(kKeyEscape); }, true},
      {"middle release", [&] { form.Form_MouseUp(kMiddleButton, 0, 5, 5); }, true},
      {"left release", [&] { form.Form_MouseUp(kLeftButton, 0, 5, 5); }, false},
      {"eraser press", [&] {
         form.mnuEDITERS_Click();
         form.Form_MouseDown(kLeftButton, 0, 5, 5);
       }, false},
      {"eraser release", [&] { form.Form_MouseUp(kLeftButton, 0, 5, 5); }, false},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(platform.ticking, s.ticking) << s.what;
    EXPECT_EQ(platform.timerInterval, 50) << s.what;
  }
}

TEST_F(Window, EscPausesOnlyADrawStroke) {
  form.Form_KeyPress(kKeyEscape);
  EXPECT_TRUE(form.tmrCALL().Enabled);
  form.Form_MouseDown(kLeftButton, 0, 5, 5);
  form.Form_KeyPress(kKeyEscape);
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5 - PAUSE");
  form.Form_KeyPress(kKeyEscape);
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5");
  form.Form_KeyPress(kKeyEscape);
  form.Form_MouseUp(kLeftButton, 0, 5, 5);  // the release resumes
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5");
  form.mnuEDITERS_Click();
  form.Form_MouseDown(kLeftButton, 0, 5, 5);
  form.Form_KeyPress(kKeyEscape);  // an eraser stroke is not paused
  EXPECT_TRUE(form.tmrCALL().Enabled);
}

TEST_F(Window, ArrowsStepWithinBoundsAndRewriteTheTitleOnlyOnChange) {
  struct Case {
    int key;
    int presses;
    const char* caption;
  } cases[] = {
      {kKeyUp, 200, "Mirvane - 100 : 5"}, {kKeyDown, 1, "Mirvane - 99 : 5"}, {kKeyDown, 200, "Mirvane - 1 : 5"},
      {kKeyLeft, 20, "Mirvane - 1 : 1"},  {kKeyRight, 20, "Mirvane - 1 : 10"}, {kKeyRight, 1, "Mirvane - 1 : 10"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < c.presses; ++i) form.Form_KeyDown(c.key, 0);
    EXPECT_EQ(form.Caption(), c.caption);
  }
  const int writes = platform.captionWrites;
  form.Form_KeyDown(kKeyDown, 0);   // at 1 step
  form.Form_KeyDown(kKeyRight, 0);  // at drag 1
  form.Form_KeyDown(65, 0);          // any other key
  EXPECT_EQ(platform.captionWrites, writes);
}

TEST_F(Window, DigitsChoosePresets) {
  const int writes = platform.captionWrites;
  form.Form_KeyPress('0');  // 5 already: the title is not rewritten
  EXPECT_EQ(platform.captionWrites, writes);
  const std::pair<char, const char*> cases[] = {
      {'1', "Mirvane - 10 : 5"}, {'5', "Mirvane - 50 : 5"}, {'9', "Mirvane - 90 : 5"}, {'0', "Mirvane - 5 : 5"}};
  for (auto [key, caption] : cases) {
    form.Form_KeyPress(key);
    EXPECT_EQ(form.Caption(), caption);
  }
}

TEST_F(Window, QuitAsksOnlyAfterAChange) {
  int cancel = 0;
  form.Form_QueryUnload(cancel);
  EXPECT_EQ(cancel, 0);
  EXPECT_TRUE(platform.messages.empty());

  form.Form_MouseDown(kLeftButton, 0, 5, 5);
  form.Form_MouseUp(kLeftButton, 0, 5, 5);
  const auto pixels = canvas().pixels;
  platform.answers = {kAnswerNo, kAnswerYes};
  form.Form_QueryUnload(cancel);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(platform.messages.back(), "終了 - よろしいですか?|292|Mirvane");
  EXPECT_EQ(canvas().pixels, pixels);
  EXPECT_TRUE(m().blnMODIFIED);
  cancel = 0;
  form.Form_QueryUnload(cancel);
  EXPECT_EQ(cancel, 0);

  platform.answers = {kAnswerYes};
  form.mnuEDITCLR_Click();  // a cleared canvas closes without asking
  const auto asked = platform.messages.size();
  form.Form_QueryUnload(cancel);
  EXPECT_EQ(platform.messages.size(), asked);
  form.mnuFILEEXIT_Click();
  EXPECT_EQ(platform.unloads, 1);
}

}  // namespace

// File > Open through the platform's dialog and loader: Cancel changes nothing; a
// picture that loads becomes the canvas, is kept in a snapshot and counts as
// unchanged; one that does not gives the message and changes nothing.
TEST_F(Window, OpenThroughTheDialog) {
  stroke(50, 50, 80, 60);
  ASSERT_TRUE(m().blnMODIFIED);
  const Bitmap red{30, 20, std::vector<std::uint32_t>(30 * 20, toRGB32(0x0000FF))};
  platform.chosenFiles = {std::nullopt, std::string("/pictures/赤.GIF"), std::string("/pictures/broken.bmp")};
  platform.loader = [&](const std::string& path) -> std::optional<Bitmap> {
    if (path == "/pictures/赤.GIF") return red;
    return std::nullopt;
  };
  const auto state = [&] {
    return std::tuple(canvas().pixels, form.picIMGBUF(0).pixels, form.picIMGBUF(1).pixels, m().blnBUFSEL,
                      m().blnMODIFIED, m().strLASTFILE);
  };

  const auto before = state();
  form.mnuFILEOPEN_Click();  // Cancel
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(platform.loads.empty());
  EXPECT_EQ(platform.openRequests.size(), 1u);

  const bool bufsel = m().blnBUFSEL;
  form.mnuFILEOPEN_Click();
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(m().blnMODIFIED);
  EXPECT_EQ(m().strLASTFILE, "/pictures/赤.GIF");
  EXPECT_NE(m().blnBUFSEL, bufsel);
  EXPECT_EQ(form.canvas().pixel(29, 19), toRGB32(0x0000FF));
  EXPECT_EQ(form.canvas().pixel(30, 19), toRGB32(Canvas::kWhite));
  EXPECT_EQ(form.picIMGBUF(bufsel ? 0 : 1).pixels, canvas().pixels);

  const auto opened = state();
  form.mnuFILEOPEN_Click();
  EXPECT_EQ(platform.messages, std::vector<std::string>{"ファイルが開けません|48|Mirvane"});
  EXPECT_EQ(state(), opened);
  ASSERT_EQ(platform.openRequests.size(), 3u);
  EXPECT_EQ(platform.openRequests[2].initialDir, "/pictures/赤.GIF");  // the last picture that opened

  EXPECT_EQ(platform.loads, (std::vector<std::string>{"/pictures/赤.GIF", "/pictures/broken.bmp"}));
  EXPECT_EQ(platform.inputEnabled, (std::vector<bool>{false, true, false, true, false, true}));
  EXPECT_EQ(platform.busyOn, platform.busyOff);
}

// The colour dialog starts from the brush colour and the run's custom colours;
// OK sets the brush colour, Cancel leaves it, and the custom colours are kept
// either way. The next stroke draws in the chosen colour.
TEST_F(Window, ColourDialogThroughThePlatform) {
  platform.colourDialogs = {[](CHOOSECOLOR& cc, std::array<std::int32_t, 16>& custom) {
                              cc.rgbResult = kBlue;
                              custom[2] = 0x123456;
                            },
                            [](CHOOSECOLOR& cc, std::array<std::int32_t, 16>& custom) {
                              // Cancelled after trying a colour: rgbResult is not written back.
                              custom[15] = 0x654321;
                              (void)cc;
                            }};
  form.mnuLINECOL_Click();
  EXPECT_EQ(m().lngCOLOR, kBlue);
  EXPECT_EQ(m().lngCUSTCOL[2], 0x123456);
  EXPECT_EQ(m().udtCC.lStructSize, 36);
  EXPECT_EQ(m().udtCC.Flags, 0x101);
  form.mnuLINECOL_Click();
  form.mnuLINECOL_Click();  // no script left: Cancel
  EXPECT_EQ(platform.coloursShown, (std::vector<std::int32_t>{0, kBlue, kBlue}));
  EXPECT_EQ(platform.customColoursShown[1][2], 0x123456);
  EXPECT_EQ(platform.customColoursShown[2][15], 0x654321);
  EXPECT_EQ(m().lngCOLOR, kBlue);

  const auto before = canvas().pixels;
  stroke(200, 200, 240, 230);
  const auto after = canvas().pixels;
  std::size_t blue = 0;
  for (std::size_t i = 0; i < before.size(); ++i) blue += after[i] != before[i] && after[i] == toRGB32(kBlue);
  EXPECT_GT(blue, 0u);
  EXPECT_EQ(form.Caption(), "Mirvane - 5 : 5");
}
