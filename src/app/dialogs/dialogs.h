// The modal dialogs the window opens. The window reaches them only through this
// interface, so that window tests can answer them from a script.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "platform.h"

class QWidget;

class Dialogs {
 public:
  enum class Answer { Yes, No };

  virtual ~Dialogs() = default;
  // A yes/no question; No is the default button unless said otherwise.
  virtual Answer ask(QWidget* parent, const QString& title, const QString& text, Answer byDefault = Answer::No) = 0;
  virtual void warn(QWidget* parent, const QString& title, const QString& text) = 0;
  // Filter rows as "description (patterns)"; selectedFilter is 0-based.
  virtual std::optional<QString> openFile(QWidget* parent, const QString& startFolder, const QStringList& filters,
                                          int selectedFilter) = 0;
  // The typed or chosen path and the 0-based row of the filter it was chosen with.
  struct SaveChoice {
    QString path;
    int filter = 0;
  };
  // endings holds, for each row, the ending a name typed without one gets.
  virtual std::optional<SaveChoice> saveFile(QWidget* parent, const QString& startFolder, const QStringList& filters,
                                             int selectedFilter, const QStringList& endings) = 0;
  // The chosen colour, or nothing on Cancel; the custom colours go in and come back.
  virtual std::optional<QColor> chooseColour(QWidget* parent, QColor initial, std::array<QColor, 16>& custom) = 0;
  // The About window; its link labels hand their addresses to openLink.
  virtual void about(QWidget* parent, const std::function<void(Link)>& openLink) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs {
 public:
  Answer ask(QWidget* parent, const QString& title, const QString& text, Answer byDefault = Answer::No) override;
  void warn(QWidget* parent, const QString& title, const QString& text) override;
  std::optional<QString> openFile(QWidget* parent, const QString& startFolder, const QStringList& filters,
                                  int selectedFilter) override;
  std::optional<SaveChoice> saveFile(QWidget* parent, const QString& startFolder, const QStringList& filters,
                                     int selectedFilter, const QStringList& endings) override;
  std::optional<QColor> chooseColour(QWidget* parent, QColor initial, std::array<QColor, 16>& custom) override;
  void about(QWidget* parent, const std::function<void(Link)>& openLink) override;
};
