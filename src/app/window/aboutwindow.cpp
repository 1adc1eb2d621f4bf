// The About window. The layout is kept in twips, the units it was designed in, and
// converted at 15 twips to the pixel.
#include "window/aboutwindow.h"

#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include "window/fonts.h"
#include "window/links.h"

namespace {

// The month this version was released, as the window shows it.
constexpr const char* kReleaseMonth = "2026.12";

constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

QRect twipsRect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

// A label that reports a left click (press and release over it) and nothing else.
class LinkLabel : public QLabel {
 public:
  LinkLabel(QWidget* parent, std::function<void()> clicked) : QLabel(parent), clicked_(std::move(clicked)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) clicked_();
  }

 private:
  std::function<void()> clicked_;
  bool pressed_ = false;
};

QLabel* makeLabel(QLabel* label, const char* name, const QRect& geometry, const QColor& colour, const QString& text) {
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setText(text);
  return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent, std::function<void(Link)> openLink, const QString& mail)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      openLink_(std::move(openLink)) {
  setWindowTitle(QStringLiteral("Mirvane のﾊﾞｰｼﾞｮﾝ情報"));
  setFixedSize(px(4260), px(1695));
  setSizeGripEnabled(false);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("imgICON"));
  icon->setGeometry(twipsRect(240, 180, 480, 480));
  // The 64 px drawing keeps the icon sharp on a screen of double density.
  QIcon drawings;
  for (const char* file : {":/icon-32.png", ":/icon-64.png"}) drawings.addFile(QString::fromLatin1(file));
  icon->setPixmap(drawings.pixmap(QSize(32, 32), devicePixelRatioF()));

  makeLabel(new QLabel(this), "lblTitle", twipsRect(1020, 300, 1995, 315), Qt::black, aboutTitleText());

  const QColor linkColour(0x00, 0x00, 0xFF);
  // Without a mail address the label shows the release month alone, as plain text.
  QList<QLabel*> links;
  const QRect mailGeometry = twipsRect(0, 780, 4230, 195);
  if (mail.isEmpty()) {
    makeLabel(new QLabel(this), "lblname", mailGeometry, Qt::black, aboutMailText(mail));
  } else {
    links << makeLabel(new LinkLabel(this, [this] { openLink_(Link::Mail); }), "lblname", mailGeometry, linkColour,
                       aboutMailText(mail));
  }
  QLabel* home = makeLabel(new LinkLabel(this, [this] { openLink_(Link::HomePage); }), "lblHP",
                           twipsRect(0, 1020, 4215, 210), linkColour, homePageText());
  links << home;

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setGeometry(twipsRect(1485, 1320, 1310, 315));
  // Enter presses the default button; Esc rejects the dialog. Both close it.
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  const QFont font = uiFont();
  setFont(font);
  for (QWidget* child : findChildren<QWidget*>()) child->setFont(font);
  for (QLabel* link : links) {
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
  }

  // A long configured address would run off both ends of the label: its middle
  // gives way, and the tooltip keeps the whole address.
  home->setText(QFontMetrics(home->font()).elidedText(home->text(), Qt::ElideMiddle, home->contentsRect().width()));
  if (!configuredAddress(Link::HomePage).isEmpty()) home->setToolTip(configuredAddress(Link::HomePage));

  const QCursor hand(QPixmap(QStringLiteral(":/hand-cursor.png")), 5, 0);
  for (QLabel* link : links) link->setCursor(hand);

  // Only the button takes focus, so it is first and last in the tab order.
  for (QLabel* label : findChildren<QLabel*>()) label->setFocusPolicy(Qt::NoFocus);
  ok->setFocus();
  // QDialog centres itself on its parent when shown.
}

QString aboutTitleText() { return QStringLiteral("Mirvane ver." MIRVANE_VERSION "b"); }

QString aboutMailText(const QString& mail) {
  return mail.isEmpty() ? QString::fromLatin1(kReleaseMonth) : mail + "  " + kReleaseMonth;
}

QString homePageText(const QString& configured) {
  return configured.isEmpty() ? QStringLiteral("付属の説明書") : configured;
}
