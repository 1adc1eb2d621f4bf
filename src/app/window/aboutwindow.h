// The About window: the program's icon, name and version, the mail address and the
// home page, and an OK button.
#pragma once

#include <QDialog>
#include <functional>

#include "platform.h"
#include "window/links.h"

// "Mirvane ver.0.1.2b" for the project's version 0.1.2.
QString aboutTitleText();
// The mail address, two spaces and the release month ("someone@example.net
// 2026.12"); the release month alone without an address.
QString aboutMailText(const QString& mail = configuredAddress(Link::Mail));
// The home page as the About window shows it: the configured web address as it
// stands, else a short text that names the installed pages.
QString homePageText(const QString& configured = configuredAddress(Link::HomePage));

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
