// The journal: replaying what a session wrote gives its drawing back bit for bit;
// a torn or damaged tail is dropped; a journal that cannot be written is told of
// once and the drawing goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fake_platform.h"
#include "frmMAIN.h"
#include "journalformat.h"
#include "memory_sink.h"
#include "replay.h"
#include "sessions.h"
#include "singleprecision.h"

namespace {

const std::string kCannotKeep = "復元用の記録を保存できません|48|Mirvane";

class Replay : public Journaled, public testing::WithParamInterface<Session> {};

TEST_P(Replay, GivesTheLiveDrawingBitForBit) {
  const auto start = encoded(form.checkpoint());
  GetParam().run(*this);
  ASSERT_NE(encoded(form.checkpoint()), start) << "the session changed nothing";
  expectReplayGivesTheLiveDrawing();
}

INSTANTIATE_TEST_SUITE_P(Sessions, Replay, testing::ValuesIn(kSessions), sessionName);

// ---- The checkpoint ---------------------------------------------------------------

// Every field of the state, as bits.
std::vector<std::uint32_t> bitsOf(const DrawingState& s) {
  const modMIR& m = s.m;
  std::vector<std::uint32_t> b = {m.blnDRAW,         m.blnERASE,          m.blnBUFSEL,         m.blnMODIFIED,
                                  std::uint32_t(m.lngSTEPS), bitsAs<std::uint32_t>(m.sngDRAG),
                                  std::uint32_t(m.udtCC.lStructSize), std::uint32_t(m.udtCC.rgbResult),
                                  std::uint32_t(m.udtCC.Flags), std::uint32_t(m.lngBRUSH), std::uint32_t(m.lngCOLOR)};
  for (std::int32_t p : m.lngPRESET) b.push_back(std::uint32_t(p));
  for (std::int32_t c : m.lngCUSTCOL) b.push_back(std::uint32_t(c));
  for (float v : {m.sngTX, m.sngTY, m.sngPX, m.sngPY, m.sngVX, m.sngVY, m.sngV2, m.sngV, m.sngDX, m.sngDY, m.sngDIST,
                  m.sngDIST2, m.sngDIV, m.sngAX, m.sngAY})
    b.push_back(bitsAs<std::uint32_t>(v));
  b.insert(b.end(), {s.timer.Enabled, std::uint32_t(s.timer.Interval), std::uint32_t(s.clientWidth),
                     std::uint32_t(s.clientHeight)});
  for (bool c : s.checked) b.push_back(c);
  b.push_back(s.undoHoldsUnsaved);
  return b;
}

TEST_F(Journaled, CheckpointKeepsEveryFieldAndTheSharingOfTiles) {
  stroke(50, 50, 200, 100);
  form.Form_Resize(700, 300);
  DrawingState s = form.checkpoint();
  modMIR& m = s.m;
  m.blnDRAW = true;
  m.blnERASE = true;
  m.blnMODIFIED = true;
  m.lngSTEPS = 77;
  m.lngPRESET = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
  m.sngDRAG = 3;
  m.udtCC = {36, 0x112233, 0x101};
  m.lngBRUSH = 2;
  m.lngCOLOR = 0x445566;
  for (std::size_t i = 0; i < 16; ++i) m.lngCUSTCOL[i] = static_cast<std::int32_t>(i * 0x10101);
  m.strLASTFILE = "/絵/ﾌｧｲﾙ.bmp";
  float v = -0.0f;
  for (float* f : {&m.sngTX, &m.sngTY, &m.sngPX, &m.sngPY, &m.sngVX, &m.sngVY, &m.sngV2, &m.sngV, &m.sngDX, &m.sngDY,
                   &m.sngDIST, &m.sngDIST2, &m.sngDIV, &m.sngAX, &m.sngAY})
    *f = (v = std::nextafter(v, 1.0f) * 3);
  m.sngAY = bitsAs<float>(0x7FC01234u);  // a NaN with a payload
  s.timer = {false, 49};
  s.checked = {true, false, true, false, true};
  s.undoHoldsUnsaved = true;
  s.lastFile = "/saved/there.png";
  s.snapshots[1] = tiled(noise(100, 70));  // tiles kept as they are, not in runs

  std::vector<std::uint8_t> bytes = encoded(s);
  EXPECT_EQ(journal::checkpointSize(s), bytes.size()) << "counted without writing";
  journal::Reader r(bytes);
  const DrawingState back = journal::readCheckpoint(r);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(bitsOf(back), bitsOf(s));
  EXPECT_EQ(back.m.strLASTFILE, s.m.strLASTFILE);
  EXPECT_EQ(back.lastFile, s.lastFile);
  const std::uint32_t white = toRGB32(Canvas::kWhite);
  EXPECT_EQ(back.canvas.toBitmap(white).pixels, s.canvas.toBitmap(white).pixels);
  EXPECT_EQ(back.canvas.width(), 700);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back.snapshots[i].width(), s.snapshots[i].width());
    EXPECT_EQ(back.snapshots[i].toBitmap(white).pixels, s.snapshots[i].toBitmap(white).pixels);
  }
  // The start picture's tiles are shared by the canvas and slot 0 and stay so.
  ASSERT_EQ(s.canvas.tile(6, 6), s.snapshots[0].tile(6, 6));
  EXPECT_EQ(back.canvas.tile(6, 6), back.snapshots[0].tile(6, 6));
  EXPECT_EQ(encoded(back), bytes);
}

