// The About window. The layout is kept in twips, the units it was designed in, and
// converted at 15 twips to the pixel.
#include "window/aboutwindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "window/fonts.h"
#include "window/links.h"

namespace {

// The month this version was released, as the window shows it.
constexpr const char* kReleaseMonth = "2026.12";

constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

QRect twipsRect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

// A label that opens its address on a left click (press and release over it), or
// on Enter or Space once Tab has brought the focus to it.
class LinkLabel : public QLabel {
 public:
  LinkLabel(QWidget* parent, std::function<void()> clicked) : QLabel(parent), clicked_(std::move(clicked)) {
    setFocusPolicy(Qt::StrongFocus);
  }
  void activate() { clicked_(); }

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
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
      clicked_();
    else
      QLabel::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    const int width = fontMetrics().horizontalAdvance(text()) + 4;
    option.rect = QRect((this->width() - width) / 2, 0, width, height());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
  }

 private:
  std::function<void()> clicked_;
  bool pressed_ = false;
};

// A link label, to assistive technology: a link, which its press action opens.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<QLabel*>(widget())->text() : QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<LinkLabel*>(widget())->activate();
  }
};

QAccessibleInterface* linkAccessible(const QString&, QObject* object) {
  auto* label = dynamic_cast<LinkLabel*>(object);
  return label ? new LinkAccessible(label) : nullptr;
}

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The palette's link colour, moved towards its text colour as far as it takes to
// be read on the window (a contrast of 4.5): a dark theme's own link colour can be
// too dim on its window.
QColor readableLinkColour(const QPalette& palette) {
  const QColor link = palette.color(QPalette::Link), text = palette.color(QPalette::WindowText);
  const QColor back = palette.color(QPalette::Window);
  for (int step = 0; step <= 10; ++step) {
    const double t = step / 10.0;
    const QColor mixed = QColor::fromRgbF(link.redF() + (text.redF() - link.redF()) * t,
                                          link.greenF() + (text.greenF() - link.greenF()) * t,
                                          link.blueF() + (text.blueF() - link.blueF()) * t);
    if (contrast(mixed, back) >= 4.5) return mixed;
  }
  return text;
}

// The text takes the palette's colours, so that it can be read under any theme.
QLabel* makeLabel(QLabel* label, const char* name, const QRect& geometry, const QString& text) {
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QLabel* makeLink(LinkLabel* label, const char* name, const QRect& geometry, const QString& text) {
  makeLabel(label, name, geometry, text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, readableLinkColour(palette));
  label->setPalette(palette);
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

  static const bool linksKnown = [] {
    QAccessible::installFactory(linkAccessible);
    return true;
  }();
  (void)linksKnown;

  makeLabel(new QLabel(this), "lblTitle", twipsRect(1020, 300, 1995, 315), aboutTitleText());

  // Without a mail address the label shows the release month alone, as plain text.
  QList<QLabel*> links;
  const QRect mailGeometry = twipsRect(0, 780, 4230, 195);
  if (mail.isEmpty()) {
    makeLabel(new QLabel(this), "lblname", mailGeometry, aboutMailText(mail));
  } else {
    links << makeLink(new LinkLabel(this, [this] { openLink_(Link::Mail); }), "lblname", mailGeometry,
                      aboutMailText(mail));
  }
  QLabel* home = makeLink(new LinkLabel(this, [this] { openLink_(Link::HomePage); }), "lblHP",
                          twipsRect(0, 1020, 4215, 210), homePageText());
  links.prepend(home);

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

  // The button has the focus; Tab goes on to the home page, then the mail address.
  setTabOrder(ok, home);
  if (links.size() > 1) setTabOrder(home, links.at(1));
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
