// The history: every moment of a session is the drawing that replaying the
// session up to it gives, from the start of the session to now, across journals
// that rotated, while the drawing goes on.
#include <gtest/gtest.h>

#include "history.h"
#include "memory_sink.h"
#include "sessions.h"

namespace {

// The drawing after the first `step` calls, replayed straight from the journals'
// starts, with no checkpoint between.
DrawingState replayedTo(const std::vector<std::vector<std::uint8_t>>& journals, std::size_t step) {
  std::optional<DrawingState> state;
  std::size_t at = 0;
  for (const auto& bytes : journals) {
    const journal::Frames frames = journal::readFrames(bytes);
    journal::Reader first(frames.payloads.at(0));
    first.u8();
    Replayer replayer(journal::readCheckpoint(first));
    journal::PointerTrail trail;
    for (std::size_t f = 1; f < frames.payloads.size(); ++f) {
      journal::Reader r(frames.payloads[f]);
      while (!r.atEnd()) {
        if (at == step) return replayer.state();
        const auto kind = static_cast<journal::Kind>(r.u8());
        replayer.apply(journal::readCall(r, kind, trail));
        ++at;
      }
    }
    state = replayer.state();
  }
  return *state;
}

struct Recorded : Journaled {
  History history{&sink, 3};  // a checkpoint every three ticks: many of them
  std::vector<std::uint8_t> start;