// Pixels are stored raw or as runs, whichever is shorter; a run's length takes
// a second byte from 128 on. The runs are counted, without being written, for
// the tiles of a checkpoint and for a picture taken in (whose runs go on from
// row to row). Each case is noise, stored raw, or stripes seven pixels wide,
// stored as runs, with one run of its own at an odd place.
TEST(JournalPixels, RunsAreCountedExactlyAsTheyAreWritten) {
  struct Case {
    bool striped;
    int width, height, at, run;
  };
  for (const Case c : {Case{false, 64, 64, 0, 0}, {false, 100, 30, 90, 128}, {true, 64, 64, 1000, 127},
                       {true, 64, 64, 1000, 128}, {true, 64, 64, 3990, 106}, {true, 100, 30, 95, 20}, {true, 100, 30, 90, 127},
                       {true, 100, 30, 90, 128}, {true, 100, 30, 2900, 100}, {true, 33, 7, 0, 231}}) {
    Bitmap b = noise(c.width, c.height);
    if (c.striped)
      for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = 0xFF000000u | (i / 7 % 2 ? 0xFFu : 0xFF00u);
    std::fill_n(b.pixels.begin() + c.at, c.run, 0xFF102030u);
    // What each way takes, counted here one pixel at a time.
    std::size_t runs = 0;
    for (std::size_t i = 0; i < b.pixels.size();) {
      std::size_t j = i;
      while (j < b.pixels.size() && b.pixels[j] == b.pixels[i]) ++j;
      runs += (j - i < 128 ? 1 : 2) + 4;
      i = j;
    }
    const std::size_t pixels = 1 + std::min(runs, 4 * b.pixels.size());
    const std::string name = std::string(c.striped ? "stripes " : "noise ") + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + ", a run of " +
                             std::to_string(c.run) + " at " + std::to_string(c.at);

    std::vector<std::uint8_t> picture;
    journal::Writer(picture).picture(tiled(b));
    EXPECT_EQ(picture.size(), 3 + pixels) << name;  // present, width and height of a byte each, then the pixels

    if (c.width != 64 || c.height != 64) continue;  // one tile
    DrawingState s;
    s.canvas = tiled(b);
    EXPECT_EQ(journal::checkpointSize(s), encoded(s).size()) << name;
    EXPECT_EQ(encoded(s).size(), journal::checkpointSize(DrawingState{}) + pixels + 1) << name;  // and its number
  }
}

// A picture just shorter as runs than raw, with five bytes to spare, whose runs of
// two go on from one row to the next: each must be counted once for the runs to
// be chosen.
TEST(JournalPixels, RunsThatGoOnPastARowEndAreCountedOnce) {
  Bitmap b{100, 30, {}};
  std::size_t runs = 0;
  const auto run = [&](int length) { b.pixels.insert(b.pixels.end(), length, runs++ % 2 ? 0xFF0000FFu : 0xFFFF0000u); };
  run(1);
  while (b.pixels.size() < 1 + 2 * 601) run(2);  // [99, 100] is one of them
  while (b.pixels.size() < 3000) run(1);
  ASSERT_EQ(5 * runs, 4 * b.pixels.size() - 5);
  std::vector<std::uint8_t> picture;
  journal::Writer(picture).picture(tiled(b));
  EXPECT_EQ(picture.size(), 3 + 1 + 5 * runs);
}

