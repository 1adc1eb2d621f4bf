// The picture formats, and the dialog rows and file names derived from them.
#include "pictureformats.h"

#include <algorithm>
#include <cctype>

namespace {

// Lower-cases byte by byte through unsigned char, so bytes above 0x7F reach std::tolower as
// non-negative values; in the default C locale only the ASCII letters A to Z change.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The ending after the name's last dot, lower-cased; nothing without a dot.
std::optional<std::string> endingOf(std::string_view path) {
  // Only '/' separates folders here, so a dot in a folder name is never taken for an ending:
  // "dir.v2/photo" gives nothing, "a/b.JPG" gives "jpg", and "x." gives an empty ending rather
  // than nothing.
  const std::string_view name = path.substr(path.find_last_of('/') + 1);  // npos + 1 is 0
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return lower(name.substr(dot + 1));
}

bool has(const std::vector<std::string>& endings, const std::string& ending) {
  return std::find(endings.begin(), endings.end(), ending) != endings.end();
}

}  // namespace

// Built once on first use and handed out by reference, so the pointers openedFormatNamed returns
// stay valid for the rest of the run.
const std::vector<PictureFormatInfo>& pictureFormats() {
  // The first three rows keep the places the Open dialog's first three always had.
  static const std::vector<PictureFormatInfo> formats = {
      {PictureFormat::Bmp, "bmp", "image/bmp", "Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", {"bmp", "dib"}, {"bmp"}, true},
      {PictureFormat::Gif, "gif", "image/gif", "GIF(*.gif)", {"gif"}, {}, true},
      {PictureFormat::Jpeg, "jpeg", "image/jpeg", "JPEG(*.jpg)", {"jpg", "jpeg", "jpe", "jfif"}, {"jpg", "jpeg"}, true},
      {PictureFormat::Png, "png", "image/png", "PNG(*.png)", {"png"}, {"png"}, true},
      {PictureFormat::Webp, "webp", "image/webp", "WebP(*.webp)", {"webp"}, {}, false},
      {PictureFormat::Tiff, "tiff", "image/tiff", "TIFF(*.tif)", {"tif", "tiff"}, {}, false},
  };
  return formats;
}

// This order is the Save rows' order: row 1 PNG, row 2 BMP, row 3 JPEG, which saveTarget maps back
// by the same index.
std::span<const PictureFormat> savedFormats() {
  // PNG first: it keeps every pixel, and every program reads it.
  static constexpr PictureFormat saved[] = {PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Jpeg};
  return saved;
}

// Every PictureFormat value has a row in the table, so the search always finds one.
const PictureFormatInfo& pictureFormat(PictureFormat format) {
  const auto& formats = pictureFormats();
  return *std::find_if(formats.begin(), formats.end(), [&](const auto& f) { return f.format == format; });
}

// Exact, case-sensitive comparison with the decoder column; no row's decoder is "jpg" or "tif",
// only "jpeg" and "tiff".
const PictureFormatInfo* openedFormatNamed(std::string_view decoder) {
  for (const PictureFormatInfo& format : pictureFormats())
    if (format.decoder == decoder) return &format;
  return nullptr;
}

const FileFilter& recordingFilter() {
  static const FileFilter row{"Mirvaneの記録(*.mirvane)", {"mirvane"}};
  return row;
}

std::string recordingName(std::string path) {
  const std::string ending = ".mirvane";
  // Only the path's characters are lower-cased, since the ending is already lower case:
  // "x.MIRVANE" is kept as it is, while "x.mirvane.png" becomes "x.mirvane.png.mirvane".
  const bool ends = path.size() >= ending.size() &&
                    std::equal(ending.begin(), ending.end(), path.end() - static_cast<std::ptrdiff_t>(ending.size()),
                               [](char e, char c) { return e == std::tolower(static_cast<unsigned char>(c)); });
  return ends ? path : path + ending;
}

std::vector<FileFilter> openFilters(const std::function<bool(const std::string& decoder)>& canRead) {
  std::vector<FileFilter> rows;
  for (const PictureFormatInfo& format : pictureFormats())
    if (format.everywhere || canRead(format.decoder)) rows.push_back({format.description, format.endings});
  rows.push_back(recordingFilter());
  rows.push_back({"すべてのﾌｧｲﾙ(*.*)", {}});
  return rows;
}

int openFilterIndex(std::string_view lastFile, const std::vector<FileFilter>& rows) {
  if (lastFile.empty()) return 0;
  // The rule the first three rows always had: the name's last three characters.
  const std::string lastThree = lower(lastFile.substr(lastFile.size() - std::min<std::size_t>(3, lastFile.size())));
  const std::optional<std::string> ending =
      lastThree == "gif" || lastThree == "jpg" ? std::optional(lastThree) : endingOf(lastFile);
  // With no ending the loop never runs; the every-file row has no endings, so it is never matched
  // here.
  for (std::size_t i = 0; ending && i < rows.size(); ++i)
    if (has(rows[i].endings, *ending)) return static_cast<int>(i) + 1;
  return 1;
}

std::vector<FileFilter> saveFilters() {
  std::vector<FileFilter> rows;
  for (const PictureFormat saved : savedFormats()) {
    const PictureFormatInfo& format = pictureFormat(saved);
    // savedEndings, not endings, so only the endings saveTarget accepts are offered: "bmp" but not
    // "dib".
    rows.push_back({format.description, format.savedEndings});
  }
  return rows;
}

std::optional<SaveTarget> saveTarget(const std::string& path, int row) {
  const std::span<const PictureFormat> saved = savedFormats();
  // The row is clamped to 1 to 3, so 0 or an out-of-range row picks the nearest end.
  const PictureFormatInfo& chosen = pictureFormat(saved[std::clamp(row, 1, static_cast<int>(saved.size())) - 1]);
  const std::optional<std::string> ending = endingOf(path);
  // Example: "pic" with row 3 becomes "pic.jpg" as JPEG.
  if (!ending) return SaveTarget{path + "." + chosen.savedEndings.front(), chosen.format};
  for (const PictureFormat format : saved)
    if (has(pictureFormat(format).savedEndings, *ending)) return SaveTarget{path, format};
  return std::nullopt;
}
