// Recordings: a session written to a .mirvane file and read back holds the same
// moments; a hostile, cut-short or damaged file is refused as a whole and changes
// nothing; mirvane-replay writes the canvas a recording ends with, or had at a
// moment, as a picture that decodes to the same pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "animation.h"
#include "history.h"
#include "recordingfile.h"
#include "sessions.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Recorded : Journaled {
  History history{&sink};

  void SetUp() override {
    Journaled::SetUp();
    form.keepJournal(history);
    for (const Session& s : kSessions) s.run(*this);
  }
};

TEST_F(Recorded, WrittenAndReadBackHoldsTheSameMoments) {
  const Bytes file = recording::write(history.journals());
  const recording::Journals journals = recording::read(file);
  EXPECT_EQ(journals, history.journals());
  History opened;
  opened.open(journals);
  ASSERT_EQ(opened.steps(), history.steps());
  EXPECT_EQ(encoded(opened.at(opened.steps())), encoded(form.checkpoint()));
  for (std::size_t step : {std::size_t{0}, history.strokeEnds().at(3), history.steps() / 2})
    EXPECT_EQ(encoded(opened.at(step)), encoded(history.at(step)));
  // Compressed: well below the journals' own size.
  std::size_t raw = 0;
  for (const Bytes& j : journals) raw += j.size();
  EXPECT_LT(file.size() * 2, raw);
}

// ---- Bad recordings ------------------------------------------------------------------

Bytes withByte(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// A frame around records, as the journal writes it.
Bytes framed(Bytes journalBytes, const Bytes& payload) {
  journal::writeFrame(journalBytes, payload);
  return journalBytes;
}

struct Bad {
  const char* name;
  Bytes file;
};

std::vector<Bad> badRecordings(const recording::Journals& good) {
  const Bytes file = recording::write(good);
  const Bytes& first = good.front();
  const std::size_t checkpointEnd = journal::readFrames(first).payloads.at(0).size() + journal::kHeaderSize + 8;
  const Bytes header(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(checkpointEnd));

  // A picture of 10000 x 10000 pixels, past the budget, in a few bytes of runs.
  Bytes huge;
  journal::Writer w(huge);
  w.u8(static_cast<std::uint8_t>(journal::Kind::OpenData));
  w.u8(1);
  w.varint(10000);
  w.varint(10000);
  w.u8(1);
  w.varint(100000000);
  w.u32(0xFFFFFFFF);
  w.u8(0);
  // A second checkpoint where only calls belong.
  Bytes checkpointAgain(first.begin() + journal::kHeaderSize + 8, first.begin() + static_cast<std::ptrdiff_t>(checkpointEnd));

  Bytes sizeTooLarge = file, tooMuch = file;
  sizeTooLarge[16] ^= 1;  // the body's size, one more or less than it is
  tooMuch[19] = 0x40;     // 2^30 and more
  return {
      {"an empty file", {}},
      {"the header alone", cut(file, recording::kHeaderSize)},
      {"cut short at half", cut(file, file.size() / 2)},
      {"the last byte missing", cut(file, file.size() - 1)},
      {"a byte more after the stream", [&] {
         Bytes b = file;
         b.push_back(0);
         return b;
       }()},
      {"another magic", withByte(file, 0, 'm')},
      {"a newer version", withByte(file, 8, 2)},
      {"flags this version has not", withByte(file, 10, 1)},
      {"a size that is not the body's", sizeTooLarge},
      {"a size past 1 GiB", tooMuch},
      {"a checksum that does not match", withByte(file, 20, file[20] ^ 0x10)},
      {"a damaged stream", withByte(file, file.size() / 2, file[file.size() / 2] ^ 0x55)},
      {"a picture file", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}},
      {"no journal", recording::write({})},
      {"a journal cut short", recording::write({good.front(), cut(good.back(), good.back().size() - 3)})},
      {"a journal with bytes after its last frame", recording::write({good.front(), [&] {
         Bytes b = good.back();
         b.push_back(0);
         return b;
       }()})},
      {"a journal of another version", recording::write({withByte(first, 8, 9)})},
      {"a journal without its checkpoint", recording::write({cut(first, journal::kHeaderSize)})},
      {"a journal that starts with a call",
       recording::write({framed(cut(first, journal::kHeaderSize), {static_cast<std::uint8_t>(journal::Kind::Tick)})})},
      {"a picture past the canvas's budget", recording::write({framed(header, huge)})},
      {"a checkpoint among the calls", recording::write({framed(header, checkpointAgain)})},
      {"an unknown record", recording::write({framed(header, {0x7F})})},
  };
}

// Opens as the program does: the file read, its journals replayed, and only
// then made the history.
void open(History& history, const Bytes& file) { history.open(recording::read(file)); }

TEST_F(Recorded, BadRecordingsAreRefusedAndChangeNothing) {
  History history;
  open(history, recording::write(this->history.journals()));
  const auto journals = history.journals();
  const auto end = encoded(history.at(history.steps()));
  for (const Bad& bad : badRecordings(journals)) {
    SCOPED_TRACE(bad.name);
    EXPECT_THROW(open(history, bad.file), journal::Damaged);
    EXPECT_EQ(history.journals(), journals);
    EXPECT_EQ(encoded(history.at(history.steps())), end);
  }
}