TEST(JournalCheckpoint, AStateTheWindowNeverHasIsRefused) {
  FakePlatform platform;
  frmMAIN form{platform, startPicture()};
  form.Form_Load();
  const std::function<void(modMIR&)> breaks[] = {
      [](modMIR& m) { m.lngSTEPS = 0; },  [](modMIR& m) { m.lngSTEPS = 101; },
      [](modMIR& m) { m.lngPRESET[4] = 1000000; }, [](modMIR& m) { m.lngBRUSH = 4; },
      [](modMIR& m) { m.sngDRAG = std::numeric_limits<float>::quiet_NaN(); }};
  for (const auto& damage : breaks) {
    DrawingState s = form.checkpoint();
    damage(s.m);
    const auto bytes = encoded(s);
    journal::Reader r(bytes);
    EXPECT_THROW(journal::readCheckpoint(r), journal::Damaged);
  }
}

// ---- Torn and damaged tails ----------------------------------------------------

struct Tail : Journaled {
  // The live state after each event, with the journal's size then; while a move
  // waits for its tick, the size stays and the first state at a size is the one
  // its bytes give.
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> states;

  void SetUp() override {
    Journaled::SetUp();
    platform.loader = [](const std::string&) { return std::optional<Bitmap>(Bitmap{3, 2, {1, 2, 3, 4, 5, 6}}); };
    note();
    const std::function<void()> events[] = {
        [&] { form.Form_MouseDown(kLeftButton, 0, 100, 100); },
        [&] { form.Form_MouseMove(kLeftButton, 0, 250, 130); },
        [&] { form.tmrCALL_Timer(); },
        [&] { form.Form_MouseMove(kLeftButton, 0, 260, 170.5f); },
        [&] { form.Form_MouseMove(kLeftButton, 0, 240, 200); },
        [&] { form.tmrCALL_Timer(); },
        [&] { form.Form_KeyDown(kKeyUp, 0); },
        [&] { form.tmrCALL_Timer(); },
        [&] { form.Form_MouseUp(kLeftButton, 0, 240, 200); },
        [&] { form.Form_Resize(500, 420); },
        [&] {
          platform.chosenFiles = {std::string("/p/x.gif")};
          form.mnuFILEOPEN_Click();
        },
        [&] { form.mnuLINEd_Click(); },
        [&] { form.Form_MouseDown(kLeftButton, 0, 30, 300); },
        [&] { form.Form_MouseMove(kLeftButton, 0, 300, 300); },
        [&] { form.tmrCALL_Timer(); },
        [&] { form.tmrCALL_Timer(); },
    };
    for (const auto& e : events) {
      e();
      note();
    }
  }
  void note() { states.emplace_back(sink.bytes().size(), encoded(form.checkpoint())); }
  const std::vector<std::uint8_t>* stateAt(std::size_t bytes) const {
    const std::vector<std::uint8_t>* found = nullptr;
    std::size_t at = 0;
    for (const auto& [size, state] : states)
      if (size <= bytes && (!found || size > at)) {
        found = &state;
        at = size;
      }
    return found;
  }
};

// Cut anywhere, as a power cut may leave it, the journal gives the drawing as it
// was at its last whole frame, and a cut inside the checkpoint gives nothing.
TEST_F(Tail, ACutJournalGivesTheDrawingAtItsLastWholeFrame) {
  const std::vector<std::uint8_t> whole = sink.bytes();
  const std::size_t checkpointEnd = states.front().first;
  ASSERT_GT(states.back().first, checkpointEnd);
  for (std::size_t cut = checkpointEnd - 40; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const auto replayed = replayJournal(std::span(whole).first(cut));
    if (cut < checkpointEnd) {
      EXPECT_FALSE(replayed);
      continue;
    }
    ASSERT_TRUE(replayed);
    EXPECT_EQ(encoded(replayed->state), *stateAt(cut));
    const bool atFrameEnd = std::any_of(states.begin(), states.end(), [&](const auto& s) { return s.first == cut; });
    EXPECT_EQ(replayed->torn, !atFrameEnd);
  }
}

