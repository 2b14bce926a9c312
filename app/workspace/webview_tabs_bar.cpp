#include "app/workspace/webview_tabs_bar.h"

#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

using Metrics = WebviewTabsBarMetrics;

// ---- Layout arithmetic ------------------------------------------------------

WebviewTabWidths webviewTabWidths(const QList<bool> &wide, qreal stripWidth)
{
    const bool bounded = std::isfinite(stripWidth);
    const qreal available = bounded ? stripWidth - 12 : Metrics::kUnboundedAvailable;
    const qsizetype wideCount = std::count(wide.begin(), wide.end(), true);
    const qsizetype units = qMax<qsizetype>(1, wide.size() + wideCount);
    const qreal base
        = std::clamp(available / qreal(units), Metrics::kMinTabWidth, Metrics::kMaxTabWidth);
    const qreal wideWidth
        = std::clamp(base * 2, Metrics::kMinWideTabWidth, Metrics::kMaxWideTabWidth);
    WebviewTabWidths result;
    qreal used = 0;
    for (bool isWide : wide) {
        result.widths.append(isWide ? wideWidth : base);
        used += result.widths.last() + Metrics::kTabGap;
    }
    if (bounded)
        result.filler = qMax<qreal>(0, stripWidth - (used + 12));
    return result;
}

qreal webviewTabRowExtent(const QList<qreal> &widths)
{
    qreal extent = Metrics::kRowLeading + Metrics::kRowTrailing;
    for (qreal width : widths)
        extent += width + Metrics::kTabGap;
    return extent;
}

std::optional<qreal> webviewTabRevealOffset(const QList<qreal> &widths, qsizetype index,
                                            qreal stripWidth, qreal currentOffset, qreal maxOffset)
{
    if (index < 0 || index >= widths.size())
        return std::nullopt;
    qreal left = Metrics::kRowLeading;
    for (qsizetype i = 0; i < index; ++i)
        left += widths[i] + Metrics::kTabGap;
    const qreal right = left + widths[index];
    qreal target = left;
    if (widths[index] <= stripWidth) {
        const qreal lowest = qMin(qMax<qreal>(0, right - stripWidth), left);
        target = std::clamp(currentOffset, lowest, left);
    }
    target = std::clamp(target, qreal(0), qMax<qreal>(0, maxOffset));
    if (std::abs(target - currentOffset) <= 0.5)
        return std::nullopt;
    return target;
}

std::optional<int> webviewTabInsertionIndex(const std::optional<QRectF> &strip,
                                            const QList<std::optional<QRectF>> &tabs,
                                            const QPointF &point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    if (!strip || !strip->contains(point))
        return std::nullopt;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i] && point.x() < tabs[i]->center().x())
            return int(i);
    }
    return int(tabs.size());
}

qreal webviewTabInsertionMarkerX(const std::optional<QRectF> &strip,
                                 const QList<std::optional<QRectF>> &tabs, int index)
{
    if (!strip)
        return 4;
    const bool within = index >= 0 && index < tabs.size();
    std::optional<QRectF> reference;
    if (within)
        reference = tabs[index];
    else if (!tabs.isEmpty())
        reference = tabs.last();
    qreal position = strip->left() + 6;
    if (reference)
        position = within ? reference->left() - 2 : reference->right() + 2;
    return std::clamp(position - strip->left(), qreal(0), qMax<qreal>(0, strip->width() - 4));
}

WebviewTabsBarButtons webviewTabsBarButtons(qreal barWidth, bool showControls,
                                            bool hasSavedTabsActions)
{
    WebviewTabsBarButtons buttons;
    qreal remaining = barWidth;
    if (remaining >= 48) {
        buttons.newTab = true;
        remaining -= 48;
    }
    if (showControls && hasSavedTabsActions && remaining >= 44) {
        buttons.savedTabs = true;
        remaining -= 44;
    }
    if (showControls && remaining >= 40) {
        buttons.reopen = true;
        remaining -= 40;
    }
    buttons.stripWidth = qMax<qreal>(0, remaining);
    return buttons;
}

QString webviewTabDisplayTitle(const WebviewTabInfo &tab)
{
    return tab.title.trimmed().isEmpty() ? QStringLiteral("New tab") : tab.title;
}

QString webviewTabSecondLine(const WebviewTabInfo &tab)
{
    return tab.subtitle.value_or(tab.profileLabel);
}

QString webviewTabTooltip(const WebviewTabInfo &tab)
{
    const QString second = webviewTabSecondLine(tab);
    QStringList lines {webviewTabDisplayTitle(tab)};
    if (!second.isEmpty())
        lines.append(second);
    if (!tab.profileLabel.isEmpty() && tab.profileLabel != second)
        lines.append(tab.profileLabel);
    if (tab.profileEmail && !tab.profileEmail->isEmpty() && *tab.profileEmail != tab.profileLabel)
        lines.append(*tab.profileEmail);
    return lines.join(QLatin1Char('\n'));
}

