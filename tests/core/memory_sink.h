// A journal sink in memory: the journals begun, each whole, and what was made
// durable of the newest, with failures on demand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "journal.h"

struct MemorySink : JournalSink {
  std::vector<std::vector<std::uint8_t>> journals;  // the ones not removed, oldest first
  std::size_t durable = 0;                          // bytes of the newest made durable
  int syncs = 0;
  bool removed = false;
  bool failBegin = false, failWrite = false, failSync = false;

  const std::vector<std::uint8_t>& bytes() const { return journals.back(); }

  bool begin() override {
    if (failBegin) return false;
    journals.emplace_back();
    durable = 0;
    return true;
  }
  bool write(std::span<const std::uint8_t> b) override {
    if (failWrite) return false;
    journals.back().insert(journals.back().end(), b.begin(), b.end());
    return true;
  }
  // The journal before the newest goes once the newest is durable.
  bool sync() override {
    if (failSync) return false;
    ++syncs;
    durable = journals.back().size();
    journals.erase(journals.begin(), journals.end() - 1);
    return true;
  }
  void remove() override {
    journals.clear();
    removed = true;
  }
};