// A frame whose bytes were damaged ends the replay before it, whatever follows.
TEST_F(Tail, ADamagedFrameEndsTheReplayBeforeIt) {
  const std::vector<std::uint8_t> whole = sink.bytes();
  for (std::size_t i = 1; i < states.size(); ++i) {
    const auto [start, before] = states[i - 1];
    if (states[i].first == start) continue;  // a move waiting for its tick
    for (std::size_t at : {start + 2, start + 6, states[i].first - 1}) {  // length, checksum, payload
      SCOPED_TRACE(at);
      std::vector<std::uint8_t> damaged = whole;
      damaged[at] ^= 0x10;
      const auto replayed = replayJournal(damaged);
      ASSERT_TRUE(replayed);
      EXPECT_TRUE(replayed->torn);
      EXPECT_EQ(encoded(replayed->state), *stateAt(start));
    }
  }
}

TEST(JournalFile, ChecksumIsTheCommonCrc32) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 0}, {"123456789", 0xCBF43926u}, {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
  for (const auto& [text, sum] : cases)
    EXPECT_EQ(journal::crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), sum) << text;
}

TEST(JournalFile, BytesThatAreNoJournalGiveNothing) {
  std::vector<std::uint8_t> journal;
  journal::writeHeader(journal);
  const std::vector<std::uint8_t> cases[] = {
      {}, {'M', 'i', 'r', 'v'}, journal, [&] {  // another version
        auto v = journal;
        v[8] = 2;
        return v;
      }(),
      [&] {  // a frame that holds no checkpoint
        auto v = journal;
        const std::uint8_t tick[] = {static_cast<std::uint8_t>(journal::Kind::Tick)};
        journal::writeFrame(v, tick);
        return v;
      }()};
  for (const auto& bytes : cases) EXPECT_FALSE(replayJournal(bytes));
}

// ---- Writing ----------------------------------------------------------------------

