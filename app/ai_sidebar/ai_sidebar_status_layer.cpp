/*
 * Draws the native cover over the panel's page: a header with dock and close buttons, and below it
 * an icon or a spinner, a message and a retry button. The constructor builds every widget once;
 * later changes store new state and call apply(), which derives all texts, colours and visibility
 * from that state. Clicks go out through the three std::function members, which may be empty.
 * paintEvent() fills the background from the theme alone.
 */
#include "app/ai_sidebar/ai_sidebar_status_layer.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Each label names what a click will do, not the present state: kDockOn is shown while docked and
// offers to float, kDockOff while floating and offers to dock.
const QString kDockOn = QStringLiteral("Overlay \u2014 float over the page");
const QString kDockOff = QStringLiteral("Dock \u2014 push the page aside");

QColor background(CVTheme theme)
{
    switch (theme) {
    case CVTheme::light:
        return Qt::white;
    case CVTheme::dark:
        return QColor::fromRgba(0xFF1F1F1F);
    case CVTheme::glass:
        return QColor::fromRgba(0xE60F0F1E);
    }
    // Reached when the value is none of the enumerators; the switch has no default case, so a
    // compiler can warn about a theme added later.
    return Qt::white;
}

QColor ink(CVTheme theme)
{
    return theme == CVTheme::light ? QColor::fromRgba(0xFF1A1A1A) : QColor(Qt::white);
}

// The icon's name is the label's text, set in the icon font, so apply() can change an icon with
// setText() alone. The parent owns the label.
QLabel *iconLabel(const QString &name, qreal size, QWidget *parent)
{
    auto *label = new QLabel(name, parent);
    label->setFont(cvIconFont(size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

AiSidebarStatusLayer::AiSidebarStatusLayer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-sidebar-status"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ai-sidebar-fallback-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(8);
    m_headerIcon = iconLabel(QStringLiteral("auto_awesome"), 20, header);
    m_title = new QLabel(QStringLiteral("Corvessen AI"), header);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_dock = new CVIconButton(QStringLiteral("view_sidebar"), kDockOff, QSize(36, 36), 20, header);
    m_dock->setObjectName(QStringLiteral("ai-sidebar-dock-toggle"));
    m_close = new CVIconButton(QStringLiteral("close"), QStringLiteral("Close AI assistant"),
                               QSize(36, 36), 20, header);
    m_close->setObjectName(QStringLiteral("ai-sidebar-close"));
    row->addWidget(m_headerIcon);
    row->addWidget(m_title, 1);
    row->addWidget(m_dock);
    row->addWidget(m_close);
    column->addWidget(header);
    m_separator = new QWidget(this);
    m_separator->setFixedHeight(1);
    m_separator->setAutoFillBackground(true);
    column->addWidget(m_separator);

    auto *body = new QWidget(this);
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->setSpacing(12);
    centre->addStretch(1);
    m_icon = iconLabel(QStringLiteral("cloud_off"), 40, body);
    m_progress = new CVProgressIndicator(24, 2.5, CVTokens::resolve(m_theme, false).accent, body);
    m_text = new QLabel(body);
    m_text->setObjectName(QStringLiteral("ai-sidebar-status-text"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    // Made without a parent; adding it to the body's layout below gives it one. The callback is
    // looked up at the click, so the owner can set onRetry after construction, and a click without
    // one does nothing.
    m_retry = new CVButton(QStringLiteral("Try again"), [this] {
        if (onRetry)
            onRetry();
    });
    m_retry->setObjectName(QStringLiteral("ai-sidebar-retry"));
    centre->addWidget(m_icon, 0, Qt::AlignHCenter);
    centre->addWidget(m_progress, 0, Qt::AlignHCenter);
    centre->addWidget(m_text);
    centre->addWidget(m_retry, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    column->addWidget(body, 1);

    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    connect(m_dock, &QAbstractButton::clicked, this, [this] {
        if (onToggleMode)
            onToggleMode();
    });
    // Brings the widgets in line with the default members, so the layer shows the loading state
    // before the first present().
    apply();
}

// Replaces the whole state in one go, so apply() runs once and no mixture of old and new is shown.
// The error text is stored for every content but displayed for Content::error alone.
void AiSidebarStatusLayer::present(Content content, const QString &error, AiSidebarMode mode,
                                   CVTheme theme, bool offersModeToggle)
{
    m_content = content;
    m_error = error;
    m_mode = mode;
    m_theme = theme;
    m_offersModeToggle = offersModeToggle;
    apply();
}

void AiSidebarStatusLayer::setMode(AiSidebarMode mode)
{
    m_mode = mode;
    apply();
}

void AiSidebarStatusLayer::setTheme(CVTheme theme)
{
    m_theme = theme;
    apply();
}

QString AiSidebarStatusLayer::message() const
{
    return m_text->text();
}

// Safe to repeat, since it computes everything from the members and keeps nothing between calls.
// Each palette starts as a copy of the widget's own and changes one role: the title and message
// inherit the text colour, while the header icon and separator get palettes of their own.
void AiSidebarStatusLayer::apply()
{
    const CVTokens tokens = CVTokens::resolve(m_theme, m_theme == CVTheme::glass);
    const QColor text = ink(m_theme);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, text);
    setPalette(palette);
    QPalette accent = palette;
    accent.setColor(QPalette::WindowText, tokens.accent);
    m_headerIcon->setPalette(accent);
    QPalette line = palette;
    line.setColor(QPalette::Window, tokens.border);
    m_separator->setPalette(line);
    const bool docked = m_mode == AiSidebarMode::push;
    m_dock->setVisible(m_offersModeToggle);
    m_dock->setIconName(docked ? QStringLiteral("view_sidebar") : QStringLiteral("vertical_split"));
    m_dock->setLabel(docked ? kDockOn : kDockOff);
    m_dock->setColour(docked ? tokens.accent : text);
    m_close->setColour(text);
    m_progress->setColour(tokens.accent);

    // The icon and the spinner share one place: loading shows the spinner, the other two contents
    // show the icon. Retry appears for an error only, so notEnabled offers no button to press.
    m_icon->setVisible(m_content != Content::loading);
    m_icon->setText(m_content == Content::error ? QStringLiteral("cloud_off")
                                                : QStringLiteral("auto_awesome"));
    m_progress->setVisible(m_content == Content::loading);
    m_retry->setVisible(m_content == Content::error);
    switch (m_content) {
    case Content::loading:
        m_text->setText(QStringLiteral("Loading Corvessen AI\u2026"));
        break;
    case Content::error:
        m_text->setText(m_error);
        break;
    case Content::notEnabled:
        m_text->setText(QStringLiteral("Corvessen AI is not enabled for this account."));
        break;
    }
    update();
}

// The glass colour has alpha 0xE6, 230 of 255, so what lies beneath shows through slightly; the
// other two themes fill opaquely.
void AiSidebarStatusLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background(m_theme));
}