  void SetUp() override {
    Journaled::SetUp();
    start = encoded(form.checkpoint());
    form.keepJournal(history);
  }
  std::vector<std::uint8_t> at(std::size_t step) { return encoded(history.at(step)); }
};

class HistoryOf : public Recorded, public testing::WithParamInterface<Session> {};

TEST_P(HistoryOf, EveryMomentIsTheSessionReplayedUpToIt) {
  GetParam().run(*this);
  const std::size_t steps = history.steps();
  ASSERT_GT(steps, 10u);
  EXPECT_EQ(at(0), start);
  EXPECT_EQ(at(steps), encoded(form.checkpoint()));
  EXPECT_EQ(history.at(steps).canvas.toBitmap(toRGB32(Canvas::kWhite)).pixels, form.canvas().Image().pixels);
  for (std::size_t step = 0; step <= steps; ++step)
    ASSERT_EQ(at(step), encoded(replayedTo(history.journals(), step))) << "at step " << step;
  // A recording of it, opened elsewhere, holds the same moments.
  History opened;
  opened.open(history.journals());
  ASSERT_EQ(opened.steps(), steps);
  EXPECT_EQ(encoded(opened.at(steps)), encoded(form.checkpoint()));
  EXPECT_EQ(encoded(opened.at(steps / 2)), at(steps / 2));
}

INSTANTIATE_TEST_SUITE_P(Sessions, HistoryOf, testing::ValuesIn(kSessions), sessionName);

TEST_F(Recorded, GrowsWithTheDrawingAndKeepsWhatItShowedBefore) {
  stroke(50, 50, 300, 80);
  const std::size_t before = history.steps();
  const auto then = at(before);
  EXPECT_EQ(then, encoded(form.checkpoint()));
  stroke(300, 300, 20, 200);
  form.mnuEDITUNDO_Click();
  ASSERT_GT(history.steps(), before);
  EXPECT_EQ(at(before), then);
  EXPECT_EQ(at(history.steps()), encoded(form.checkpoint()));
}

TEST_F(Journaled, HistoryReachesBackPastJournalsThatRotated) {
  const auto begun = encoded(form.checkpoint());
  History history(&sink, 4);
  form.keepJournal(history, 3000);
  // Strokes go over the same corner again and again, so that the calls come to
  // outweigh a checkpoint of what they drew.
  for (int i = 0; i < 1000 && history.journals().size() < 3; ++i)
    stroke(20.0f + static_cast<float>(i % 13) * 5, 30, 100 - static_cast<float>(i % 17) * 4, 90, 30);
  ASSERT_GT(history.journals().size(), 2u) << "the journal never rotated";
  EXPECT_EQ(sink.journals.size(), 1u);  // the file keeps only the newest
  EXPECT_EQ(encoded(history.at(0)), begun);
  EXPECT_EQ(encoded(history.at(history.steps())), encoded(form.checkpoint()));
  for (std::size_t step = 0; step <= history.steps(); step += history.steps() / 40 + 1)
    ASSERT_EQ(encoded(history.at(step)), encoded(replayedTo(history.journals(), step))) << "at step " << step;
}

// A picture taken in that outweighs everything before it starts no new journal:
// the new checkpoint would hold the picture again and the history keep it twice.
// Drawing that comes to outweigh the picture still does, so the file stays bounded.
TEST_F(Journaled, APictureTakenInIsKeptOnceAndDrawingStillRotates) {
  platform.loader = [](const std::string&) { return std::optional<Bitmap>(noise(64, 64)); };
  History history(&sink, 4);
  form.keepJournal(history, 4000);
  platform.chosenFiles = {std::string("/p/noise.png")};
  form.mnuFILEOPEN_Click();
  ASSERT_TRUE(platform.messages.empty());
  EXPECT_EQ(history.journals().size(), 1u) << "the picture was written again in a new checkpoint";

  for (int i = 0; i < 1000 && history.journals().size() < 2; ++i)
    stroke(20.0f + static_cast<float>(i % 13) * 5, 30, 100 - static_cast<float>(i % 17) * 4, 90, 30);
  ASSERT_EQ(history.journals().size(), 2u) << "drawing never started a new journal";
  EXPECT_EQ(sink.journals.size(), 1u);
  EXPECT_EQ(encoded(history.at(history.steps())), encoded(form.checkpoint()));
  for (std::size_t step = 0; step <= history.steps(); step += history.steps() / 40 + 1)
    ASSERT_EQ(encoded(history.at(step)), encoded(replayedTo(history.journals(), step))) << "at step " << step;
}

// A picture taken in is written to the file a piece at a time and kept by the
// history as the canvas's own tiles: at no time is there a second copy of it.
TEST_F(Journaled, APictureTakenInIsWrittenInPiecesAndKeptAsTheCanvasTiles) {
  struct File : MemorySink {
    std::size_t largestWrite = 0;
    bool write(std::span<const std::uint8_t> b) override {
      largestWrite = std::max(largestWrite, b.size());
      return MemorySink::write(b);
    }
  } file;
  platform.loader = [](const std::string&) { return std::optional<Bitmap>(noise(700, 500)); };
  History history(&file);
  form.keepJournal(history);
  platform.chosenFiles = {std::string("/p/noise.png")};
  form.mnuFILEOPEN_Click();
  ASSERT_TRUE(platform.messages.empty());
  stroke(20, 30, 100, 90);

  EXPECT_LT(file.largestWrite, std::size_t{700 * 500 * 4 / 4}) << "the picture was written as one copy";
  EXPECT_EQ(history.journals().back(), file.bytes()) << "the history's journal, written out, is not the file's";
  const DrawingState now = form.checkpoint();
  EXPECT_EQ(encoded(replayedTo(file.journals, SIZE_MAX)), encoded(now));
  EXPECT_EQ(history.at(history.steps()).canvas.tile(9, 6), now.canvas.tile(9, 6)) << "the history copied the picture";
}

TEST_F(Recorded, MomentsKeepTheirTimeAndStrokesTheirEnds) {
  stroke(50, 50, 300, 80, 12);
  form.mnuLINEb_Click();
  stroke(300, 300, 20, 200, 20);
  ASSERT_EQ(history.strokeEnds().size(), 2u);
  EXPECT_EQ(history.ticksBefore(history.strokeEnds()[0]), 12u);
  EXPECT_EQ(history.ticksBefore(history.strokeEnds()[1]), 32u);
  // Each tick is the call at its moment, and the moment after it has one more done.
  const std::uint64_t ticks = history.ticksBefore(history.steps());
  ASSERT_EQ(ticks, 32u);
  for (std::uint64_t t = 0; t < ticks; ++t) {
    const std::size_t step = history.stepAtTick(t);
    EXPECT_EQ(history.ticksBefore(step), t);
    EXPECT_EQ(history.ticksBefore(step + 1), t + 1);
  }
  EXPECT_EQ(history.stepAtTick(ticks), history.steps());
  EXPECT_EQ(history.stepAtTick(ticks + 1000), history.steps());
  // The first stroke's end is after its twelve ticks, before the next stroke's first.
  EXPECT_GT(history.strokeEnds()[0], history.stepAtTick(11));
  EXPECT_LT(history.strokeEnds()[0], history.stepAtTick(12));
}

}  // namespace