// What reaches the sink, and when it is made durable: every call in a frame of
// its own as it returns, but moves of a drawing pen wait for the tick that draws;
// the end of a stroke and every command are made durable at once.
TEST_F(Journaled, WritesEachCallAsItReturnsAndMakesStrokeEndsAndCommandsDurable) {
  struct Step {
    const char* what;
    std::function<void()> call;
    bool written, durable;
  };
  const Step steps[] = {
      {"press", [&] { form.Form_MouseDown(kLeftButton, 0, 10, 10); }, true, false},
      {"move while the pen draws", [&] { form.Form_MouseMove(kLeftButton, 0, 50, 10); }, false, false},
      {"another", [&] { form.Form_MouseMove(kLeftButton, 0, 60, 12); }, false, false},
      {"tick", [&] { form.tmrCALL_Timer(); }, true, false},
      {"arrow key", [&] { form.Form_KeyDown(kKeyUp, 0); }, true, false},
      {"pause", [&] { form.Form_KeyPress(kKeyEscape); }, true, false},
      {"move while paused", [&] { form.Form_MouseMove(kLeftButton, 0, 70, 12); }, true, false},
      {"release", [&] { form.Form_MouseUp(kLeftButton, 0, 70, 12); }, true, true},
      {"move at rest", [&] { form.Form_MouseMove(0, 0, 80, 12); }, true, false},
      {"resize", [&] { form.Form_Resize(500, 500); }, true, false},
      {"brush", [&] { form.mnuLINEb_Click(); }, true, true},
      {"eraser press", [&] { form.Form_MouseDown(kLeftButton, 0, 10, 10); }, true, false},
      {"eraser move", [&] { form.Form_MouseMove(kLeftButton, 0, 20, 10); }, true, false},
      {"right button up", [&] { form.Form_MouseUp(kRightButton, 0, 20, 10); }, true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (std::string(step.what) == "eraser press") form.mnuEDITERS_Click();
    const std::size_t size = sink.bytes().size();
    const int syncs = sink.syncs;
    step.call();
    EXPECT_EQ(sink.bytes().size() > size, step.written);
    EXPECT_EQ(sink.syncs > syncs, step.durable);
    if (step.durable) {
      EXPECT_EQ(sink.durable, sink.bytes().size());
    }
  }
  expectReplayGivesTheLiveDrawing();
}

// A journal that cannot be written is told of once, never while a stroke is held
// (the box would take the release), and the drawing goes on without it.
TEST(JournalFailure, IsToldOnceAfterTheStrokeAndTheDrawingGoesOn) {
  struct Case {
    const char* what;
    bool MemorySink::*fault;
    bool duringStroke;
  } cases[] = {{"cannot begin", &MemorySink::failBegin, false},
               {"cannot write during a stroke", &MemorySink::failWrite, true},
               {"cannot make the stroke's end durable", &MemorySink::failSync, true},
               {"cannot write a command", &MemorySink::failWrite, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform;
    frmMAIN form{platform, startPicture()};
    MemorySink sink;
    form.Form_Load();
    form.Form_Resize(400, 400);
    if (c.fault == &MemorySink::failBegin) sink.*c.fault = true;
    form.keepJournal(sink);
    form.Form_MouseDown(kLeftButton, 0, 100, 100);
    form.Form_MouseMove(kLeftButton, 0, 300, 200);
    if (c.duringStroke) sink.*c.fault = true;
    form.tmrCALL_Timer();
    const Bitmap before = form.canvas().Image();
    for (int i = 0; i < 10; ++i) form.tmrCALL_Timer();
    EXPECT_NE(form.canvas().Image().pixels, before.pixels) << "the pen stopped drawing";
    if (c.duringStroke) {
      EXPECT_TRUE(platform.messages.empty());
    }
    form.Form_MouseUp(kLeftButton, 0, 300, 200);
    sink.*c.fault = true;
    form.mnuLINEc_Click();
    form.mnuLINEa_Click();
    EXPECT_EQ(platform.messages, std::vector<std::string>{kCannotKeep});
  }
}

// A journal kept from the first call writes nothing before it (resizes of a
// window showing itself start none), and starts from the state that call finds,
// whatever changed the window in between; asked to start, it does so at once.
TEST(JournalStart, FromTheFirstCallTakesTheStateThatCallFinds) {
  FakePlatform platform;
  frmMAIN form{platform, startPicture()};
  MemorySink sink;
  form.Form_Load();
  form.Form_Resize(400, 400);
  form.keepJournal(sink, Journal::kRotateBytes, Journal::Start::atFirstCall);
  EXPECT_TRUE(sink.journals.empty());

  FakePlatform elsewhere;
  frmMAIN earlier{elsewhere, startPicture()};
  earlier.Form_Load();
  earlier.Form_Resize(400, 400);
  earlier.Form_MouseDown(kLeftButton, 0, 100, 100);
  earlier.Form_MouseMove(kLeftButton, 0, 300, 250);
  for (int i = 0; i < 10; ++i) earlier.tmrCALL_Timer();
  earlier.Form_MouseUp(kLeftButton, 0, 300, 250);
  platform.answers = {kAnswerYes};
  ASSERT_TRUE(form.offerRestore(earlier.checkpoint()));
  form.Form_Resize(700, 420);
  EXPECT_TRUE(sink.journals.empty());

  form.Form_MouseDown(kLeftButton, 0, 50, 300);
  form.Form_MouseMove(kLeftButton, 0, 350, 320);
  for (int i = 0; i < 10; ++i) form.tmrCALL_Timer();
  form.Form_MouseUp(kLeftButton, 0, 350, 320);
  const auto replayed = replayJournal(sink.bytes());
  ASSERT_TRUE(replayed);
  EXPECT_EQ(encoded(replayed->state), encoded(form.checkpoint()));

  MemorySink asked;
  form.keepJournal(asked, Journal::kRotateBytes, Journal::Start::atFirstCall);
  form.startJournal();
  ASSERT_TRUE(replayJournal(asked.bytes()));
  EXPECT_EQ(encoded(replayJournal(asked.bytes())->state), encoded(form.checkpoint()));
}

// Past its size, the journal starts anew from a checkpoint, which is durable
// before the one before goes; the newest alone gives the drawing.
TEST(JournalRotation, StartsANewJournalFromACheckpointOnceTheOldIsLarge) {
  FakePlatform platform;
  frmMAIN form{platform, startPicture()};
  MemorySink sink;
  form.Form_Load();
  form.Form_Resize(400, 400);
  form.keepJournal(sink, 20000);
  int starts = 0;
  std::size_t last = 0;
  // The strokes go over the same band again and again, so that the calls come to
  // outweigh a checkpoint of what they drew.
  for (int i = 0; i < 150; ++i) {
    form.Form_MouseDown(kLeftButton, 0, 10.0f + i % 10 * 2, 20);
    for (int t = 0; t < 20; ++t) {
      form.Form_MouseMove(kLeftButton, 0, 380.5f - t * 7, 20.25f + i % 10 * 2 + t);
      form.tmrCALL_Timer();
    }
    form.Form_MouseUp(kLeftButton, 0, 5, 5);
    if (sink.bytes().size() < last) {
      ++starts;
      EXPECT_EQ(sink.journals.size(), 1u);
      EXPECT_EQ(sink.durable, sink.bytes().size()) << "the new checkpoint is not durable";
    }
    last = sink.bytes().size();
    const auto replayed = replayJournal(sink.bytes());
    ASSERT_TRUE(replayed);
    EXPECT_EQ(encoded(replayed->state), encoded(form.checkpoint()));
  }
  EXPECT_GE(starts, 2);
}

TEST_F(Journaled, ACleanEndRemovesTheJournalAndWritesNoMore) {
  stroke(10, 10, 100, 100);
  form.endJournal();
  EXPECT_TRUE(sink.removed);
  EXPECT_TRUE(sink.journals.empty());
  stroke(100, 100, 10, 100);
  EXPECT_TRUE(sink.journals.empty());
  EXPECT_TRUE(platform.messages.empty());
}

}  // namespace

namespace {

// ---- No silent loss -----------------------------------------------------------------

const std::string kAskQuit = "終了 - よろしいですか?|292|Mirvane";

// Each way a drawing never saved used to be lost without a word: afterwards,
// closing asks (or the command did nothing), and No keeps the drawing.
TEST_F(Journaled, EveryWayToLoseAnUnsavedDrawingNowAsksOrKeepsIt) {
  platform.loader = [](const std::string&) { return std::optional<Bitmap>(stripes(50, 50, 0xFF0000FFu)); };
  struct Case {
    const char* what;
    std::function<void(Journaled&)> after;  // what happens to the drawing after the stroke
    bool strokeStillHeld;
  } cases[] = {
      {"a picture opened over it", [](Journaled& t) {
         t.platform.chosenFiles = {std::string("/p/a.gif")};
         t.form.mnuFILEOPEN_Click();
       }, false},
      {"a picture pasted over it", [](Journaled& t) {
         t.platform.onClipboard = {SharedPicture::Kind::Data, "", tiled(stripes(20, 20, 0xFF00FF00u))};
         t.form.mnuEDITPASTE_Click();
       }, false},
      {"a picture dropped on it", [](Journaled& t) { t.form.Form_Drop({SharedPicture::Kind::File, "/d/b.png", {}}); }, false},
      {"a picture handed over by a later start", [](Journaled& t) { t.form.openPicture("/h/c.bmp"); }, false},
      {"Save during the stroke", [](Journaled& t) {
         t.platform.saveChoices = {SaveFileChoice{"/out/x.png", 1}};
         t.form.mnuFILESAVE_Click();
       }, true},
      {"Paste during the stroke", [](Journaled& t) {
         t.platform.onClipboard = {SharedPicture::Kind::Data, "", tiled(stripes(20, 20, 0xFF00FF00u))};
         t.form.mnuEDITPASTE_Click();
       }, true},
      {"a save that failed", [](Journaled& t) {
         t.platform.saveSucceeds = false;
         t.platform.saveChoices = {SaveFileChoice{"/full/x.png", 1}};
         t.form.mnuFILESAVE_Click();
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.messages.clear();
    platform.saveRequests.clear();
    platform.saveSucceeds = true;
    form.Form_MouseDown(kLeftButton, 0, 100, 100);
    form.Form_MouseMove(kLeftButton, 0, 300, 200);
    for (int i = 0; i < 10; ++i) form.tmrCALL_Timer();
    if (!c.strokeStillHeld) form.Form_MouseUp(kLeftButton, 0, 300, 200);
    const Bitmap drawn = form.canvas().Image();
    c.after(*this);
    if (c.strokeStillHeld) {
      EXPECT_TRUE(platform.saveRequests.empty()) << "a dialog opened during the stroke";
      EXPECT_EQ(form.canvas().Image().pixels, drawn.pixels) << "the command changed the canvas";
      form.Form_MouseUp(kLeftButton, 0, 300, 200);
    }
    platform.messages.clear();
    platform.answers = {kAnswerNo};
    int cancel = 0;
    form.Form_QueryUnload(cancel);
    EXPECT_EQ(platform.messages, std::vector<std::string>{kAskQuit});
    EXPECT_EQ(cancel, 1);
    // The drawing is still there to be saved: on the canvas, or one undo away.
    if (form.canvas().Image().pixels != drawn.pixels) {
      form.mnuEDITUNDO_Click();
      EXPECT_EQ(form.canvas().Image().pixels, drawn.pixels);
    }
    // Back to a saved blank canvas for the next case.
    platform.answers = {kAnswerYes};
    form.mnuEDITCLR_Click();
    form.mnuEDITUNDO_Click();
    form.mnuEDITUNDO_Click();
    platform.saveChoices = {SaveFileChoice{"/out/clean.png", 1}};
    form.mnuFILESAVE_Click();
    form.openPicture("/h/clean.bmp");
  }
  expectReplayGivesTheLiveDrawing();
}

// Only a drawing that would be lost counts: a picture opened over a saved one, or
// a stroke after the picture (which replaces the undo slot) leaves the question
// to the canvas alone.
TEST_F(Journaled, TheQuitQuestionLeavesADrawingThatWouldNotBeLost) {
  platform.loader = [](const std::string&) { return std::optional<Bitmap>(stripes(50, 50, 0xFF0000FFu)); };
  const auto asks = [&] {
    platform.messages.clear();
    int cancel = 0;
    form.Form_QueryUnload(cancel);
    return !platform.messages.empty();
  };
  form.openPicture("/p/a.bmp");
  EXPECT_FALSE(asks()) << "nothing was drawn";
  stroke(10, 10, 100, 100);
  platform.saveChoices = {SaveFileChoice{"/out/a.png", 1}};
  form.mnuFILESAVE_Click();
  form.openPicture("/p/b.bmp");
  EXPECT_FALSE(asks()) << "the drawing pushed aside was saved";
  stroke(10, 10, 100, 100);
  form.openPicture("/p/c.bmp");
  EXPECT_TRUE(asks());
  form.Form_MouseDown(kLeftButton, 0, 5, 5);  // a click replaces the undo slot
  form.Form_MouseUp(kLeftButton, 0, 5, 5);
  platform.saveChoices = {SaveFileChoice{"/out/c.png", 1}};
  form.mnuFILESAVE_Click();
  EXPECT_FALSE(asks());
}

// The recovery question: asked only of a drawing that would have been lost,
// with Yes as the default; Yes brings it back at rest and changed.
TEST_F(Journaled, RestoringAskedOnlyForALostDrawingAndComesBackChanged) {
  form.Form_MouseDown(kLeftButton, 0, 100, 100);
  form.Form_MouseMove(kLeftButton, 0, 300, 200);
  for (int i = 0; i < 10; ++i) form.tmrCALL_Timer();
  form.Form_MouseDown(kRightButton, 0, 300, 200);  // paused, the left button still held
  const auto left = replayJournal(sink.bytes());
  ASSERT_TRUE(left);
  const std::string kAsk = "前回の絵が保存されていません。復元しますか?|36|Mirvane";

  struct Case {
    int answer;
    bool restored;
  } cases[] = {{kAnswerNo, false}, {kAnswerYes, true}};
  for (const Case& c : cases) {
    FakePlatform fresh;
    frmMAIN next{fresh, startPicture()};
    next.Form_Load();
    fresh.answers = {c.answer};
    EXPECT_EQ(next.offerRestore(left->state), c.restored);
    EXPECT_EQ(fresh.messages, std::vector<std::string>{kAsk});
    EXPECT_EQ(next.canvas().Image().pixels == form.canvas().Image().pixels, c.restored);
    EXPECT_EQ(next.state().blnMODIFIED, c.restored);
    EXPECT_FALSE(next.strokeHeld());
    EXPECT_TRUE(next.tmrCALL().Enabled);
    EXPECT_EQ(fresh.caption, "Mirvane - 5 : 5");
  }

  DrawingState saved = left->state;
  saved.m.blnMODIFIED = false;
  FakePlatform fresh;
  frmMAIN next{fresh, startPicture()};
  EXPECT_FALSE(next.offerRestore(saved));
  EXPECT_TRUE(fresh.messages.empty()) << "asked about a drawing that was saved";
}

}  // namespace
