// A recording, the file a drawing's making is kept in (.mirvane): the journals of
// the session, oldest first, compressed, behind a header of its own.
// docs/recording-format.md describes the same bytes for readers in other languages.
// Standard C++ and zlib only, so that every shell reads it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace recording {

// The file starts with these eight bytes, then the version and 16 bits that are
// zero in this version.
inline constexpr std::uint8_t kMagic[8] = {'M', 'i', 'r', 'v', 'R', 'e', 'c', 'd'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
// The journals together, uncompressed, are never larger than this: as much as
// one journal frame may hold.
inline constexpr std::uint64_t kMaxBody = std::uint64_t{1} << 30;

using Journals = std::vector<std::vector<std::uint8_t>>;

// Throws std::bad_alloc only.
std::vector<std::uint8_t> write(const Journals& journals);
// The body alone, uncompressed: the journals, each after its length.
std::vector<std::uint8_t> bodyOf(const Journals& journals);
Journals journalsOf(std::span<const std::uint8_t> body);
// The journals, as bytes; throws journal::Damaged when the file is not a whole
// recording of this version. Whether each journal replays is the history's to
// find out.
Journals read(std::span<const std::uint8_t> file);

}  // namespace recording
