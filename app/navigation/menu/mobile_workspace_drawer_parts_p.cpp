/*
 * Builds and paints the parts of the navigation menu that surround its list, from the search field
 * and header to the loading bar and load message. The hand-painted parts store the palette given
 * to setColours() and read it at the next paint, while the header and the load message pass its
 * colours on to their child widgets. User input travels outwards: a child's signal is re-emitted
 * by the part that holds it, and a quick action calls the handler it was given. Values from the
 * owner come in through setters, which repaint or lay out again where that is needed.
 */
#include "app/navigation/menu/mobile_workspace_drawer_parts_p.h"

#include "app/widgets/cv.h"

#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldHeight = 38;
constexpr int kQuickActionHeight = 50;
constexpr int kAllAppsHeight = 40;
constexpr int kHeaderRowHeight = 56;
// The switch's track, and the room its label leaves around it.
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 22;
// Made up of the 14 px between label and track, the 40 px track and 20 px after it;
// DrawerHeader::place() uses the same 14, so the two change together.
constexpr int kSwitchAllowance = 74;
constexpr int kCloseButton = 36;

// Pixel sizes are whole numbers in QFont, so halves round up here: 11.5 gives 12 and 12.5 gives
// 13.
QFont pixelFontOf(qreal pixelSize, int weight)
{
    QFont font;
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

void setLabelColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A flat button of a glyph and a label in the marker colour.
class DrawerTextButton : public QAbstractButton
{
public:
    DrawerTextButton(const QString &icon, const QString &label, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Has Qt repaint the button when the pointer enters or leaves, which paintEvent() needs
        // for its underMouse() test.
        setAttribute(Qt::WA_Hover);
    }

    // Both colours are set from outside by DrawerLoadMessage::setColours(), which has to call
    // update() itself, since a plain field triggers no repaint.
    QColor colour;
    QColor hover;

    QSize sizeHint() const override
    {
        // A label 60 px wide gives a 108 px button, whose text rectangle in paintEvent() is 108 -
        // 40 = 68 px. The font must match the painted one, or the label could be cut off.
        return {qCeil(QFontMetricsF(pixelFontOf(13, 600)).horizontalAdvance(text())) + 48, 34};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        paintCVIcon(painter, QRectF(8, 0, 20, height()), m_icon, colour, 18);
        painter.setFont(pixelFontOf(13, 600));
        painter.setPen(colour);
        painter.drawText(QRectF(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    QString m_icon;
};

} // namespace

DrawerSearchField::DrawerSearchField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
    , m_leading(new CVIconButton(u"search"_s, QString(), QSize(30, 30), 19))
    , m_clear(new CVIconButton(u"close"_s, u"Clear menu search"_s, QSize(30, 30), 18))
{
    m_edit->setObjectName(u"mobile-workspace-menu-search"_s);
    m_edit->setPlaceholderText(u"Search menu..."_s);
    m_edit->setAccessibleName(u"Search menu"_s);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The outline is painted by this widget but the focus belongs to the edit, so eventFilter()
    // has to learn of the edit's focus changes.
    m_edit->installEventFilter(this);
    // The leading icon button serves as a picture only: it takes neither focus nor clicks.
    m_leading->setFocusPolicy(Qt::NoFocus);
    m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clear->setVisible(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    layout->addWidget(m_leading);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    setFixedHeight(kFieldHeight);
    setFocusProxy(m_edit);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A query of spaces alone hides the clear button, yet the text is passed on untrimmed;
        // whoever listens decides how to treat blanks.
        m_clear->setVisible(!text.trimmed().isEmpty());
        Q_EMIT textChanged(text);
    });
    connect(m_clear, &CVIconButton::clicked, m_edit, &QLineEdit::clear);
    // The keyboard's search key only lets go of the field.
    connect(m_edit, &QLineEdit::returnPressed, m_edit, [this] { m_edit->clearFocus(); });
}

void DrawerSearchField::setColours(const DrawerPalette &palette)
{
    m_palette = palette;
    m_leading->setColour(palette.secondaryText);
    m_clear->setColour(palette.secondaryText);
    QPalette colours = m_edit->palette();
    // A transparent base lets the rounded box painted by this widget show through behind the text.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, palette.primaryText);
    colours.setColor(QPalette::PlaceholderText, palette.hint);
    colours.setColor(QPalette::Highlight, CV::faded(palette.marker, 0.35));
    colours.setColor(QPalette::HighlightedText, palette.primaryText);
    m_edit->setPalette(colours);
    update();
}

QSize DrawerSearchField::sizeHint() const
{
    return {200, kFieldHeight};
}

void DrawerSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    const qreal outline = focused ? 1.5 : 1;
    painter.setPen(QPen(focused ? m_palette.fieldOutlineFocused : m_palette.fieldOutline, outline));
    painter.setBrush(focused ? m_palette.fieldFocused : m_palette.field);
    // A pen straddles its path, so the box moves in by half the outline (0.75 px when focused, 0.5
    // px otherwise) to keep the stroke from being clipped at the widget's edge.
    const qreal inset = outline / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

bool DrawerSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

DrawerQuickActionButton::DrawerQuickActionButton(WorkspaceSidebarQuickAction action,
                                                 QWidget *parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
{
    setObjectName(m_action.key);
    setText(m_action.label);
    setToolTip(m_action.tooltip);
    setAccessibleName(m_action.label);
    setAccessibleDescription(m_action.tooltip);
    setEnabled(bool(m_action.onTap));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Ignored lets a layout share out the width without regard to the 72 px hint, so a long label
    // cannot widen its button and is elided instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The handler may rebuild the menu and with it this button.
        const auto onTap = m_action.onTap;
        // From here on only the local copy is used; touching a member after the call could reach a
        // deleted button.
        if (onTap)
            onTap();
    });
}

void DrawerQuickActionButton::setColours(const DrawerPalette &palette)
{
    m_palette = palette;
    update();
}

QSize DrawerQuickActionButton::sizeHint() const
{
    return {72, kQuickActionHeight};
}

void DrawerQuickActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_palette.field;
    QColor outline = m_palette.separator;
    QColor icon = m_palette.secondaryText;
    QColor label = m_palette.primaryText;
    // Active is tested first, so an active action keeps the marker colours even when it has no
    // handler and is disabled.
    if (m_action.active) {
        fill = m_palette.activeRow;
        outline = CV::faded(m_palette.marker, 0.45);
        icon = label = m_palette.marker;
    } else if (!isEnabled()) {
        label = CV::faded(m_palette.secondaryText, 0.55);
        icon = CV::faded(m_palette.secondaryText, 0.45);
    }
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 10, 10);
    if (isEnabled() && (underMouse() || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_palette.hover);
        painter.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
        painter.setPen(QPen(m_palette.fieldOutlineFocused, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    // Icon and label sit at fixed heights, 6 to 26 and 27 to 45, within the 50 px of
    // kQuickActionHeight; a change of that height has to move them too.
    paintCVIcon(painter, QRectF(0, 6, width(), 20), m_action.icon, icon, 19);
    const QFont font = pixelFontOf(11.5, 600);
    painter.setFont(font);
    painter.setPen(label);
    const QRectF text(4, 27, width() - 8, 18);
    painter.drawText(text, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(m_action.label, Qt::ElideRight, text.width()));
}

DrawerAllAppsLink::DrawerAllAppsLink(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"mobile-workspace-all-apps"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void DrawerAllAppsLink::setColours(const DrawerPalette &palette)
{
    m_palette = palette;
    update();
}

void DrawerAllAppsLink::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QSize DrawerAllAppsLink::sizeHint() const
{
    return {200, kAllAppsHeight};
}

void DrawerAllAppsLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // An active link shows its row colour and a 3 px bar at the left edge, 32 px tall in a 40 px
    // row, and takes no hover fill.
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_palette.activeRow);
        painter.drawRoundedRect(box, 8, 8);
        painter.setBrush(m_palette.marker);
        painter.drawRoundedRect(QRectF(0, 4, 3, height() - 8), 1.5, 1.5);
    } else if (underMouse() || isDown() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_palette.hover);
        painter.drawRoundedRect(box, 8, 8);
    }
    const QColor colour = m_active ? m_palette.activeText : m_palette.primaryText;
    paintCVIcon(painter, QRectF(8, 0, 24, height()), u"grid_view"_s,
                m_active ? colour : m_palette.secondaryText, 19);
    const QFont font = pixelFontOf(13, m_active ? 600 : 500);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF text(40, 0, width() - 48, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(this->text(), Qt::ElideRight, text.width()));
}

