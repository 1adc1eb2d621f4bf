// The browser's Platform. Each operation is a few lines of the page's script
// (shell.js holds the larger parts: the dialogs, decoding and downloads); the
// dialogs are EM_ASYNC_JS, so the core waits for them as it does on the desktop.
#include "webplatform.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "bmpwriter.h"
#include "recordingbody.h"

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
// Takes what a source holds (the chosen file, or what was pasted or dropped) for
// the calls below; false when it held nothing.
EM_ASYNC_JS(int, js_hold, (const char* source), { return await Mirvane.hold(UTF8ToString(source)); });
// Its first bytes, at most count, into start; gives how many there were.
EM_ASYNC_JS(int, js_readStart, (std::uint8_t* start, int count), {
  const bytes = await Mirvane.readStart(count);
  HEAPU8.set(bytes, start);
  return bytes.length;
});
// The bytes from the offset on, inflated as one zlib stream that ends with them,
// in memory of its own (malloc) with their count in length; null when the
// stream is damaged or gives more than size bytes.
EM_ASYNC_JS(std::uint8_t*, js_inflate, (double from, double size, int* length), {
  const bytes = await Mirvane.inflate(from, size);
  if (bytes === null) return 0;
  const at = _malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, at);
  HEAP32[length >> 2] = bytes.length;
  return at;
});
// Decodes what is held as a picture and keeps it for js_fillPixels; gives its
// width and stores its height, or gives -1 when it is no picture it can read.
EM_ASYNC_JS(int, js_decode, (double maxBytes, int* height), {
  const size = await Mirvane.decode(maxBytes);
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

// The browser decodes what is held; the picture then meets the budget of the
// canvas, as the desktop's loader has it meet, before its pixels are copied in.
std::optional<TiledImage> decoded(const Canvas& canvas) {
  int height = 0;
  const int width = js_decode(kMaxFileBytes, &height);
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

// The chooser is offered the endings of every row but every file's, which has
// none: a browser's chooser has one list of types.
std::optional<std::string> WebPlatform::GetOpenFileName(const OpenFileRequest& request) {
  std::string accept;  // ".bmp,.dib,.gif,...,.mirvane"
  for (const FileFilter& row : request.filters)
    for (const std::string& ending : row.endings) accept += (accept.empty() ? "." : ",.") + ending;
  char* name = js_chooseFile(accept.c_str());
  if (name == nullptr) return std::nullopt;
  return takeString(name);
}


// A recording is told by its first bytes, whatever its name says, as on the
// desktop; anything else is decoded as a picture.
std::optional<TiledImage> WebPlatform::takeIn(const char* source, bool& found) {
  found = js_hold(source) != 0;
  if (!found) return std::nullopt;
  std::uint8_t start[recording::kHeaderSize];
  const int count = js_readStart(start, static_cast<int>(sizeof start));
  const std::span<const std::uint8_t> first(start, static_cast<std::size_t>(count));
  if (recording::startsRecording(first)) return openRecording(first);
  return decoded(*canvas_);
}

// The browser inflates; the header and the body are checked and the journals
// replayed whole here, as on the desktop, before the recording is offered.
std::optional<TiledImage> WebPlatform::openRecording(std::span<const std::uint8_t> start) {
  try {
    const recording::Header header = recording::readHeader(start);
    int length = 0;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> body(
        js_inflate(recording::kHeaderSize, static_cast<double>(header.size), &length), &std::free);
    if (!body) return std::nullopt;
    auto making = std::make_unique<History>();
    making->open(recording::journalsOf(header, {body.get(), static_cast<std::size_t>(length)}));
    TiledImage last = making->at(making->steps()).canvas;
    offered_ = std::move(making);
    return last;
  } catch (const journal::Damaged&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

// The name is the chosen file's; the page keeps the file itself.
std::optional<TiledImage> WebPlatform::LoadPicture(const std::string&) {
  bool found = false;
  return takeIn("file", found);
}

// Without the memory to take it, a picture there is one that cannot be opened.
SharedPicture WebPlatform::sharedPicture(const char* source) {
  SharedPicture shared{SharedPicture::Kind::Data, {}, {}};
  bool found = true;
  try {
    shared.picture = takeIn(source, found);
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
