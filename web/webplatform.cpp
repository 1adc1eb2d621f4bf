// The browser's Platform. Each operation is a few lines of the page's script
// (shell.js holds the larger parts: the dialogs, decoding and downloads); the
// dialogs are EM_ASYNC_JS, so the core waits for them as it does on the desktop.
#include "webplatform.h"

#include <emscripten.h>

#include <cstdlib>
#include <new>

#include "bmpwriter.h"

namespace {

// The largest file a picture we would open can come in (4 bytes a pixel of the
// budget, and room for a header), as on the desktop: bigger ones are not read.
constexpr double kMaxFileBytes = static_cast<double>((Canvas::kMaxPixels * 4) + (std::int64_t{16} << 20));

// clang-format off
EM_JS(void, js_setCaption, (const char* text), { Mirvane.setCaption(UTF8ToString(text)); });
EM_JS(void, js_setChecked, (int item, int checked), { Mirvane.setChecked(item, !!checked); });
EM_JS(void, js_setBusy, (int busy), { Mirvane.setBusy(!!busy); });
EM_JS(void, js_setInputEnabled, (int enabled), { Mirvane.setInputEnabled(!!enabled); });
EM_JS(double, js_windowWidth, (), { return window.outerWidth; });
EM_JS(double, js_windowHeight, (), { return window.outerHeight; });
EM_JS(double, js_screenWidth, (), { return screen.width; });
EM_JS(double, js_screenHeight, (), { return screen.height; });
EM_JS(int, js_canRead, (const char* format), { return Mirvane.canRead(UTF8ToString(format)); });
EM_JS(void, js_unload, (), { Mirvane.unload(); });
EM_JS(void, js_openLink, (int link), { Mirvane.openLink(link); });
EM_JS(void, js_copyToClipboard, (const void* pixels, int width, int height), {
  Mirvane.copyToClipboard(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
// Draws the decoded picture over the back colour (0xFFRRGGBB), as the desktop
// shows what a picture leaves transparent, into pixels.
EM_JS(void, js_fillPixels, (void* pixels, int width, int height, std::uint32_t back), {
  Mirvane.fillPixels(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, back);
});
EM_ASYNC_JS(int, js_ask, (const char* prompt, const char* title), {
  return await Mirvane.ask(UTF8ToString(prompt), UTF8ToString(title));
});
EM_ASYNC_JS(void, js_warn, (const char* prompt, const char* title), {
  await Mirvane.warn(UTF8ToString(prompt), UTF8ToString(title));
});
EM_ASYNC_JS(char*, js_chooseFile, (const char* accept), {
  const name = await Mirvane.chooseFile(UTF8ToString(accept));
  return name === null ? 0 : allocateUTF8(name);
});
// Decodes a picture (the chosen file, or one pasted or dropped) and keeps it for
// js_fillPixels; gives its width and stores its height, or gives -1 when it is
// no picture it can read, -2 when none was there at all.
EM_ASYNC_JS(int, js_decode, (const char* source, double maxBytes, int* height), {
  const size = await Mirvane.decode(UTF8ToString(source), maxBytes);
  if (typeof size === "number") return size;
  HEAP32[height >> 2] = size.height;
  return size.width;
});
EM_ASYNC_JS(char*, js_chooseSaveName, (const char* name, const char* rows, int row), {
  const chosen = await Mirvane.chooseSaveName(UTF8ToString(name), UTF8ToString(rows).split("\n"), row);
  return chosen === null ? 0 : allocateUTF8(chosen.row + "\n" + chosen.name);
});
EM_ASYNC_JS(int, js_download, (const char* name, const char* type, const void* data, int length, int width,
                               int height), {
  return await Mirvane.download(UTF8ToString(name), UTF8ToString(type),
                                HEAPU8.slice(data, data + length), width, height);
});
// The custom colours are copied out and back: the memory may move meanwhile.
EM_ASYNC_JS(int, js_chooseColour, (int colour, std::int32_t* custom), {
  const colours = HEAP32.slice(custom >> 2, (custom >> 2) + 16);
  const chosen = await Mirvane.chooseColour(colour, colours);
  HEAP32.set(colours, custom >> 2);
  return chosen === null ? -1 : chosen;
});
EM_ASYNC_JS(void, js_showAbout, (), { await Mirvane.showAbout(); });
// clang-format on

std::string takeString(char* text) {
  std::string s(text);
  std::free(text);
  return s;
}

// The page's pixels are bytes R, G, B, A; the core's are 0xFFRRGGBB words, read
// here row by row from the tiles.
std::vector<std::uint8_t> pagePixels(const TiledImage& picture, std::uint32_t back) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.width()) * picture.height() * 4);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(picture.width()));
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < picture.height(); ++y) {
    picture.readRow(y, row.data(), back);
    for (std::uint32_t p : row) {
      *out++ = static_cast<std::uint8_t>(p >> 16);
      *out++ = static_cast<std::uint8_t>(p >> 8);
      *out++ = static_cast<std::uint8_t>(p);
      *out++ = 0xFF;
    }
  }
  return rgba;
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

constexpr int kNoPicture = -2;

// The browser decodes; the picture then meets the budget of the canvas, as the
// desktop's loader has it meet, before its pixels are copied in. found tells
// whether there was a picture at all, decodable or not.
std::optional<TiledImage> decoded(const char* source, const Canvas& canvas, bool& found) {
  int height = 0;
  const int width = js_decode(source, kMaxFileBytes, &height);
  found = width != kNoPicture;
  if (width <= 0 || height <= 0 || !canvas.fits(width, height)) return std::nullopt;
  Bitmap picture{width, height, {}};
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  js_fillPixels(picture.pixels.data(), width, height, toRGB32(canvas.BackColor()));
  for (std::uint32_t& p : picture.pixels)  // bytes R, G, B, A to 0xFFRRGGBB
    p = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  return toTiles(picture, toRGB32(canvas.BackColor()));
}

}  // namespace

