// Recordings (.mirvane) in the desktop program: written whole or not at all, and
// opened from a file anyone may have made.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "history.h"

// Whether the file holds a recording, by its first bytes, whatever its name says.
bool holdsRecording(const QString& path);
// The recording in a regular file, replayed whole into a history of its own;
// nothing when it cannot be read, is damaged, or passes the budget.
std::unique_ptr<History> openRecording(const QString& path);
// The history as a recording. The new file is written beside the old one and
// takes its place only once it is complete and flushed, so a failure half-way
// leaves the old file as it was. False when anything failed.
bool saveRecording(const QString& path, const History& history);
// The bytes as the file's whole content, written as a recording is.
bool saveWhole(const QString& path, const std::vector<std::uint8_t>& bytes);
