// Dialogs answered from a script, recording what was asked.
#pragma once

#include <QStringList>
#include <deque>

#include "dialogs/dialogs.h"

struct FakeDialogs : Dialogs {
  std::deque<Answer> answers;  // for ask(); No when empty
  QStringList asked, warned;
  std::deque<QString> files;  // for openFile(); a null string or none left: Cancel
  struct OpenCall {
    QString folder;
    QStringList filters;
    int selected;
  };
  std::vector<OpenCall> openCalls;
  std::deque<SaveChoice> saves;  // for saveFile(); none left: Cancel
  std::vector<OpenCall> saveCalls;
  std::vector<QStringList> saveEndings;  // the ending each row of a save call gives
  std::deque<QColor> colours;  // for chooseColour(); an invalid colour or none left: Cancel
  std::vector<std::array<QColor, 16>> customShown;
  std::function<void(std::array<QColor, 16>&)> editCustom;  // what the user does to them
  int abouts = 0;
  std::function<void(QWidget*)> whileWarning;  // looks at the window while the box is up

  std::vector<Answer> askedDefaults;  // the default button of each question

  Answer ask(QWidget*, const QString& title, const QString& text, Answer byDefault = Answer::No) override {
    asked << title + "|" + text;
    askedDefaults.push_back(byDefault);
    if (answers.empty()) return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void warn(QWidget* parent, const QString& title, const QString& text) override {
    warned << title + "|" + text;
    if (whileWarning) whileWarning(parent);
  }
  std::optional<QString> openFile(QWidget*, const QString& folder, const QStringList& filters, int selected) override {
    openCalls.push_back({folder, filters, selected});
    if (files.empty()) return std::nullopt;
    const QString f = files.front();
    files.pop_front();
    if (f.isNull()) return std::nullopt;
    return f;
  }
  std::optional<SaveChoice> saveFile(QWidget*, const QString& folder, const QStringList& filters, int selected,
                                     const QStringList& endings) override {
    saveCalls.push_back({folder, filters, selected});
    saveEndings.push_back(endings);
    if (saves.empty()) return std::nullopt;
    const SaveChoice s = saves.front();
    saves.pop_front();
    return s;
  }
  std::optional<QColor> chooseColour(QWidget*, QColor, std::array<QColor, 16>& custom) override {
    customShown.push_back(custom);
    if (editCustom) editCustom(custom);
    if (colours.empty()) return std::nullopt;
    const QColor c = colours.front();
    colours.pop_front();
    if (!c.isValid()) return std::nullopt;
    return c;
  }
  void about(QWidget*, const std::function<void(Link)>&) override { ++abouts; }
};
