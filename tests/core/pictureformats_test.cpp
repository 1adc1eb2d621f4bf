// The one table of picture formats, and what is derived from it beyond the
// dialogs' rows (share_test.cpp): the Open dialog's next row, and the desktop
// entry's list of the types the program opens.
#include "pictureformats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// The description of the row the next Open selects after lastFile, or "" for
// the dialog's own first row (index 0).
std::string nextOpenRow(const std::string& lastFile, const std::vector<std::string>& readable) {
  const std::vector<FileFilter> rows = openFilters([&](const std::string& decoder) {
    return std::find(readable.begin(), readable.end(), decoder) != readable.end();
  });
  const int index = openFilterIndex(lastFile, rows);
  return index == 0 ? "" : rows.at(static_cast<std::size_t>(index) - 1).description;
}

}  // namespace

// The last three characters pick GIF and JPEG, as they always have; other
// endings pick the row that names them, where that row is offered.
TEST(PictureFormats, NextOpenRowFollowsTheLastFile) {
  const std::string bmp = "Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", gif = "GIF(*.gif)", jpeg = "JPEG(*.jpg)", png = "PNG(*.png)",
                    webp = "WebP(*.webp)", tiff = "TIFF(*.tif)", recording = "Mirvaneの記録(*.mirvane)";
  const std::vector<std::string> none, extras = {"webp", "tiff"};
  struct Case {
    const char* lastFile;
    const std::vector<std::string>& readable;
    std::string row;
  } cases[] = {
      {"", none, ""},
      {"/p/a.gif", none, gif},
      {"/p/b.GiF", none, gif},
      {"/p/ends-in-gif", none, gif},  // the three characters, not the ending
      {"/p/c.jpg", none, jpeg},
      {"/p/d.JPG", none, jpeg},
      {"/p/e.bmp", none, bmp},
      {"/p/f.dib", none, bmp},
      {"/p/g.jpeg", none, jpeg},
      {"/p/h.JPE", none, jpeg},
      {"/p/i.jfif", none, jpeg},
      {"/p/j.png", none, png},
      {"/p/k.webp", extras, webp},
      {"/p/k.webp", none, bmp},  // no WebP row to select
      {"/p/l.tif", extras, tiff},
      {"/p/m.TIFF", extras, tiff},
      {"/p/m.tiff", none, bmp},
      {"/p/n.svg", extras, bmp},
      {"/p/r.mirvane", none, recording},
      {"/p/s.MIRVANE", extras, recording},
      {"/p/no-ending", none, bmp},
      {"/p.png/no-ending", none, bmp},
      {"/p/o.png.txt", none, bmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastFile);
    EXPECT_EQ(nextOpenRow(c.lastFile, c.readable), c.row);
  }
}

#ifdef MIRVANE_DESKTOP_ENTRY
// The desktop entry announces exactly the types every build opens.
TEST(PictureFormats, DesktopEntryListsTheTypesOpenedEverywhere) {
  std::ifstream entry(MIRVANE_DESKTOP_ENTRY);
  ASSERT_TRUE(entry) << MIRVANE_DESKTOP_ENTRY;
  std::set<std::string> listed;
  for (std::string line; std::getline(entry, line);)
    if (line.starts_with("MimeType=")) {
      std::istringstream types(line.substr(9));
      for (std::string type; std::getline(types, type, ';');)
        if (!type.empty()) listed.insert(type);
    }
  std::set<std::string> opened;
  for (const PictureFormatInfo& format : pictureFormats())
    if (format.everywhere) opened.insert(format.mimeType);
  EXPECT_EQ(listed, opened);
}
#endif

// A recording never passes for a picture: its name ends in ".mirvane", in
// whatever case the user wrote it.
TEST(PictureFormats, RecordingNamesEndInTheRecordingsEnding) {
  const std::pair<std::string, std::string> cases[] = {
      {"/d/絵", "/d/絵.mirvane"},
      {"/d/a.mirvane", "/d/a.mirvane"},
      {"/d/A.MirVane", "/d/A.MirVane"},
      {"/d/a.png", "/d/a.png.mirvane"},
      {"/d/a.mirvane.png", "/d/a.mirvane.png.mirvane"},
      {"irvane", "irvane.mirvane"},
  };
  for (const auto& [given, saved] : cases) EXPECT_EQ(recordingName(given), saved) << given;
}
