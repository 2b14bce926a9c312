/*
 * Lays out a title bar as one row: leading space, leading slot, title, actions and trailing space.
 * Setters that change the content or its placement end in rebuild(), which reads the chrome
 * metrics and the navigator, sets sizes and visibility, and then calls updateColours(); the colour
 * setters call updateColours() directly. Painting uses m_paintedBackground, which the animation
 * moves towards the resolved colour, so the colour on screen can lag behind the one asked for.
 */
#include "app/desktop/macos_app_bar.h"

#include "app/desktop/macos_chrome_scope_p.h"
#include "app/desktop/macos_hit_region.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/widgets/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

constexpr int kSurfaceAnimationMs = 200;

CVTextStyle titleStyle(const QWidget *context, const QColor &colour)
{
    CVTextStyle style = CV::body(context);
    style.size = 16;
    style.weight = 500;
    style.colour = colour;
    return style;
}

// One line of title text, cut with an ellipsis when the bar is narrow.
class TitleLabel : public QWidget
{
public:
    explicit TitleLabel(QWidget *parent)
        : QWidget(parent)
    {
        // The layout ignores the text's width, so a long title cannot widen the bar; it gets the
        // room left over and is cut in paintEvent.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    const QString &text() const { return m_text; }

    void setStyle(const CVTextStyle &style, Qt::Alignment alignment)
    {
        m_style = style;
        m_alignment = alignment;
        // Set on the widget too, because sizeHint and the cutting in paintEvent measure with the
        // widget's own font metrics.
        setFont(style.font(font()));
        update();
    }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_style.colour);
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter), shown);
    }

private:
    QString m_text;
    CVTextStyle m_style;
    Qt::Alignment m_alignment = Qt::AlignLeading;
};

// The back arrow in the bar's foreground, with a faint wash of it while
// hovered or pressed. The style's tool-button panel is not drawn: it is
// filled with the palette's button colour, a white or grey square on the
// bar's own colour.
class BackButton : public QToolButton
{
public:
    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed wins over hovered, giving 0.24 instead of 0.12. A disabled button gets no wash,
        // but its arrow is still drawn.
        if (isEnabled() && (isDown() || underMouse())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::withAlpha(m_colour, isDown() ? 0.24 : 0.12));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        paintCVIcon(painter, QRectF(rect()), QStringLiteral("arrow_back"), m_colour,
                    MacosAppBar::kIconSize);
    }

private:
    QColor m_colour;
};

QWidget *rowHolder(QWidget *parent, int sideMargin)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    layout->setSpacing(0);
    return holder;
}

void clearLayout(QLayout *layout)
{
    // takeAt hands the item over, so it is deleted here. The widget goes later, from the event
    // loop, so an action may replace the actions from its own click handler.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// The holders, the button and the label start without a parent; adding them to layouts or wrapping
// them in regions below gives them their place in the bar.
MacosAppBar::MacosAppBar(QString title, QWidget *parent)
    : QWidget(parent)
    , m_dependency(std::make_unique<ChromeScopeDependency>())
    , m_row(new QHBoxLayout(this))
    , m_leadingSpace(new QWidget(this))
    , m_leadingHolder(rowHolder(nullptr, 0))
    , m_backButton(new BackButton)
    , m_titleLabel(new TitleLabel(nullptr))
    , m_actionsHolder(rowHolder(nullptr, 0))
    , m_backgroundAnimation(new QVariantAnimation(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_leadingHolder->layout()->addWidget(m_backButton);
    m_backButton->setAutoRaise(true);
    m_backButton->setFixedSize(kIconSize + 8, kIconSize + 8);
    // The navigator is looked up at the click, not kept, since the bar may have been moved to
    // another parent by then.
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    m_leadingRegion = new MacosInteractiveRegion(m_leadingHolder, this);
    m_leadingRegion->setFixedWidth(kLeadingSlotWidth);

    QWidget *titleHolder = rowHolder(nullptr, kTitleSpacing);
    titleHolder->layout()->addWidget(m_titleLabel);
    m_titleRegion = new MacosDragRegion(titleHolder, this);
    m_actionsRegion = new MacosInteractiveRegion(m_actionsHolder, this);
    m_trailingRegion = new MacosDragRegion(nullptr, this);

    m_row->addWidget(m_leadingSpace);
    m_row->addWidget(m_leadingRegion);
    // The only stretching part: the title takes all the width that the fixed and content-sized
    // parts leave.
    m_row->addWidget(m_titleRegion, 1);
    m_row->addWidget(m_actionsRegion);
    m_row->addWidget(m_trailingRegion);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_backgroundAnimation->setDuration(kSurfaceAnimationMs);
    connect(m_backgroundAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_paintedBackground = value.value<QColor>();
                update();
            });
    static_cast<TitleLabel *>(m_titleLabel)->setText(title);
    // Set before rebuild() so that updateColours() finds the background already right and starts
    // no fade.
    m_paintedBackground = resolvedBackground();
    rebuild();
}

// Defined here because destroying the unique_ptr needs the complete ChromeScopeDependency type.
MacosAppBar::~MacosAppBar() = default;

// The bar owns the leading widget and deletes the one it replaces. Passing the current one again
// changes nothing, and null brings back the implied arrow where going back is possible.
void MacosAppBar::setLeading(QWidget *leading)
{
    if (m_leading == leading)
        return;
    delete m_leading;
    m_leading = leading;
    if (leading)
        m_leadingHolder->layout()->addWidget(leading);
    rebuild();
}

// Also removes and deletes a title widget set earlier, so the text shows again. title() keeps
// returning this text even while a title widget covers it.
void MacosAppBar::setTitle(const QString &title)
{
    static_cast<TitleLabel *>(m_titleLabel)->setText(title);
    setTitleWidget(nullptr);
}

void MacosAppBar::setTitleWidget(QWidget *title)
{
    if (m_titleWidget == title)
        return;
    delete m_titleWidget;
    m_titleWidget = title;
    // The label's parent is the title holder, so the widget shares the label's place and side
    // margins; only one of the two is shown.
    if (title)
        m_titleLabel->parentWidget()->layout()->addWidget(title);
    m_titleLabel->setVisible(!title);
    rebuild();
}

// The bar disposes of the previous actions, so the list must not contain any of them: they are
// already due for deletion.
void MacosAppBar::setActions(const QList<QWidget *> &actions)
{
    clearLayout(m_actionsHolder->layout());
    for (QWidget *action : actions)
        m_actionsHolder->layout()->addWidget(action);
    rebuild();
}

void MacosAppBar::setImpliesBack(bool implies)
{
    m_impliesBack = implies;
    rebuild();
}

void MacosAppBar::setBackgroundColour(std::optional<QColor> colour)
{
    m_backgroundColour = colour;
    updateColours();
}

void MacosAppBar::setForegroundColour(std::optional<QColor> colour)
{
    m_foregroundColour = colour;
    updateColours();
}

void MacosAppBar::setSurfaceTintColour(std::optional<QColor> colour)
{
    m_surfaceTintColour = colour;
    updateColours();
}

void MacosAppBar::setElevation(std::optional<double> elevation)
{
    m_elevation = elevation;
    updateColours();
}

// Centres the text in the room between the leading slot and the actions, not across the whole bar.
void MacosAppBar::setCentreTitle(bool centre)
{
    m_centreTitle = centre;
    rebuild();
}

QString MacosAppBar::title() const
{
    return static_cast<const TitleLabel *>(m_titleLabel)->text();
}

QWidget *MacosAppBar::leadingSlot() const
{
    return m_leadingRegion;
}

QSize MacosAppBar::sizeHint() const
{
    // Any width: the bar stretches across whatever holds it.
    return {QWidget::sizeHint().width(), minimumHeight()};
}

QSize MacosAppBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

// A new parent can bring another navigator and other chrome metrics, so both are read again.
bool MacosAppBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        // The navigator's stack may have changed while the page was hidden.
        rebuild();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MacosAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_paintedBackground);
    if (m_elevation.value_or(0) > 0)
        painter.fillRect(QRectF(0, height() - 1, width(), 1), CV::border(this));
}