QList<WebviewTabMenuEntry> webviewTabMenuEntries(const WebviewTabInfo &tab,
                                                 const WebviewTabsBarOptions &options)
{
    using Kind = WebviewTabMenuEntry::Kind;
    QList<WebviewTabMenuEntry> entries;
    const auto add = [&entries](Kind kind, const QString &label,
                                std::optional<WorkspaceTabAction> action = std::nullopt) {
        entries.append({kind, label, action});
    };
    const auto addAction = [&add](WorkspaceTabAction action) {
        add(Kind::tabAction, workspaceTabActionLabel(action), action);
    };
    if (tab.canRefresh) {
        add(Kind::refresh, QStringLiteral("Refresh page"));
        add(Kind::separator, {});
    }
    if (options.offerSplits) {
        addAction(WorkspaceTabAction::splitRight);
        addAction(WorkspaceTabAction::splitBelow);
        addAction(WorkspaceTabAction::splitLeft);
        addAction(WorkspaceTabAction::splitAbove);
    }
    if (options.offerMoveToNewWindow)
        addAction(WorkspaceTabAction::moveToNewWindow);
    if (options.offerMoveToOtherPane)
        addAction(WorkspaceTabAction::moveToOtherPane);
    if (options.offerMerge)
        addAction(WorkspaceTabAction::mergePanes);
    add(Kind::separator, {});
    if (options.onSaveTab && tab.isWeb)
        add(Kind::saveTab, QStringLiteral("Save tab…"));
    if (options.onSaveSet)
        add(Kind::saveSet, QStringLiteral("Save current tabs as a set…"));
    if (options.onOpenSavedTabs)
        add(Kind::openSavedTabs, QStringLiteral("Open saved tabs…"));
    add(Kind::separator, {});
    add(Kind::close, QStringLiteral("Close tab"));
    return entries;
}

// ---- Widgets ----------------------------------------------------------------

namespace {

constexpr int kColourAnimationMs = 200;

QList<WebviewTabsBar *> &liveBars()
{
    static QList<WebviewTabsBar *> bars;
    return bars;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// `over` painted on `under`, as one opaque-where-possible colour.
QColor blend(const QColor &under, const QColor &over)
{
    const qreal a = over.alphaF();
    const qreal outA = a + under.alphaF() * (1 - a);
    if (outA <= 0)
        return Qt::transparent;
    const auto channel
        = [&](qreal o, qreal u) { return (o * a + u * under.alphaF() * (1 - a)) / outA; };
    return QColor::fromRgbF(float(channel(over.redF(), under.redF())),
                            float(channel(over.greenF(), under.greenF())),
                            float(channel(over.blueF(), under.blueF())), float(outA));
}

QColor accentOf(const WebviewTabInfo &tab)
{
    return tab.profileColor.isValid() ? tab.profileColor : CV::brandAccent();
}

QIcon menuIcon(const QString &name, const QColor &colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    return QIcon(pixmap);
}

// Where `widget` shows on screen, cut by every ancestor; none when hidden,
// fully transparent or clipped away.
std::optional<QRectF> visibleGlobalRect(const QWidget *widget, bool clipped)
{
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return std::nullopt;
    QRectF rect(widget->mapToGlobal(QPointF(0, 0)), widget->size());
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.top()))
        return std::nullopt;
    for (const QWidget *node = widget; node; node = node->parentWidget()) {
        const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(node->graphicsEffect());
        if (effect && effect->isEnabled() && effect->opacity() == 0)
            return std::nullopt;
        if (!clipped || node == widget)
            continue;
        rect = rect.intersected(QRectF(node->mapToGlobal(QPointF(0, 0)), node->size()));
        if (rect.isEmpty())
            return std::nullopt;
    }
    return rect;
}

// The menus' colours: dark text on white in the light theme, light text on a
// dark surface otherwise.
QPalette popupPalette(CVTheme theme)
{
    const bool light = theme == CVTheme::light;
    const CVMaterialTheme material = CV::materialTheme(light ? CVTheme::light : CVTheme::dark);
    QPalette palette = material.palette();
    const QColor surface = light ? QColor(Qt::white) : QColor(0x2B, 0x2D, 0x31);
    const QColor text = light ? QColor(0x1F, 0x21, 0x24) : QColor(0xF1, 0xF3, 0xF4);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, surface);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, withAlpha(text, 0.38));
    }
    palette.setColor(QPalette::Highlight, blend(surface, withAlpha(text, 0.08)));
    return palette;
}

} // namespace

namespace detail {

// The raised card that follows the pointer while a tab is dragged.
class WebviewTabDragCard : public QWidget
{
public:
    WebviewTabDragCard(const WebviewTabInfo &tab, const QColor &background,
                       const QColor &foreground)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
        , m_tab(tab)
        , m_background(background)
        , m_foreground(foreground)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(210 + 2 * kShadow, 44 + 2 * kShadow);
    }

