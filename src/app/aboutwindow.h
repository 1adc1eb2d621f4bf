// The About window: the program's icon, name and version, the mail address and the
// home page, and an OK button.
#pragma once

#include <QDialog>
#include <functional>

#include "links.h"
#include "platform.h"

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  // A click on the mail address or the home page hands its Link to openLink; the
  // window stays open. Without a mail address the mail label is no link.
  AboutWindow(QWidget* parent, std::function<void(Link)> openLink,
              const QString& mail = configuredAddress(Link::Mail));

 private:
  std::function<void(Link)> openLink_;
};
