// The picture formats the program opens and saves, in one table. The Open and
// Save dialogs' rows, the formats a loader accepts, the endings a saved file may
// have and the Open dialog's next row are all derived from it, so that no two
// places can disagree; every shell shares it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class PictureFormat { Bmp, Gif, Jpeg, Png, Webp, Tiff };

// A row of a file dialog.
struct FileFilter {
  std::string description;
  // Lower case, matched in any letter case; the first is the one a saved name
  // typed without an ending gets. None: every file.
  std::vector<std::string> endings;
};

struct PictureFormatInfo {
  PictureFormat format;
  std::string decoder;      // the name a decoder gives the format it finds in a file's bytes
  std::string mimeType;
  std::string description;  // its row in the file dialogs
  std::vector<std::string> endings;       // lower case; those a file of it is opened by
  std::vector<std::string> savedEndings;  // those a saved file may take, the first by default; none: never saved
  bool everywhere;  // read on every platform; else only where a decoder for it is installed
};

// Every format the program opens, in the order of the Open dialog's rows. Only
// these are opened: a file in any other format, whatever a platform could decode,
// is a file that cannot be opened.
const std::vector<PictureFormatInfo>& pictureFormats();
const PictureFormatInfo& pictureFormat(PictureFormat format);
// The format a decoder names by what it found in a file (e.g. "png"), when it is
// one the program opens; else nothing.
const PictureFormatInfo* openedFormatNamed(std::string_view decoder);

// The row of the program's own recordings (.mirvane): in the Open dialog after
// the pictures' rows, and the one row of the recording's Save dialog.
const FileFilter& recordingFilter();
// The name a recording is saved under: the one given, with ".mirvane" added
// unless it ends so already, in any case, so that a recording never passes for
// a picture.
std::string recordingName(std::string path);

// The Open dialog's rows: each format the platform can read, then recordings,
// then every file. canRead is asked for the formats that are not read everywhere.
std::vector<FileFilter> openFilters(const std::function<bool(const std::string& decoder)>& canRead);
// The Open row (1-based) that follows the last file opened: a name ending in
// "gif" or "jpg", in any letter case, selects its row; else the row whose endings
// hold the name's; else the first. 0, the first too, when none has opened.
int openFilterIndex(std::string_view lastFile, const std::vector<FileFilter>& rows);

// The formats pictures are saved in, in the order the Save dialog and the
// clipboard offer them: those with saved endings.
std::span<const PictureFormat> savedFormats();
// The Save dialog's rows, the first selected at first.
std::vector<FileFilter> saveFilters();
struct SaveTarget {
  std::string path;
  PictureFormat format;
};
// Where and how a picture is saved when the user typed path with the Save row
// (1-based) chosen: a typed ending that names a saved format decides it; a name
// without an ending takes the row's; any other ending is refused, rather than a
// file written under a name that says something else.
std::optional<SaveTarget> saveTarget(const std::string& path, int row);