    // The card's corner sits at the pointer.
    void follow(const QPointF &globalPos) { move(globalPos.toPoint() - QPoint(kShadow, kShadow)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card(kShadow, kShadow, 210, 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(card.translated(0, 2).adjusted(-2, -1, 2, 2), 10, 10);
        painter.setBrush(m_background.isValid() ? m_background : QColor(Qt::white));
        painter.drawRoundedRect(card, 8, 8);
        const QColor accent = accentOf(m_tab);
        paintCVIcon(painter, QRectF(card.left() + 10, card.top() + 12, 20, 20),
                    m_tab.icon.value_or(QStringLiteral("public")), accent, 18);
        const QRectF text(card.left() + 38, card.top() + 6, card.width() - 48, 32);
        QFont titleFont = font();
        titleFont.setPixelSize(12);
        titleFont.setWeight(QFont::DemiBold);
        painter.setFont(titleFont);
        painter.setPen(m_foreground);
        const QFontMetricsF titleMetrics(titleFont);
        painter.drawText(
            QRectF(text.left(), text.top(), text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(webviewTabDisplayTitle(m_tab), Qt::ElideRight, text.width()));
        QFont labelFont = font();
        labelFont.setPixelSize(9);
        painter.setFont(labelFont);
        painter.setPen(accent);
        painter.drawText(
            QRectF(text.left(), text.top() + 17, text.width(), 14),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(labelFont).elidedText(m_tab.profileLabel, Qt::ElideRight, text.width()));
    }

private:
    static constexpr int kShadow = 6;
    WebviewTabInfo m_tab;
    QColor m_background;
    QColor m_foreground;
};

// One tab: status mark, title block, the actions button of the selected tab
// and the close button. Clicks select, a secondary click opens the menu and a
// primary press that moves far enough drags the tab.
class WebviewTabView : public QWidget
{
public:
    WebviewTabView(WebviewTabsBar *bar, QWidget *parent)
        : QWidget(parent)
        , m_bar(bar)
        , m_spinner(new CVProgressIndicator(12, 1.5, Qt::black, this))
        , m_actions(new CVIconButton(QStringLiteral("keyboard_arrow_down"),
                                     QStringLiteral("Tab actions"), QSize(22, 26), 16, this))
        , m_close(new CVIconButton(QStringLiteral("close"), QString(), QSize(26, 26), 14, this))
    {
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        m_spinner->hide();
        m_fillAnimation.setDuration(kColourAnimationMs);
        connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) {
                    m_fill = value.value<QColor>();
                    update();
                });
        connect(m_close, &QAbstractButton::clicked, this, [this] {
            if (m_bar->m_options.onClose)
                m_bar->m_options.onClose(m_tab.id);
        });
        connect(m_actions, &QAbstractButton::clicked, this, [this] {
            m_bar->showTabMenu(m_tab.id, m_actions->mapToGlobal(m_actions->rect().bottomLeft()));
        });
    }

    ~WebviewTabView() override { endDragVisuals(); }

    void setTab(const WebviewTabInfo &tab, bool selected, const QColor &foreground)
    {
        const bool changed = tab != m_tab || selected != m_selected || foreground != m_foreground;
        m_tab = tab;
        m_selected = selected;
        m_foreground = foreground;
        if (!changed && m_fill.isValid())
            return;
        const QString title = webviewTabDisplayTitle(tab);
        const QString second = webviewTabSecondLine(tab);
        setToolTip(webviewTabTooltip(tab));
        setAccessibleName(second.isEmpty() ? title : title + QStringLiteral(", ") + second);
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        m_close->setToolTip(QStringLiteral("Close ") + title);
        m_close->setAccessibleName(m_close->toolTip());
        m_close->setColour(withAlpha(foreground, 0.7));
        m_actions->setColour(withAlpha(foreground, 0.7));
        m_actions->setVisible(selected);
        m_spinner->setColour(accentOf(tab));
        m_spinner->setVisible(tab.loading);
        placeChildren();
        animateFill();
        update();
    }

    // The bar goes away: the drag ends without a word to it.
    void abandonDrag()
    {
        m_dragging = false;
        m_armed = false;
        endDragVisuals();
    }

    // The pointer was lost: a running drag ends as cancelled.
    void cancelDrag()
    {
        if (!m_dragging)
            return;
        QPointer<WebviewTabsBar> bar = m_bar;
        const QString id = m_tab.id;
        const QPointF last = m_lastGlobal;
        m_dragging = false;
        m_armed = false;
        endDragVisuals();
        bar->tabPointerCancelled(id);
        bar->dragEnded(id, last);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath shape;
        shape.moveTo(box.bottomLeft());
        shape.lineTo(box.left(), box.top() + 8);
        shape.quadTo(box.topLeft(), QPointF(box.left() + 8, box.top()));
        shape.lineTo(box.right() - 8, box.top());
        shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + 8));
        shape.lineTo(box.bottomRight());
        shape.closeSubpath();
        painter.fillPath(shape, m_fill);
        const QColor accent = accentOf(m_tab);
        if (m_selected)
            painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2),
                             withAlpha(accent, 0.95));
        paintStatusMark(painter, accent);
        paintTitle(painter);
    }

    void resizeEvent(QResizeEvent *) override { placeChildren(); }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            m_hovered = event->type() == QEvent::HoverEnter;
            animateFill();
        }
        return QWidget::event(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton) {
            m_bar->showTabMenu(m_tab.id, event->globalPosition().toPoint());
            event->accept();
            return;
        }
        if (event->button() != Qt::LeftButton || m_dragging) {
            event->ignore();
            return;
        }
        m_armed = true;
        m_pressGlobal = event->globalPosition();
        m_bar->tabPressed(m_tab.id, m_pressGlobal);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_armed || !(event->buttons() & Qt::LeftButton))
            return;
        m_lastGlobal = event->globalPosition();
        if (!m_dragging) {
            const QPointF travelled = m_lastGlobal - m_pressGlobal;
            if (travelled.manhattanLength() < QApplication::startDragDistance())
                return;
            if (!m_bar->m_dragging.isEmpty())
                return;
            beginDrag();
        }
        m_card->follow(m_lastGlobal);
        m_bar->dragMoved(m_tab.id, m_lastGlobal);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_armed)
            return;
        m_armed = false;
        const QPointF global = event->globalPosition();
        QPointer<WebviewTabsBar> bar = m_bar;
        const QString id = m_tab.id;
        bar->tabReleased(id, global);
        if (!m_dragging) {
            if (rect().contains(event->position().toPoint()) && bar->m_options.onSelect)
                bar->m_options.onSelect(id);
            return;
        }
        m_dragging = false;
        endDragVisuals();
        bar->dragEnded(id, global);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_dragging && event->key() == Qt::Key_Escape) {
            cancelDrag();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void hideEvent(QHideEvent *event) override
    {
        cancelDrag();
        QWidget::hideEvent(event);
    }

private:
    void beginDrag()
    {
        m_dragging = true;
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.35);
        setGraphicsEffect(effect);
        m_card = std::make_unique<WebviewTabDragCard>(m_tab, m_bar->m_background,
                                                      m_bar->m_options.foregroundColour);
        m_card->follow(m_lastGlobal);
        m_card->show();
        grabKeyboard();
        m_bar->dragStarted(m_tab.id);
    }

    void endDragVisuals()
    {
        m_card.reset();
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        if (QWidget::keyboardGrabber() == this)
            releaseKeyboard();
    }

    void animateFill()
    {
        const QColor accent = accentOf(m_tab);
        QColor target = withAlpha(accent, m_selected ? 0.18 : 0.07);
        if (m_hovered)
            target = blend(target, withAlpha(m_foreground, 0.08));
        if (!m_fill.isValid()) {
            m_fill = target;
            return;
        }
        if (target == m_fill)
            return;
        m_fillAnimation.stop();
        m_fillAnimation.setStartValue(m_fill);
        m_fillAnimation.setEndValue(target);
        m_fillAnimation.start();
    }

    void placeChildren()
    {
        const int middle = height() / 2;
        int right = width() - 6;
        m_close->move(right - m_close->width(), middle - m_close->height() / 2);
        right -= m_close->width();
        if (m_selected) {
            m_actions->move(right - m_actions->width(), middle - m_actions->height() / 2);
            right -= m_actions->width();
        }
        m_titleRight = right - 2;
        m_spinner->move(kMarkLeft + 1, middle - 6);
    }

    void paintStatusMark(QPainter &painter, const QColor &accent) const
    {
        if (m_tab.loading)
            return;
        const QRectF mark(kMarkLeft, height() / 2.0 - 7, 14, 14);
        if (m_tab.icon) {
            paintCVIcon(painter, mark, *m_tab.icon, withAlpha(m_foreground, 0.7), 14);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(mark.center(), 4, 4);
    }

    void paintTitle(QPainter &painter) const
    {
        const qreal left = kMarkLeft + 14 + 8;
        const qreal width = qMax<qreal>(0, m_titleRight - left);
        QFont titleFont = font();
        titleFont.setPixelSize(12);
        titleFont.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
        QFont secondFont = font();
        secondFont.setPixelSize(9);
        const QString second = webviewTabSecondLine(m_tab);
        const qreal titleHeight = 16;
        const qreal secondHeight = second.isEmpty() ? 0 : 12;
        const qreal top = (height() - titleHeight - secondHeight) / 2.0;
        painter.setFont(titleFont);
        painter.setPen(withAlpha(m_foreground, m_selected ? 1.0 : 0.75));
        painter.drawText(QRectF(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(titleFont).elidedText(webviewTabDisplayTitle(m_tab),
                                                             Qt::ElideRight, width));
        if (second.isEmpty())
            return;
        painter.setFont(secondFont);
        painter.setPen(withAlpha(m_foreground, 0.7));
        painter.drawText(QRectF(left, top + titleHeight, width, secondHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(secondFont).elidedText(second, Qt::ElideRight, width));
    }

    static constexpr int kMarkLeft = 10;

    WebviewTabsBar *m_bar;
    WebviewTabInfo m_tab;
    bool m_selected = false;
    bool m_hovered = false;
    QColor m_foreground = Qt::black;
    QColor m_fill;
    QVariantAnimation m_fillAnimation;
    CVProgressIndicator *m_spinner;
    CVIconButton *m_actions;
    CVIconButton *m_close;
    int m_titleRight = 0;

    bool m_armed = false;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
    std::unique_ptr<WebviewTabDragCard> m_card;
};

// Tints the strip and marks the insertion point while a drop is previewed.
class WebviewTabsDropPreview : public QWidget
{
public:
    explicit WebviewTabsDropPreview(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("webview-tab-strip-drop"));
        hide();
    }

    void showAt(qreal markerX, const QColor &primary, bool integrated)
    {
        m_markerX = markerX;
        m_primary = primary;
        m_integrated = integrated;
        raise();
        QWidget::show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), withAlpha(m_primary, 0.08));
        painter.setPen(QPen(withAlpha(m_primary, 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const qreal top = m_integrated ? 7 : 4;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_primary);
        painter.drawRoundedRect(QRectF(m_markerX, top, 3, qMax<qreal>(0, height() - top - 4)), 2,
                                2);
    }

private:
    qreal m_markerX = 4;
    QColor m_primary;
    bool m_integrated = false;
};

// The scrolling row of tabs. Tabs keep their widgets while they stay listed;
// only their geometry follows the scroll offset.
class WebviewTabsStrip : public QWidget
{
public:
    explicit WebviewTabsStrip(WebviewTabsBar *bar)
        : QWidget(bar)
        , m_bar(bar)
        , m_preview(new WebviewTabsDropPreview(this))
    {
        setObjectName(QStringLiteral("webview-tab-strip"));
    }

    qreal offset() const { return m_offset; }
    qreal maxOffset() const { return qMax<qreal>(0, webviewTabRowExtent(m_widths) - width()); }
    WebviewTabsDropPreview *preview() const { return m_preview; }

    void setOffset(qreal offset)
    {
        offset = std::clamp(offset, qreal(0), maxOffset());
        if (offset == m_offset)
            return;
        m_offset = offset;
        place();
        if (m_bar->m_options.onReposition)
            m_bar->m_options.onReposition();
    }

    // Lays out `views` (in display order) with `widths`.
    void setRow(const QList<QWidget *> &regions, const WebviewTabWidths &widths, bool integrated)
    {
        m_regions = regions;
        m_widths = widths.widths;
        m_filler = widths.filler;
        m_integrated = integrated;
        syncFiller();
        m_offset = std::clamp(m_offset, qreal(0), maxOffset());
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_preview->setGeometry(rect()); }

    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        qreal delta = 0;
        if (!pixels.isNull())
            delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
        else
            delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2.0;
        const qreal before = m_offset;
        setOffset(m_offset - delta);
        event->setAccepted(m_offset != before);
    }

private:
    void syncFiller()
    {
        const bool wanted = m_integrated && m_filler > 0;
        if (!wanted) {
            delete m_fillerRegion;
            return;
        }
        if (!m_fillerRegion) {
            m_fillerRegion = new MacosDragRegion(nullptr, this);
            m_fillerRegion->show();
        }
    }

    void place()
    {
        const qreal top = Metrics::rowTop(m_integrated);
        const qreal height = Metrics::tabHeight(m_integrated);
        qreal x = Metrics::kRowLeading - m_offset;
        for (qsizetype i = 0; i < m_regions.size() && i < m_widths.size(); ++i) {
            m_regions[i]->setGeometry(QRectF(x, top, m_widths[i], height).toRect());
            x += m_widths[i] + Metrics::kTabGap;
        }
        if (m_fillerRegion)
            m_fillerRegion->setGeometry(QRectF(x, top, m_filler, Metrics::kFillerHeight).toRect());
        m_preview->raise();
    }

    WebviewTabsBar *m_bar;
    WebviewTabsDropPreview *m_preview;
    QPointer<MacosDragRegion> m_fillerRegion;
    QList<QWidget *> m_regions;
    QList<qreal> m_widths;
    qreal m_filler = 0;
    qreal m_offset = 0;
    bool m_integrated = false;
};

} // namespace detail