void WebPlatform::setCaption(const std::string& text) { js_setCaption(text.c_str()); }

// The timer itself is the page's (see main.cpp), which follows what is kept here
// after everything the core is handed.
void WebPlatform::setTicking(bool ticking, int intervalMs) {
  ticking_ = ticking;
  timerInterval_ = intervalMs;
}

void WebPlatform::setChecked(MenuItem item, bool checked) { js_setChecked(static_cast<int>(item), checked); }

// The page's style sheet names the Japanese gothic faces that stand in for the
// font asked for; there is nothing to set at run time.
void WebPlatform::setFont(const std::string&, int) {}

void WebPlatform::setBusy(bool busy) { js_setBusy(busy); }
void WebPlatform::setInputEnabled(bool enabled) { js_setInputEnabled(enabled); }
SizeF WebPlatform::windowSize() {
  return {static_cast<float>(js_windowWidth()), static_cast<float>(js_windowHeight())};
}
SizeF WebPlatform::screenSize() {
  return {static_cast<float>(js_screenWidth()), static_cast<float>(js_screenHeight())};
}
// A page cannot place the browser's window.
void WebPlatform::moveWindow(float, float) {}

// A page has no folders: the file chooser starts where the browser decides.
std::string WebPlatform::appPath() { return {}; }
std::string WebPlatform::picturesPath() { return {}; }
bool WebPlatform::holdsFiles(const std::string&, const std::string&) { return false; }

bool WebPlatform::canRead(const std::string& format) { return js_canRead(format.c_str()) != 0; }

void WebPlatform::unload() { js_unload(); }

int WebPlatform::MsgBox(const std::string& prompt, int style, const std::string& title) {
  if (style == kStyleYesNoQuestion) return js_ask(prompt.c_str(), title.c_str()) ? kAnswerYes : kAnswerNo;
  js_warn(prompt.c_str(), title.c_str());
  return kAnswerOk;
}

// The chooser is offered the endings of every picture row; every file has none,
// and the page does not read recordings. A browser's chooser has one list of types.
std::optional<std::string> WebPlatform::GetOpenFileName(const OpenFileRequest& request) {
  std::string accept;  // ".bmp,.dib,.gif,..."
  for (const FileFilter& row : request.filters)
    if (row.description != recordingFilter().description)
      for (const std::string& ending : row.endings) accept += (accept.empty() ? "." : ",.") + ending;
  char* name = js_chooseFile(accept.c_str());
  if (name == nullptr) return std::nullopt;
  return takeString(name);
}


// The name is the chosen file's; the page keeps the file itself.
std::optional<TiledImage> WebPlatform::LoadPicture(const std::string&) {
  bool found = false;
  return decoded("file", *canvas_, found);
}

// Without the memory to take it, a picture there is one that cannot be opened.
SharedPicture WebPlatform::sharedPicture(const char* source) {
  SharedPicture shared{SharedPicture::Kind::Data, {}, {}};
  bool found = true;
  try {
    shared.picture = decoded(source, *canvas_, found);
  } catch (const std::bad_alloc&) {
  }
  if (!found) shared.kind = SharedPicture::Kind::Nothing;
  return shared;
}

std::optional<SaveFileChoice> WebPlatform::GetSaveFileName(const SaveFileRequest& request) {
  std::string rows;
  for (const FileFilter& f : request.filters) rows += (rows.empty() ? "" : "\n") + f.description;
  char* chosen = js_chooseSaveName(baseName(request.initialDir).c_str(), rows.c_str(), request.filterIndex);
  if (chosen == nullptr) return std::nullopt;
  const std::string answer = takeString(chosen);
  const std::size_t newline = answer.find('\n');
  return SaveFileChoice{answer.substr(newline + 1), std::atoi(answer.substr(0, newline).c_str())};
}

// The picture goes out as a download under the chosen name; the browser decides
// where it lands. PNG and JPEG are encoded by the browser, BMP by the core's
// writer, which the desktop shares.
bool WebPlatform::SavePicture(const std::string& path, PictureFormat format, const TiledImage& picture,
                              std::uint32_t back) {
  std::vector<std::uint8_t> data;
  const char* type = pictureFormat(format).mimeType.c_str();
  if (format == PictureFormat::Bmp) {
    const bool written = writeBmp(picture, back, [&data](const char* bytes, std::size_t count) {
      data.insert(data.end(), bytes, bytes + count);
      return true;
    });
    if (!written) return false;
  } else {
    data = pagePixels(picture, back);
  }
  return js_download(baseName(path).c_str(), type, data.data(), static_cast<int>(data.size()), picture.width(),
                     picture.height()) != 0;
}

void WebPlatform::setClipboardPicture(const TiledImage& picture, std::uint32_t back) {
  const std::vector<std::uint8_t> rgba = pagePixels(picture, back);
  js_copyToClipboard(rgba.data(), picture.width(), picture.height());
}

SharedPicture WebPlatform::clipboardPicture() { return sharedPicture("clipboard"); }

void WebPlatform::ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) {
  const int chosen = js_chooseColour(cc.rgbResult, customColours.data());
  if (chosen >= 0) cc.rgbResult = chosen;
}

void WebPlatform::showAbout() { js_showAbout(); }

void WebPlatform::openLink(Link link) { js_openLink(static_cast<int>(link)); }
