/*
 * Shows the state of the account sync as a small toolbar control with a badge and a popup. Pure
 * text functions turn a status into wording and decide whether the control is on show; painting,
 * tooltip and popup share them, so they agree. The indicator listens to a notifier holding the
 * current sync: bind() attaches to that sync and copies its status, statusChanged() renews the
 * copy, and refreshView() applies it. syncNow() waits for a refresh round and uses a generation
 * number to notice that a later bind() or the destructor has overtaken it. A separate scope tells
 * other widgets of the workspace whether an open sync exists.
 */
#include "app/map_preferences/native_preferences_sync_indicator.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/widgets/scope.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace NativePreferencesSyncTexts {

// Local and Pending share one text, because both mean that the items are stored here; the waiting
// count is told separately. The switch has no default, so a state added later would also read
// "Saved on this device" until it gets a case.
QString stateText(NativePreferencesSyncState state)
{
    switch (state) {
    case NativePreferencesSyncState::Syncing:
        return QStringLiteral("Syncing changes…");
    case NativePreferencesSyncState::Synced:
        return QStringLiteral("All changes saved to your account");
    case NativePreferencesSyncState::Unavailable:
        return QStringLiteral("Account sync is unavailable");
    case NativePreferencesSyncState::Local:
    case NativePreferencesSyncState::Pending:
        break;
    }
    return QStringLiteral("Saved on this device");
}

QString pendingText(qsizetype count)
{
    return QStringLiteral("%1 %2 waiting to upload")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("change") : QStringLiteral("changes"));
}

// The two-argument arg() fills both places in one pass. A count of 3 gives "Another device changed
// 3 saved items. The latest server versions were kept."
QString conflictText(qint64 count)
{
    return QStringLiteral("Another device changed %1. The latest server %2 kept.")
        .arg(count == 1 ? QStringLiteral("a saved item")
                        : QStringLiteral("%1 saved items").arg(count),
             count == 1 ? QStringLiteral("version was") : QStringLiteral("versions were"));
}

// Joins only the parts that apply. Pending with 2 changes and no conflict gives "Account sync:
// Saved on this device. 2 changes waiting to upload". The conflict part has no count; the popup
// gives it.
QString tooltip(const NativePreferencesStatus &status)
{
    QStringList parts {QStringLiteral("Account sync: ") + stateText(status.state)};
    if (status.pending >= 1)
        parts.append(pendingText(status.pending));
    if (status.conflicts > 0)
        parts.append(QStringLiteral("Another device updated a saved item"));
    return parts.join(QStringLiteral(". "));
}

// A missing, empty or blank label falls back to "Primary account", so the popup line is never
// empty.
QString accountLabel(const std::optional<QString> &label)
{
    const QString trimmed = label.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Primary account") : trimmed;
}

// Decides the warning colour and the "!" badge, not visibility. A synced status with an old
// conflict needs attention here, yet showControl() keeps the control hidden.
bool needsAttention(const NativePreferencesStatus &status, bool errorShown)
{
    return status.state == NativePreferencesSyncState::Unavailable || status.conflicts > 0
        || errorShown;
}

// The order matters: an error or an unavailable sync wins over the state tests below, so an error
// keeps the control on show even while syncing. Local and Pending show it only with at least one
// waiting change.
bool showControl(const std::optional<NativePreferencesStatus> &status, bool errorShown)
{
    if (!status)
        return false;
    if (errorShown || status->state == NativePreferencesSyncState::Unavailable)
        return true;
    // Syncing or synced: nothing to do, so nothing on show. A conflict
    // counts for ever; it is told beside waiting changes or a failure.
    if (status->state == NativePreferencesSyncState::Syncing
        || status->state == NativePreferencesSyncState::Synced)
        return false;
    return status->pending >= 1;
}

