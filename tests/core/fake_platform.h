// A platform that records what the window asks of it and answers dialogs from a
// script, so the window's behaviour runs without any toolkit.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

struct FakePlatform : Platform {
  // Recorded.
  std::string caption;
  // Counts every setCaption call, even one that writes the same text again, so a test can tell a
  // repeated write from none.
  int captionWrites = 0;
  bool ticking = false;
  int timerInterval = 0;
  int tickingCalls = 0;
  // Holds the last state set for each menu item; an item never set is absent from the map.
  std::map<MenuItem, bool> checks;
  std::string font;
  int busyOn = 0, busyOff = 0;
  // One entry per setInputEnabled call, in call order, so a test can check that disabling was
  // followed by enabling.
  std::vector<bool> inputEnabled;
  float left = 0, top = 0;
  int unloads = 0;
  std::vector<std::string> messages;
  std::vector<OpenFileRequest> openRequests;
  std::vector<std::string> loads;
  // Each holdsFiles query is recorded; the answer depends on the folder alone, never on the
  // patterns.
  std::vector<std::pair<std::string, std::string>> foldersSearched;  // folder, patterns
  std::vector<SaveFileRequest> saveRequests;
  struct Saved {
    std::string path;
    PictureFormat format;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Saved> saves;
  std::optional<TiledImage> clipboard;  // the share the clipboard keeps
  std::vector<std::array<std::int32_t, 16>> customColoursShown;
  std::vector<std::int32_t> coloursShown;
  int aboutShown = 0;
  std::vector<Link> links;

  // Scripted.
  SizeF window{416, 459}, screen{1920, 1080};
  // Once these run out, MsgBox answers kAnswerNo.
  std::deque<int> answers;                              // MsgBox results
  std::deque<std::optional<std::string>> chosenFiles;   // open dialog results
  std::deque<std::optional<SaveFileChoice>> saveChoices;  // save dialog results
  bool saveSucceeds = true;
  std::vector<std::string> foldersWithPictures;
  std::vector<std::string> readableFormats;
  SharedPicture onClipboard;  // what a paste finds
  // By default every load fails, so an open reports failure until a test sets this.
  std::function<std::optional<Bitmap>(const std::string&)> loader = [](const std::string&) {
    return std::optional<Bitmap>{};
  };
  // Each entry plays one dialog by editing the colour request and the custom colours; with none
  // queued the dialog counts as cancelled and both stay untouched.
  std::deque<std::function<void(CHOOSECOLOR&, std::array<std::int32_t, 16>&)>> colourDialogs;

  void setCaption(const std::string& text) override {
    caption = text;
    ++captionWrites;
  }
  void setTicking(bool wanted, int intervalMs) override {
    ticking = wanted;
    timerInterval = intervalMs;
    ++tickingCalls;
  }
  void setChecked(MenuItem item, bool checked) override { checks[item] = checked; }
  void setFont(const std::string& family, int points) override { font = family + " " + std::to_string(points); }
  // Each call raises one of the two counters, so balanced calls leave them equal.
  void setBusy(bool busy) override { ++(busy ? busyOn : busyOff); }
  void setInputEnabled(bool enabled) override { inputEnabled.push_back(enabled); }
  SizeF windowSize() override { return window; }
  SizeF screenSize() override { return screen; }
  void moveWindow(float l, float t) override {
    left = l;
    top = t;
  }
  std::string appPath() override { return "/opt/mirvane"; }
  std::string picturesPath() override { return "/home/u/Pictures"; }
  bool holdsFiles(const std::string& folder, const std::string& patterns) override {
    foldersSearched.emplace_back(folder, patterns);
    // True only for a folder listed exactly in foldersWithPictures.
    return std::find(foldersWithPictures.begin(), foldersWithPictures.end(), folder) != foldersWithPictures.end();
  }
  bool canRead(const std::string& format) override {
    return std::find(readableFormats.begin(), readableFormats.end(), format) != readableFormats.end();
  }
  void unload() override { ++unloads; }

  int MsgBox(const std::string& prompt, int style, const std::string& title) override {
    // Recorded as "prompt|style|title" before the answer is taken, so a message is kept even when
    // no answer is queued.
    messages.push_back(prompt + "|" + std::to_string(style) + "|" + title);
    if (answers.empty()) return kAnswerNo;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> GetOpenFileName(const OpenFileRequest& request) override {
    // Each dialog override records its request first, then takes the front of its deque; with the
    // deque empty it answers as a cancelled dialog, with no file.
    openRequests.push_back(request);
    if (chosenFiles.empty()) return std::nullopt;
    auto f = chosenFiles.front();
    chosenFiles.pop_front();
    return f;
  }
  // Benchmarks put the real loader here.
  std::optional<TiledImage> LoadPicture(const std::string& path) override {
    // The path is recorded even when the load fails; a loaded bitmap becomes tiles with white as
    // the back colour.
    loads.push_back(path);
    const std::optional<Bitmap> picture = loader(path);
    if (!picture) return std::nullopt;
    return toTiles(*picture, toRGB32(Canvas::kWhite));
  }
  std::optional<SaveFileChoice> GetSaveFileName(const SaveFileRequest& request) override {
    saveRequests.push_back(request);
    if (saveChoices.empty()) return std::nullopt;
    auto c = saveChoices.front();
    saveChoices.pop_front();
    return c;
  }
  bool SavePicture(const std::string& path, PictureFormat format, const TiledImage& picture,
                   std::uint32_t back) override {
    // A failing save records nothing in saves.
    if (!saveSucceeds) return false;
    // Only the pixels are kept, flattened with the back colour the caller passes.
    saves.push_back({path, format, picture.toBitmap(back).pixels});
    return true;
  }
  // The back colour is ignored; the picture is stored by assignment.
  void setClipboardPicture(const TiledImage& picture, std::uint32_t) override { clipboard = picture; }
  SharedPicture clipboardPicture() override { return onClipboard; }
  void ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& custom) override {
    // Recorded before any scripted answer runs, so these show what the dialog was offered, not
    // what it returned.
    coloursShown.push_back(cc.rgbResult);
    customColoursShown.push_back(custom);
    if (colourDialogs.empty()) return;  // Cancel
    colourDialogs.front()(cc, custom);
    colourDialogs.pop_front();
  }
  void showAbout() override { ++aboutShown; }
  void openLink(Link link) override { links.push_back(link); }
};