using detail::WebviewTabsStrip;
using detail::WebviewTabView;

// ---- WebviewTabsBar ---------------------------------------------------------

WebviewTabsBar::WebviewTabsBar(WebviewTabsBarOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_background(m_options.backgroundColour)
{
    liveBars().append(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_backgroundAnimation.setDuration(kColourAnimationMs);
    connect(&m_backgroundAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_background = value.value<QColor>();
                update();
            });

    m_strip = new WebviewTabsStrip(this);
    m_newTabButton = new CVIconButton(QStringLiteral("add"), QStringLiteral("New tab"),
                                      QSize(40, 40), 20, nullptr);
    m_savedTabsButton = new CVIconButton(QStringLiteral("bookmarks"), QStringLiteral("Saved tabs"),
                                         QSize(40, 40), 20, nullptr);
    m_reopenButton = new CVIconButton(
        QStringLiteral("restore"), QStringLiteral("Reopen closed tab"), QSize(40, 40), 20, nullptr);
    m_newTabRegion = new MacosInteractiveRegion(m_newTabButton, this);
    m_savedTabsRegion = new MacosInteractiveRegion(m_savedTabsButton, this);
    m_reopenRegion = new MacosInteractiveRegion(m_reopenButton, this);

    connect(m_newTabButton, &QAbstractButton::clicked, this, [this] {
        if (m_options.onNewTab)
            m_options.onNewTab();
    });
    connect(m_savedTabsButton, &QAbstractButton::clicked, this,
            &WebviewTabsBar::toggleSavedTabsMenu);
    connect(m_reopenButton, &QAbstractButton::clicked, this, [this] {
        if (m_options.onReopen)
            m_options.onReopen();
    });

    setFixedHeight(int(Metrics::barHeight(m_options.integrated)));
    syncTabs();
    syncButtons();
}

WebviewTabsBar::~WebviewTabsBar()
{
    liveBars().removeAll(this);
    // Hiding the views while the bar is taken apart would report their drags
    // into a half-destroyed bar.
    for (const QPointer<WebviewTabView> &view : std::as_const(m_tabViews)) {
        if (view)
            view->abandonDrag();
    }
}

void WebviewTabsBar::setOptions(WebviewTabsBarOptions options)
{
    m_options = std::move(options);
    setFixedHeight(int(Metrics::barHeight(m_options.integrated)));
    animateBackground(m_options.backgroundColour);
    if (m_previewIndex && (*m_previewIndex > m_options.tabs.size() || !m_options.onDrop))
        clearPreview();
    syncTabs();
    syncButtons();
}

QSize WebviewTabsBar::sizeHint() const
{
    return {QWIDGETSIZE_MAX, int(Metrics::barHeight(m_options.integrated))};
}

QSize WebviewTabsBar::minimumSizeHint() const
{
    return {0, int(Metrics::barHeight(m_options.integrated))};
}

void WebviewTabsBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void WebviewTabsBar::resizeEvent(QResizeEvent *)
{
    syncButtons();
}

void WebviewTabsBar::animateBackground(const QColor &to)
{
    if (to == m_backgroundAnimation.endValue().value<QColor>() || to == m_background)
        return;
    m_backgroundAnimation.stop();
    m_backgroundAnimation.setStartValue(m_background);
    m_backgroundAnimation.setEndValue(to);
    m_backgroundAnimation.start();
}

bool WebviewTabsBar::hasSavedTabsActions() const
{
    return m_options.onSaveTab || m_options.onSaveSet || m_options.onOpenSavedTabs;
}

void WebviewTabsBar::syncButtons()
{
    const WebviewTabsBarButtons buttons
        = webviewTabsBarButtons(width(), m_options.showControls, hasSavedTabsActions());
    const int height = this->height();
    int right = width();
    const auto place = [&](QWidget *region, bool shown, int trailingSpace) {
        region->setVisible(shown);
        if (!shown)
            return;
        right -= trailingSpace + 40;
        region->setGeometry(right, (height - 40) / 2, 40, 40);
    };
    // Laid out from the right: reopen, saved tabs, then new tab.
    place(m_reopenRegion, buttons.reopen, 0);
    place(m_savedTabsRegion, buttons.savedTabs, 4);
    place(m_newTabRegion, buttons.newTab, 8);
    m_reopenButton->setEnabled(m_options.canReopen);
    const QColor foreground = m_options.foregroundColour;
    for (CVIconButton *button : {m_newTabButton, m_savedTabsButton, m_reopenButton})
        button->setColour(foreground);
    const QRect stripRect(0, 0, qMax(0, right), height);
    m_strip->setGeometry(stripRect);
    relayout();
}

void WebviewTabsBar::syncTabs()
{
    QSet<QString> listed;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs))
        listed.insert(tab.id);
    for (auto it = m_tabViews.begin(); it != m_tabViews.end();) {
        if (listed.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        // Later: the tab may be closing from inside one of its own handlers.
        if (WebviewTabView *view = it.value()) {
            view->cancelDrag();
            view->parentWidget()->hide();
            view->parentWidget()->deleteLater();
        }
        m_pointerPositions.remove(it.key());
        it = m_tabViews.erase(it);
    }
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        QPointer<WebviewTabView> &view = m_tabViews[tab.id];
        if (!view) {
            auto *region = new MacosInteractiveRegion(nullptr, m_strip);
            view = new WebviewTabView(this, region);
            region->layout()->addWidget(view);
            region->show();
        }
        view->setTab(tab, tab.id == m_options.selectedId, m_options.foregroundColour);
    }
    relayout();
}