DrawerSwitch::DrawerSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"mobile-workspace-bottom-navigation"_s);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(u"Bottom navigation"_s);
    setFixedSize(kSwitchWidth, kSwitchHeight);
}

void DrawerSwitch::setColours(const DrawerPalette &palette)
{
    m_palette = palette;
    update();
}

QSize DrawerSwitch::sizeHint() const
{
    return {kSwitchWidth, kSwitchHeight};
}

void DrawerSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? m_palette.marker : m_palette.fieldOutline);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 40 by 22 the track is 38 by 20 and the thumb 16 px across, with 2 px around it; its left
    // edge sits at 3 when off and at 39 - 2 - 16 = 21 when on.
    const qreal thumb = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - thumb : track.left() + 2;
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, thumb, thumb));
}

// The children get no layout: place() sets their geometry by hand, as the switch moves to a second
// row on narrow widths.
DrawerHeader::DrawerHeader(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(u"Menu"_s, this))
    , m_session(new QLabel(this))
    , m_switchLabel(new QLabel(u"Bottom navigation"_s, this))
    , m_switch(new DrawerSwitch(this))
    , m_close(new CVIconButton(u"close"_s, u"Close menu"_s, QSize(kCloseButton, kCloseButton), 20,
                               this))
{
    m_title->setFont(pixelFontOf(18, 700));
    m_title->setAccessibleName(u"Menu"_s);
    m_title->setAccessibleDescription(u"heading"_s);
    m_session->setFont(pixelFontOf(12, 400));
    m_session->setTextFormat(Qt::PlainText);
    m_switchLabel->setFont(pixelFontOf(12.5, 500));
    m_switchLabel->setBuddy(m_switch);
    m_close->setObjectName(u"mobile-workspace-menu-close"_s);
    m_close->setFocusPolicy(Qt::StrongFocus);
    connect(m_close, &CVIconButton::clicked, this, &DrawerHeader::closeRequested);
    // toggled also fires for changes made in code, which is why setBottomNavigation() blocks the
    // switch's signals.
    connect(m_switch, &DrawerSwitch::toggled, this, &DrawerHeader::bottomNavigationChanged);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DrawerHeader::setSessionLabel(const QString &label)
{
    // The full label is kept because place() writes an elided form into the widget; a wider header
    // can then show more of it.
    m_sessionLabel = label;
    place();
}

void DrawerHeader::setBottomNavigation(bool enabled)
{
    // Without the blocker the owner's own value would come back as bottomNavigationChanged, as if
    // the user had flipped the switch.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(enabled);
}

void DrawerHeader::setColours(const DrawerPalette &palette)
{
    setLabelColour(m_title, palette.primaryText);
    setLabelColour(m_session, palette.secondaryText);
    setLabelColour(m_switchLabel, palette.primaryText);
    m_switch->setColours(palette);
    m_close->setColour(palette.closeButton);
}

int DrawerHeader::switchBlockWidth() const
{
    return qCeil(QFontMetricsF(m_switchLabel->font()).horizontalAdvance(m_switchLabel->text()))
        + kSwitchAllowance;
}

// With a title 48 px wide and a switch label of 110, the switch block is 110 + 74 = 184 and one
// row needs 48 + 184 + 56 = 288 px; at 280 the switch gets a row of its own. heightForWidth() and
// place() both ask here, so that height and layout agree.
bool DrawerHeader::oneRowAt(int width) const
{
    const int title = qCeil(QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text()));
    return width >= title + switchBlockWidth() + 56;
}

