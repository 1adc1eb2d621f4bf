// A recording, the file a drawing's making is kept in (.mirvane): the journals of
// the session, oldest first, compressed, behind a header of its own.
// docs/recording-format.md describes the same bytes for readers in other languages.
// Standard C++ and zlib only, so that every shell reads it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "recordingbody.h"

namespace recording {

// Throws std::bad_alloc only.
std::vector<std::uint8_t> write(const Journals& journals);
// The journals, as bytes; throws journal::Damaged when the file is not a whole
// recording of this version. Whether each journal replays is the history's to
// find out.
Journals read(std::span<const std::uint8_t> file);

}  // namespace recording