void WebviewTabsBar::relayout()
{
    if (!m_strip)
        return;
    const qreal stripWidth = m_strip->width();
    const WebviewTabWidths widths = webviewTabWidths(m_options.tabs, stripWidth);
    QList<QWidget *> regions;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        if (WebviewTabView *view = m_tabViews.value(tab.id))
            regions.append(view->parentWidget());
    }
    m_strip->setRow(regions, widths, m_options.integrated);
    _revealSelected(widths.widths, stripWidth);
}

void WebviewTabsBar::_revealSelected(const QList<qreal> &widths, qreal stripWidth)
{
    size_t hash = qHashMulti(0, stripWidth, m_options.selectedId);
    for (qsizetype i = 0; i < m_options.tabs.size() && i < widths.size(); ++i)
        hash = qHashMulti(hash, m_options.tabs[i].id, widths[i]);
    if (m_revealHash == hash)
        return;
    m_revealHash = hash;
    const auto selected = std::find_if(
        m_options.tabs.cbegin(), m_options.tabs.cend(),
        [this](const WebviewTabInfo &tab) { return tab.id == m_options.selectedId; });
    if (selected == m_options.tabs.cend())
        return;
    const qsizetype index = selected - m_options.tabs.cbegin();
    QTimer::singleShot(0, this, [this, widths, index, stripWidth] {
        const std::optional<qreal> target = webviewTabRevealOffset(
            widths, index, stripWidth, m_strip->offset(), m_strip->maxOffset());
        if (target)
            m_strip->setOffset(*target);
    });
}