int DrawerHeader::heightForWidth(int width) const
{
    // 56 px in one row, 100 in two. In two rows place() starts the second at 48 and it runs to 92,
    // leaving 8 px below.
    return oneRowAt(width) ? kHeaderRowHeight : kHeaderRowHeight + 44;
}

QSize DrawerHeader::sizeHint() const
{
    return {280, heightForWidth(280)};
}

void DrawerHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DrawerHeader::place()
{
    const int margin = 14;
    const int width = this->width();
    const bool oneRow = oneRowAt(width);
    // Measured by font, so that an empty session label still has its line.
    const int titleHeight = m_title->fontMetrics().height();
    const int sessionHeight = m_session->fontMetrics().height();
    // Centres title and session as one block in the first row: with heights of 22 and 14, the
    // title starts at (56 - 22 - 14) / 2 = 10 and the session at 32.
    const int titleTop = (kHeaderRowHeight - titleHeight - sessionHeight) / 2;
    const int closeLeft = width - margin + 6 - kCloseButton;
    const int titleRight = oneRow ? width - switchBlockWidth() - kCloseButton - margin : closeLeft;
    m_title->setGeometry(margin, titleTop, titleRight - margin, titleHeight);
    m_session->setGeometry(margin, titleTop + titleHeight, titleRight - margin, sessionHeight);
    // Has to follow setGeometry(), as the label is elided to the width it has just been given.
    m_session->setText(
        m_session->fontMetrics().elidedText(m_sessionLabel, Qt::ElideRight, m_session->width()));
    const int rowTop = oneRow ? 0 : kHeaderRowHeight - 8;
    const int rowHeight = oneRow ? kHeaderRowHeight : 44;
    m_close->move(closeLeft, rowTop + (rowHeight - kCloseButton) / 2);
    const int switchLeft = oneRow ? titleRight : margin;
    const int labelWidth = switchBlockWidth() - kSwitchAllowance;
    m_switchLabel->setGeometry(switchLeft, rowTop, labelWidth + 8, rowHeight);
    m_switch->move(switchLeft + labelWidth + 14, rowTop + (rowHeight - kSwitchHeight) / 2);
}