// Bytes changed at random in the journals, behind a whole container: each is
// refused or replays, and a refused one changes nothing. A bit changed in the
// file itself is refused, or else reads back exactly what was written.
TEST_F(Recorded, FuzzedRecordingsAreRefusedOrReplayed) {
  const recording::Journals good = history.journals();
  History target;
  target.open(good);
  const auto end = encoded(target.at(target.steps()));
  std::mt19937 random(7);
  int refused = 0, fileRefused = 0;
  for (int round = 0; round < 200; ++round) {
    recording::Journals journals = good;
    Bytes& j = journals[random() % journals.size()];
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
      j[journal::kHeaderSize + random() % (j.size() - journal::kHeaderSize)] ^= static_cast<std::uint8_t>(1 + random() % 255);
    try {
      target.open(journals);
      target.open(good);
    } catch (const journal::Damaged&) {
      ++refused;
      ASSERT_EQ(encoded(target.at(target.steps())), end);
    }
    // Deflate does not use every bit of its stream, so a flip may read back the
    // very journals written; one that changes what the file holds, the
    // checksums refuse.
    Bytes file = recording::write(good);
    file[recording::kHeaderSize + random() % (file.size() - recording::kHeaderSize)] ^= 0x20;
    try {
      EXPECT_EQ(recording::read(file), good) << "round " << round;
    } catch (const journal::Damaged&) {
      ++fileRefused;
    }
  }
  EXPECT_GT(refused, 100);      // the frames' checksums catch most
  EXPECT_GT(fileRefused, 190);  // nearly every bit of the stream counts
}

// ---- The replay tool -----------------------------------------------------------------

// A folder of this run's own under the temporary folder, removed at exit: the
// same test run at once by another build must not write the same files.
const std::filesystem::path& scratch() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string name = (std::filesystem::path(testing::TempDir()) / "mirvane-recording-XXXXXX").string();
      if (!mkdtemp(name.data())) throw std::runtime_error("no temporary folder: " + name);
      path = name;
    }
    ~Folder() { std::filesystem::remove_all(path); }
  };
  static const Folder folder;
  return folder.path;
}

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun replayTool(const std::string& arguments) {
  const auto& dir = scratch();
  const std::string out = (dir / "tool.out").string(), err = (dir / "tool.err").string();
  const int status = std::system((std::string(MIRVANE_REPLAY) + " " + arguments + " >" + out + " 2>" + err).c_str());
  const auto slurp = [](const std::string& f) {
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::string saved(const Bytes& bytes, const std::string& name) {
  const std::string path = (scratch() / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::uint32_t> pixelsOf(const std::string& png) {
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    out.insert(out.end(), row, row + image.width());
  }
  return out;
}

TEST_F(Recorded, TheToolWritesTheCanvasOfTheEndOrOfAMoment) {
  const std::string file = saved(recording::write(history.journals()), "good.mirvane");
  const std::string png = (scratch() / "out.png").string();
  std::remove(png.c_str());
  ASSERT_EQ(replayTool(file + " --png " + png).status, 0);
  EXPECT_EQ(pixelsOf(png), form.canvas().Image().pixels);

  const std::uint64_t tick = history.ticksBefore(history.strokeEnds().at(2));
  const double seconds = static_cast<double>(tick) / 20 + 0.01;
  ASSERT_EQ(replayTool(file + " --png " + png + " --at " + std::to_string(seconds)).status, 0);
  const Bitmap then = history.at(history.stepAtTick(tick)).canvas.toBitmap(toRGB32(Canvas::kWhite));
  EXPECT_EQ(pixelsOf(png), then.pixels);
  EXPECT_NE(then.pixels, form.canvas().Image().pixels);
}

Bytes contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Recorded, TheToolWritesTheAnimationTheWindowWrites) {
  const std::string file = saved(recording::write(history.journals()), "good.mirvane");
  const std::string out = (scratch() / "making.png").string();
  for (const double speed : {1.0, 4.0}) {
    std::remove(out.c_str());
    const std::string arguments = file + " --animation " + out + (speed == 1 ? "" : " --speed 4");
    ASSERT_EQ(replayTool(arguments).status, 0) << arguments;
    EXPECT_EQ(contentsOf(out), animation::write(history, speed).value()) << arguments;
  }
}

TEST(ReplayTool, HelpBadArgumentsAndBadRecordings) {
  const ToolRun help = replayTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: mirvane-replay RECORDING --png OUT.png")) << help.out;
  for (const char* args : {"", "x.mirvane", "x.mirvane --png", "x.mirvane --png o.png --at -1", "--frobnicate",
                           "x.mirvane --png o.png --animation a.png", "x.mirvane --animation a.webp",
                           "x.mirvane --animation a.png --speed 0", "x.mirvane --png o.png --speed 4",
                           "x.mirvane --animation a.png --at 3"})
    EXPECT_EQ(replayTool(args).status, 2) << args;
  const std::string png = (scratch() / "never.png").string();
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, Bytes>>{
           {"empty.mirvane", {}}, {"picture.mirvane", {0x89, 'P', 'N', 'G'}}}) {
    const ToolRun bad = replayTool(saved(bytes, name) + " --png " + png);
    EXPECT_EQ(bad.status, 1) << name;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(png));
  }
  EXPECT_EQ(replayTool("/nonexistent/x.mirvane --png " + png).status, 1);
}

}  // namespace
