// The journal's file: one per run in the user's state folder, private to the user,
// locked for as long as the run holds it, so that a later start can tell a journal
// whose run has ended from one still being written.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

#include "journal.h"

class FileSink : public QObject, public JournalSink {
 public:
  // $XDG_STATE_HOME/mirvane, else ~/.local/state/mirvane.
  static QString defaultFolder();
  // The ending of journal files.
  static constexpr const char* kEnding = ".journal";

  explicit FileSink(QString folder = defaultFolder());
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  const QString& folder() const { return folder_; }
  // The file written now; empty before begin and after remove.
  const QString& path() const { return current_.path; }
  // A journal left by an earlier run, held open and locked by fd: it goes once
  // this run's journal is durable.
  void replaces(const QString& path, int fd);

  bool begin() override;
  bool write(std::span<const std::uint8_t> bytes) override;
  bool sync() override;
  void remove() override;

 private:
  struct File {
    QString path;
    int fd = -1;
    bool named = false;  // its folder entry has been made durable
  };
  static void close(File& file);
  static void unlink(File& file);
  void syncLater();

  QString folder_;
  File current_;
  std::vector<File> replaced_;  // removed at the next sync that succeeds
  QTimer syncTimer_;            // runs only while something written is not durable
  bool failed_ = false;         // a sync in the background failed: the next call says so
  int serial_ = 0;
};