qreal WebviewTabsBar::scrollOffset() const
{
    return m_strip->offset();
}

void WebviewTabsBar::setScrollOffset(qreal offset)
{
    m_strip->setOffset(offset);
}

qreal WebviewTabsBar::maxScrollOffset() const
{
    return m_strip->maxOffset();
}

std::optional<QRectF> WebviewTabsBar::stripGlobalRect() const
{
    return visibleGlobalRect(m_strip, true);
}

std::optional<QRectF> WebviewTabsBar::tabGlobalRect(const QString &tabId) const
{
    WebviewTabView *view = m_tabViews.value(tabId);
    return view ? visibleGlobalRect(view, true) : std::nullopt;
}

QList<std::optional<QRectF>> WebviewTabsBar::tabGlobalRects() const
{
    QList<std::optional<QRectF>> rects;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        WebviewTabView *view = m_tabViews.value(tab.id);
        rects.append(view ? visibleGlobalRect(view, false) : std::nullopt);
    }
    return rects;
}

std::optional<int> WebviewTabsBar::_insertionIndexAt(const QString &tabId,
                                                     const QPointF &globalPos) const
{
    if (!m_options.onDrop || tabId.isEmpty())
        return std::nullopt;
    return webviewTabInsertionIndex(stripGlobalRect(), tabGlobalRects(), globalPos);
}