DrawerProgressBar::DrawerProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"mobile-workspace-menu-loading"_s);
    setAccessibleName(u"Loading menu"_s);
    setFixedHeight(3);
    m_run.setStartValue(0.0);
    m_run.setEndValue(1.0);
    m_run.setDuration(1400);
    m_run.setLoopCount(-1);
    connect(&m_run, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void DrawerProgressBar::setColours(const DrawerPalette &palette)
{
    m_palette = palette;
    update();
}

QSize DrawerProgressBar::sizeHint() const
{
    return {100, 3};
}

void DrawerProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_palette.separator);
    const qreal phase = m_run.currentValue().toReal();
    const qreal length = width() * 0.35;
    // The band starts fully off the left edge and ends fully off the right, so the jump back at
    // each loop goes unseen. In a bar 200 px wide the band is 70: its left edge runs from -70
    // through 65 at half time to 200.
    const qreal left = -length + phase * (width() + length);
    painter.fillRect(QRectF(left, 0, length, height()), m_palette.marker);
}

void DrawerProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The endless loop runs only while the bar is shown, so a hidden one causes no timer ticks or
    // repaints.
    m_run.start();
}

void DrawerProgressBar::hideEvent(QHideEvent *event)
{
    m_run.stop();
    QWidget::hideEvent(event);
}

DrawerLoadMessage::DrawerLoadMessage(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel)
    , m_text(new QLabel)
    , m_retry(new DrawerTextButton(u"refresh"_s, u"Try again"_s))
{
    setObjectName(u"mobile-workspace-menu-load-message"_s);
    m_title->setFont(pixelFontOf(14, 600));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_text->setFont(pixelFontOf(12.5, 400));
    // The platform's app names are plain text, never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    connect(m_retry, &QAbstractButton::clicked, this, &DrawerLoadMessage::retryRequested);
}

void DrawerLoadMessage::setMessage(const QString &title, const QString &text)
{
    m_title->setText(title);
    m_text->setText(text);
}

void DrawerLoadMessage::setColours(const DrawerPalette &palette)
{
    setLabelColour(m_title, palette.primaryText);
    setLabelColour(m_text, palette.secondaryText);
    // Holds because the constructor puts a DrawerTextButton in m_retry; another kind of button
    // there would make the cast invalid. The class has no Q_OBJECT, so qobject_cast is not
    // available for it.
    auto *retry = static_cast<DrawerTextButton *>(m_retry);
    retry->colour = palette.marker;
    retry->hover = palette.hover;
    retry->update();
}