// Can be run at any time and as often as needed: it derives everything from the current state. It
// is also handed to the dependency as the member to call.
void MacosAppBar::rebuild()
{
    m_dependency->follow(this, this, &MacosAppBar::rebuild);
    const MacosChromeMetrics metrics = m_dependency->metrics();
    // Only a bar at the top of the window takes the chrome's height and insets; elsewhere it has
    // kBarHeight and both insets are 0.
    const bool windowTop = metrics.active();
    const int barHeight = windowTop ? qRound(metrics.height()) : kBarHeight;
    setFixedHeight(barHeight);
    m_leadingSpace->setFixedWidth(windowTop ? qRound(metrics.leadingInset()) : 0);
    m_trailingRegion->setFixedSize(windowTop ? qRound(metrics.trailingInset()) : 0, barHeight);

    const Navigator *navigator = Navigator::of(this);
    const bool canGoBack = m_impliesBack && navigator && navigator->canPop();
    m_backButton->setVisible(!m_leading && canGoBack);
    // Hidden when there is neither an own widget nor an arrow, so the title moves up to the
    // leading space instead of leaving a gap.
    m_leadingRegion->setVisible(m_leading || canGoBack);
    m_actionsRegion->setVisible(!m_actionsHolder->layout()->isEmpty());
    updateColours();
}

// The tint needs both a tint colour and an elevation above 0. Elevation 3 mixes in 0.06 of it;
// from 7 upwards the share stays at 0.14.
QColor MacosAppBar::resolvedBackground() const
{
    const QColor base = m_backgroundColour.value_or(
        CV::materialTheme(CV::of(this), CV::glassIsRenderable(this)).surface);
    const double elevation = m_elevation.value_or(0);
    if (!m_surfaceTintColour || elevation <= 0)
        return base;
    // Raised surfaces take on a little of the tint, more the higher they sit.
    return CV::mix(base, *m_surfaceTintColour, std::min(0.14, elevation * 0.02));
}

QColor MacosAppBar::resolvedForeground() const
{
    return m_foregroundColour.value_or(
        CV::materialTheme(CV::of(this), CV::glassIsRenderable(this)).onSurface);
}

void MacosAppBar::updateColours()
{
    const QColor foreground = resolvedForeground();
    const Qt::Alignment alignment = m_centreTitle ? Qt::AlignHCenter : Qt::AlignLeading;
    static_cast<TitleLabel *>(m_titleLabel)->setStyle(titleStyle(this, foreground), alignment);
    static_cast<BackButton *>(m_backButton)->setColour(foreground);

    const QColor background = resolvedBackground();
    // While a fade runs, an equal colour is not enough to stop here: the animation may still be
    // heading for an older target.
    if (background == m_paintedBackground
        && m_backgroundAnimation->state() != QAbstractAnimation::Running)
        return;
    // A hidden bar takes the colour at once, so it does not fade in from an old one when it
    // appears.
    if (!isVisible()) {
        m_paintedBackground = background;
        return;
    }
    m_backgroundAnimation->stop();
    // Starts from the colour last painted, so a change in the middle of a fade goes on without a
    // jump.
    m_backgroundAnimation->setStartValue(m_paintedBackground);
    m_backgroundAnimation->setEndValue(background);
    m_backgroundAnimation->start();
}