bool WebviewTabsBar::previewAt(const QString &tabId, const QPointF &globalPos)
{
    const std::optional<int> index = _insertionIndexAt(tabId, globalPos);
    if (index && index != m_previewIndex)
        showPreview(*index);
    return index.has_value();
}

bool WebviewTabsBar::dropAt(const QString &tabId, const QPointF &globalPos)
{
    const std::optional<int> index = _insertionIndexAt(tabId, globalPos);
    clearPreview();
    if (!index)
        return false;
    m_options.onDrop(tabId, *index);
    return true;
}

void WebviewTabsBar::clearPreview()
{
    if (!m_previewIndex)
        return;
    m_previewIndex.reset();
    m_strip->preview()->hide();
}

void WebviewTabsBar::showPreview(int index)
{
    m_previewIndex = index;
    const qreal x = webviewTabInsertionMarkerX(stripGlobalRect(), tabGlobalRects(), index);
    m_strip->preview()->setGeometry(m_strip->rect());
    m_strip->preview()->showAt(x, CV::materialTheme(m_options.theme).primary, m_options.integrated);
}

WebviewTabsBar *WebviewTabsBar::barAt(const QPointF &globalPos)
{
    WebviewTabsBar *found = nullptr;
    for (WebviewTabsBar *bar : std::as_const(liveBars())) {
        const std::optional<QRectF> rect = bar->stripGlobalRect();
        if (!rect || !rect->contains(globalPos))
            continue;
        // Windows may overlap: the active one is the one on top.
        if (bar->isActiveWindow())
            return bar;
        if (!found)
            found = bar;
    }
    return found;
}

// ---- Dragging ---------------------------------------------------------------

void WebviewTabsBar::tabPressed(const QString &tabId, const QPointF &globalPos)
{
    m_pointerPositions.insert(tabId, globalPos);
    m_cancelledDrags.remove(tabId);
}

void WebviewTabsBar::tabReleased(const QString &tabId, const QPointF &globalPos)
{
    if (m_dragging.contains(tabId))
        m_pointerPositions.insert(tabId, globalPos);
    else
        m_pointerPositions.remove(tabId);
}

void WebviewTabsBar::tabPointerCancelled(const QString &tabId)
{
    if (m_dragging.contains(tabId))
        m_cancelledDrags.insert(tabId);
}

void WebviewTabsBar::dragStarted(const QString &tabId)
{
    m_dragging.insert(tabId);
    if (m_options.onDragStarted)
        m_options.onDragStarted(tabId);
}

void WebviewTabsBar::dragMoved(const QString &tabId, const QPointF &globalPos)
{
    m_pointerPositions.insert(tabId, globalPos);
    // The strip under the pointer, in this window or another, shows where the
    // tab would land.
    QPointer<WebviewTabsBar> target = barAt(globalPos);
    if (m_dragTarget && m_dragTarget != target)
        m_dragTarget->clearPreview();
    m_dragTarget = target;
    if (target)
        target->previewAt(tabId, globalPos);
    if (m_options.onDragUpdate)
        m_options.onDragUpdate(tabId, globalPos);
}

