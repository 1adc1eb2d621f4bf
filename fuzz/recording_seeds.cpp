// Writes the recording fuzzer's seeds into a folder: a few short sessions at the
// drawing window, each as a whole recording and as its body alone.
#include <fstream>
#include <string>

#include "history.h"
#include "recordingfile.h"
#include "replay.h"

namespace {

// A path that cannot be opened leaves no file, and nothing reports it.
void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // The one argument is the folder; any other count ends with status 2 before anything is written.
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  // Each session gets its own window and history, so each recording holds that session alone.
  for (int session = 0; session < 3; ++session) {
    QuietPlatform platform;
    frmMAIN form(platform, Bitmap{});
    form.Form_Load();
    // The width is 64, 104 and 144 for sessions 0, 1 and 2.
    form.Form_Resize(64 + 40 * session, 48);
    History history;
    form.keepJournal(history);
    // Session n draws n + 1 strokes, each with four moves and a timer tick after each move.
    for (int stroke = 0; stroke <= session; ++stroke) {
      form.Form_MouseDown(kLeftButton, 0, 5.0f + stroke, 7);
      for (int tick = 0; tick < 4; ++tick) {
        form.Form_MouseMove(kLeftButton, 0, 30.0f + 3 * tick, 20.5f + stroke);
        form.tmrCALL_Timer();
      }
      form.Form_MouseUp(kLeftButton, 0, 40, 30);
    }
    // Session 1 adds a menu command, and session 2 opens a 2×2 picture over white.
    if (session == 1) form.mnuLINEc_Click();
    if (session == 2) form.openPictureData(
        toTiles(Bitmap{2, 2, {0xFF00FF00u, 0xFFFFFFFFu, 0xFF000000u, 0xFF0000FFu}}, toRGB32(Canvas::kWhite)));
    form.Form_KeyDown(kKeyUp, 0);
    form.mnuEDITUNDO_Click();
    // For session 1 the files are session1.mirvane and session1.body.
    save(folder + "/session" + std::to_string(session) + ".mirvane", recording::write(history.journals()));
    save(folder + "/session" + std::to_string(session) + ".body", recording::bodyOf(history.journals()));
  }
  return 0;
}