// Attention hides the count: 3 waiting changes with 1 conflict give "!", not "3". Otherwise 99
// gives "99", 100 gives "99+", and nothing waiting gives an empty string, which paintEvent() takes
// as no badge.
QString badge(const NativePreferencesStatus &status, bool errorShown)
{
    if (needsAttention(status, errorShown))
        return QStringLiteral("!");
    if (status.pending < 1)
        return QString();
    return status.pending > 99 ? QStringLiteral("99+") : QString::number(status.pending);
}

} // namespace NativePreferencesSyncTexts

namespace {

constexpr int kControlSize = 40;
constexpr qreal kIconSize = 22;

QLabel *plainLabel(const QString &text, const CVTextStyle &style, QWidget *parent)
{
    QLabel *label = style.label(text, parent);
    // QLabel guesses the format by default and would render markup. The account label and the
    // status message arrive as data, so they must appear literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The scope starts as not present, and the direct followSync() call sets the real value, since a
// listener alone would wait for the next change. A null notifier is allowed and leaves the scope
// not present.
NativePreferencesSyncIndicatorScope *NativePreferencesSyncIndicatorScope::following(
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync)
{
    auto *scope = new NativePreferencesSyncIndicatorScope(false);
    scope->m_accountSync = accountSync;
    if (accountSync)
        accountSync->addListener(scope, &NativePreferencesSyncIndicatorScope::followSync);
    scope->followSync();
    return scope;
}

// Runs both when the notifier changes and when the followed sync changes status. The old
// connections go first, otherwise each status change would add another pair and a replaced sync
// could still alter the value.
void NativePreferencesSyncIndicatorScope::followSync()
{
    disconnect(m_statusConnection);
    disconnect(m_destroyedConnection);
    NativePreferencesSync *sync = m_accountSync ? m_accountSync->value().data() : nullptr;
    if (sync) {
        // A sync tells of its closing through its status.
        m_statusConnection = connect(sync, &NativePreferencesSync::statusChanged, this,
                                     &NativePreferencesSyncIndicatorScope::followSync);
        // When destroyed() arrives, the sync's own part is already gone, so the handler sets the
        // value directly and asks the sync nothing.
        m_destroyedConnection
            = connect(sync, &QObject::destroyed, this, [this] { setPresent(false); });
    }
    setPresent(sync && !sync->isClosed());
}

bool NativePreferencesSyncIndicatorScope::presentOf(const QWidget *context)
{
    const auto *scope = findScope<NativePreferencesSyncIndicatorScope>(context);
    return scope && scope->present();
}

// Emits only on a real change, so the frequent status signals during a round do not disturb
// listeners.
void NativePreferencesSyncIndicatorScope::setPresent(bool present)
{
    if (m_present == present)
        return;
    m_present = present;
    Q_EMIT presentChanged();
}

NativePreferencesSyncIndicator::NativePreferencesSyncIndicator(AccountSync *accountSync,
                                                               std::optional<QString> accountLabel,
                                                               QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_accountSync(accountSync)
    , m_accountLabel(std::move(accountLabel))
    , m_colour(std::move(colour))
{
    setObjectName(QStringLiteral("account-sync-button"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Account sync trigger"));
    // Passing this as the listener's context goes with a lambda that only rebinds; the bind()
    // below covers the value the notifier holds already.
    if (m_accountSync)
        m_accountSync->addListener(this, [this] { bind(); });
    bind();
}

// The popup has no parent widget, so it must be deleted here. The event filter comes off first, so
// that events sent while the popup goes down do not reach an indicator that is half destroyed.
NativePreferencesSyncIndicator::~NativePreferencesSyncIndicator()
{
    ++m_generation;
    disconnect(m_statusConnection);
    if (m_popup)
        m_popup->removeEventFilter(this);
    delete m_popup;
}

QSize NativePreferencesSyncIndicator::sizeHint() const
{
    return {kControlSize, kControlSize};
}

// Attaches the scope to the workspace so that presentOf() can find it from widgets there. The
// indicator is returned without a parent; the caller has to place it.
NativePreferencesSyncIndicator *
NativePreferencesSyncIndicator::forWorkspace(AccountSync *accountSync, QWidget *workspace)
{
    attachScope(workspace, NativePreferencesSyncIndicatorScope::following(accountSync));
    // The toolbar gives its own colour and account label.
    return new NativePreferencesSyncIndicator(accountSync, std::nullopt, QColor(Qt::white));
}

void NativePreferencesSyncIndicator::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

// An empty label is stored as no label. A real change goes through bind(), which also closes an
// open popup, clears the error and abandons the wait of a running syncNow().
void NativePreferencesSyncIndicator::setAccountLabel(const QString &label)
{
    const std::optional<QString> given
        = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
    if (given == m_accountLabel)
        return;
    m_accountLabel = given;
    bind();
}

bool NativePreferencesSyncIndicator::isPopupOpen() const
{
    return m_popup && m_popup->isVisible();
}

// The notifier may already hold another sync while this one is still bound, so being open is not
// enough. The popup and the sync action both ask here before they act.
bool NativePreferencesSyncIndicator::boundSyncIsCurrent() const
{
    return m_sync && !m_sync->isClosed() && m_accountSync && m_accountSync->value() == m_sync;
}

void NativePreferencesSyncIndicator::bind()
{
    // Makes a waiting syncNow() stale: it then returns without touching the new binding. That is
    // why m_refreshing and m_error are reset below rather than left to it.
    ++m_generation;
    if (m_popup)
        m_popup->hide();
    disconnect(m_statusConnection);
    QPointer<NativePreferencesSync> sync = m_accountSync ? m_accountSync->value() : nullptr;
    // A closed sync counts as none. The status then becomes empty and refreshView() hides the
    // control.
    m_sync = sync && !sync->isClosed() ? sync : nullptr;
    m_status = m_sync ? std::optional(m_sync->status()) : std::nullopt;
    if (m_sync)
        m_statusConnection = connect(m_sync, &NativePreferencesSync::statusChanged, this,
                                     &NativePreferencesSyncIndicator::statusChanged);
    m_refreshing = false;
    m_error.reset();
    refreshView();
}

// A sync reports its closing through this same signal, so the closed case comes first and rebinds.
// Otherwise the new status replaces the copy and drops the error of an earlier attempt.
void NativePreferencesSyncIndicator::statusChanged()
{
    if (!m_sync || m_sync->isClosed()) {
        bind();
        return;
    }
    m_status = m_sync->status();
    m_error.reset();
    refreshView();
    // The popup must not outlive its control. When the state turns to Syncing, for example,
    // showControl() is false and the popup closes; while the control stays, the popup is rebuilt.
    if (isPopupOpen() && !NativePreferencesSyncTexts::showControl(m_status, false))
        m_popup->hide();
    else if (isPopupOpen())
        fillPopup();
}

void NativePreferencesSyncIndicator::refreshView()
{
    const bool shown
        = m_sync && NativePreferencesSyncTexts::showControl(m_status, m_error.has_value());
    setVisible(shown);
    if (m_status) {
        // Qt tooltips may be read as rich text, hence the escaping; the accessible description is
        // plain and gets the raw text.
        setToolTip(NativePreferencesSyncTexts::tooltip(*m_status).toHtmlEscaped());
        setAccessibleDescription(NativePreferencesSyncTexts::tooltip(*m_status));
    }
    update();
}

QColor NativePreferencesSyncIndicator::attentionColour() const
{
    return CV::of(this) == CVTheme::light ? QColor(0xFFB9770E) : QColor(0xFFFFC45C);
}

void NativePreferencesSyncIndicator::paintEvent(QPaintEvent *)
{
    if (!m_status)
        return;
    const NativePreferencesStatus &status = *m_status;
    const bool error = m_error.has_value();
    const bool attention = NativePreferencesSyncTexts::needsAttention(status, error);
    const bool busy = m_refreshing || status.state == NativePreferencesSyncState::Syncing;
    // The fallback for everything the two cases below do not take, including any status that needs
    // attention.
    QString icon = QStringLiteral("sync_problem");
    if (status.state == NativePreferencesSyncState::Synced && !attention)
        icon = QStringLiteral("cloud_done");
    else if ((status.state == NativePreferencesSyncState::Local
              || status.state == NativePreferencesSyncState::Pending)
             && !attention)
        icon = QStringLiteral("cloud_queue");

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF iconRect((width() - kIconSize) / 2, (height() - kIconSize) / 2, kIconSize,
                          kIconSize);
    paintCVIcon(painter, iconRect, icon, attention ? attentionColour() : m_colour, kIconSize);
    if (busy) {
        painter.setPen(QPen(m_colour, 2));
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. This draws
        // three quarters of a circle starting at the top. While busy, the return below leaves out
        // the badge.
        painter.drawArc(QRectF(iconRect.right() - 10, iconRect.bottom() - 10, 12, 12), 90 * 16,
                        270 * 16);
        return;
    }
    const QString badge = NativePreferencesSyncTexts::badge(status, error);
    if (badge.isEmpty())
        return;
    QFont font = QApplication::font();
    // Fixed pixels: the badge must fit the control whatever the text size.
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    const qreal badgeWidth = std::max<qreal>(14, QFontMetricsF(font).horizontalAdvance(badge) + 6);
    // The right edge is fixed and the badge grows to the left. In a 40 pixel control the icon
    // spans 9 to 31, so the badge ends at 35 and starts 5 from the top, inside the widget even
    // with "99+".
    const QRectF badgeRect(iconRect.right() + 4 - badgeWidth, iconRect.top() - 4, badgeWidth, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(attentionColour());
    painter.drawRoundedRect(badgeRect, 7, 7);
    painter.setPen(CV::onColour(attentionColour()));
    painter.drawText(badgeRect, Qt::AlignCenter, badge);
}

void NativePreferencesSyncIndicator::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    toggleMenu();
}

// Opens or closes the popup. The frame is made on first use and kept; its content is rebuilt at
// every opening, since the status may have changed while it was hidden.
void NativePreferencesSyncIndicator::toggleMenu()
{
    if (!boundSyncIsCurrent()) {
        if (m_popup)
            m_popup->hide();
        return;
    }
    if (isPopupOpen()) {
        m_popup->hide();
        return;
    }
    if (!m_popup) {
        m_popup = new QFrame(nullptr, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("account-sync-panel"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        m_popup->installEventFilter(this);
        m_popupLayout = new QVBoxLayout(m_popup);
        m_popupLayout->setContentsMargins(16, 14, 16, 14);
        m_popupLayout->setSpacing(6);
    }
    fillPopup();
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // Leaves 32 pixels of the screen's width free: 1280 available gives 360, 300 gives 268. The
    // width is fixed before adjustSize(), so only the height follows the content.
    const int width = std::max(1, std::min(360, available.width() - 32));
    m_popup->setFixedWidth(width);
    m_popup->setMaximumHeight(std::max(1, available.height() - 80));
    m_popup->adjustSize();
    // A popup wider than the control is aligned to its right edge: 360 against 40 gives an offset
    // of -320, so it extends to the left.
    const QPoint below
        = mapToGlobal(QPoint(width > this->width() ? this->width() - width : 0, height() + 6));
    m_popup->move(below);
    m_popup->show();
}

void NativePreferencesSyncIndicator::fillPopup()
{
    // takeAt() only detaches an item from the layout, so the widget and the item are both deleted,
    // the widget first because the item is needed to reach it.
    while (QLayoutItem *item = m_popupLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const NativePreferencesStatus status = m_status.value_or(NativePreferencesStatus {});
    const CVTokens tokens = CV::tokens(this);
    QPalette palette = m_popup->palette();
    palette.setColor(QPalette::Window, tokens.cardColour);
    palette.setColor(QPalette::WindowText, tokens.ink);
    m_popup->setPalette(palette);
    m_popup->setAutoFillBackground(true);
    m_popup->setStyleSheet(
        QStringLiteral("#account-sync-panel { border: 1px solid %1; border-radius: 10px; }")
            .arg(tokens.border.name(QColor::HexArgb)));
    m_popupLayout->addWidget(plainLabel(QStringLiteral("Account sync"), tokens.heading, m_popup));
    m_popupLayout->addWidget(plainLabel(NativePreferencesSyncTexts::accountLabel(m_accountLabel),
                                        tokens.small, m_popup));
    m_popupLayout->addWidget(
        plainLabel(NativePreferencesSyncTexts::stateText(status.state), tokens.body, m_popup));
    if (status.pending >= 1)
        m_popupLayout->addWidget(plainLabel(NativePreferencesSyncTexts::pendingText(status.pending),
                                            tokens.body, m_popup));
    if (status.state == NativePreferencesSyncState::Unavailable)
        m_popupLayout->addWidget(
            plainLabel(status.message.value_or(QStringLiteral(
                           "Your saved changes remain on this device and will retry.")),
                       tokens.body, m_popup));
    if (status.conflicts > 0)
        m_popupLayout->addWidget(plainLabel(
            NativePreferencesSyncTexts::conflictText(status.conflicts), tokens.body, m_popup));
    if (m_error)
        m_popupLayout->addWidget(plainLabel(*m_error, tokens.body, m_popup));
    m_popupLayout->addWidget(plainLabel(
        QStringLiteral("Syncs favourites, history bookmarks, saved map views and tab sets."),
        tokens.small, m_popup));
    const bool busy = m_refreshing || status.state == NativePreferencesSyncState::Syncing;
    QString label = QStringLiteral("Sync now");
    if (busy)
        label = QStringLiteral("Syncing…");
    else if (status.state == NativePreferencesSyncState::Unavailable || m_error)
        label = QStringLiteral("Retry");
    auto *button = new QPushButton(label, m_popup);
    button->setObjectName(QStringLiteral("account-sync-refresh"));
    button->setAccessibleName(QStringLiteral("Account sync refresh"));
    // Busy is either this indicator's own request or a round started elsewhere, and both block a
    // second request. The currency test matters when the notifier has moved on.
    button->setEnabled(!busy && boundSyncIsCurrent());
    connect(button, &QPushButton::clicked, this, [this] { syncNow(); });
    m_popupLayout->addWidget(button, 0, Qt::AlignRight);
    // The rebuild deleted the button that had the focus, so the new one takes it and keyboard use
    // can go on. A disabled button cannot take it.
    if (!busy)
        button->setFocus();
}

// Runs one refresh on request and shows its outcome. Status signals may arrive during the wait, so
// statusChanged() can redraw the control before this resumes.
QCoro::Task<void> NativePreferencesSyncIndicator::syncNow()
{
    if (!boundSyncIsCurrent() || m_refreshing
        || (m_status && m_status->state == NativePreferencesSyncState::Syncing))
        co_return;
    // The indicator, the sync or the binding can go away during the wait. The weak pointers and
    // the copied generation live in the coroutine, so they can be checked afterwards without
    // touching a deleted object.
    QPointer<NativePreferencesSyncIndicator> self(this);
    const int generation = m_generation;
    QPointer<NativePreferencesSync> sync = m_sync;
    m_refreshing = true;
    m_error.reset();
    if (isPopupOpen())
        fillPopup();
    bool failed = false;
    try {
        co_await sync->refresh();
    } catch (const std::exception &) {
        failed = true;
    }
    // self is tested first, because reading m_generation needs a live indicator. If bind() ran
    // meanwhile, the flags belong to the new binding and stay as they are.
    if (!self || m_generation != generation)
        co_return;
    // A sync that closed during the wait gets no error, since there is nothing left to retry with.
    // The error stays until the next status change, bind() or attempt.
    if (failed && sync && !sync->isClosed())
        m_error = QStringLiteral("Could not sync. Your saved changes remain on this device.");
    m_refreshing = false;
    refreshView();
    if (isPopupOpen())
        fillPopup();
}

bool NativePreferencesSyncIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_popup->hide();
        // Focus goes back to the control so that keyboard users keep their place, but only while
        // it is visible. Returning true ends the handling of the key here.
        if (isVisible())
            setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