void WebviewTabsBar::dragEnded(const QString &tabId, const QPointF &globalPos)
{
    QPointer<WebviewTabsBar> self = this;
    m_dragging.remove(tabId);
    const QPointF position
        = m_pointerPositions.contains(tabId) ? m_pointerPositions.take(tabId) : globalPos;
    const bool cancelled = m_cancelledDrags.remove(tabId);
    if (m_dragTarget)
        m_dragTarget->clearPreview();
    m_dragTarget.clear();
    if (cancelled) {
        if (m_options.onDragCancelled)
            m_options.onDragCancelled(tabId);
        return;
    }
    WebviewTabsBar *dropTarget = barAt(position);
    const bool accepted = dropTarget && dropTarget->dropAt(tabId, position);
    if (self && m_options.onDragEnd)
        m_options.onDragEnd(tabId, position, accepted);
}

// ---- Menus ------------------------------------------------------------------

void WebviewTabsBar::styleMenu(QMenu *menu) const
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setPalette(popupPalette(m_options.theme));
}

void WebviewTabsBar::showMenu(QMenu *menu, const QPoint &globalPos)
{
    if (m_openMenu)
        m_openMenu->close();
    m_openMenu = menu;
    menu->popup(globalPos);
}

void WebviewTabsBar::showTabMenu(const QString &tabId, const QPoint &globalPos)
{
    const auto found
        = std::find_if(m_options.tabs.cbegin(), m_options.tabs.cend(),
                       [&tabId](const WebviewTabInfo &tab) { return tab.id == tabId; });
    if (found == m_options.tabs.cend())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("webview-tab-menu"));
    styleMenu(menu);
    QPointer<WebviewTabsBar> guard = this;
    using Kind = WebviewTabMenuEntry::Kind;
    for (const WebviewTabMenuEntry &entry : webviewTabMenuEntries(*found, m_options)) {
        if (entry.kind == Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.label);
        // The choice is read from the options in force when it is made.
        connect(action, &QAction::triggered, this, [guard, tabId, entry] {
            if (!guard)
                return;
            const WebviewTabsBarOptions &options = guard->m_options;
            switch (entry.kind) {
            case Kind::refresh:
                if (options.onRefresh)
                    options.onRefresh(tabId);
                break;
            case Kind::tabAction:
                if (options.onTabAction && entry.action)
                    options.onTabAction(tabId, *entry.action);
                break;
            case Kind::saveTab:
                if (options.onSaveTab)
                    options.onSaveTab(tabId);
                break;
            case Kind::saveSet:
                if (options.onSaveSet)
                    options.onSaveSet();
                break;
            case Kind::openSavedTabs:
                if (options.onOpenSavedTabs)
                    options.onOpenSavedTabs();
                break;
            case Kind::close:
                if (options.onClose)
                    options.onClose(tabId);
                break;
            case Kind::separator:
                break;
            }
        });
    }
    showMenu(menu, globalPos);
}

void WebviewTabsBar::toggleSavedTabsMenu()
{
    if (m_openMenu && m_openMenu->objectName() == QLatin1String("saved-tabs-menu-surface")) {
        m_openMenu->close();
        return;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("saved-tabs-menu-surface"));
    styleMenu(menu);
    const QColor text = popupPalette(m_options.theme).color(QPalette::Text);
    QPointer<WebviewTabsBar> guard = this;
    const bool anyWeb = std::any_of(m_options.tabs.cbegin(), m_options.tabs.cend(),
                                    [](const WebviewTabInfo &tab) { return tab.isWeb; });
    const auto selected = std::find_if(
        m_options.tabs.cbegin(), m_options.tabs.cend(),
        [this](const WebviewTabInfo &tab) { return tab.id == m_options.selectedId; });
    const bool selectedIsWeb = selected != m_options.tabs.cend() && selected->isWeb;
    if (m_options.onSaveTab) {
        QAction *action = menu->addAction(menuIcon(QStringLiteral("bookmark_add"), text, 18),
                                          QStringLiteral("Save current tab…"));
        action->setEnabled(selectedIsWeb);
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->m_options.onSaveTab)
                guard->m_options.onSaveTab(guard->m_options.selectedId);
        });
    }
    if (m_options.onSaveSet) {
        QAction *action = menu->addAction(menuIcon(QStringLiteral("library_add"), text, 18),
                                          QStringLiteral("Save all tabs as a set…"));
        action->setEnabled(anyWeb);
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->m_options.onSaveSet)
                guard->m_options.onSaveSet();
        });
    }
    if (m_options.onOpenSavedTabs) {
        if (!menu->isEmpty())
            menu->addSeparator();
        QAction *action = menu->addAction(menuIcon(QStringLiteral("bookmarks"), text, 18),
                                          QStringLiteral("Open saved tabs…"));
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->m_options.onOpenSavedTabs)
                guard->m_options.onOpenSavedTabs();
        });
    }
    showMenu(menu, m_savedTabsButton->mapToGlobal(m_savedTabsButton->rect().bottomLeft()));
}
