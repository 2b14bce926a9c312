/*
 * Builds the panel in which a user creates, copies and revokes public links to an asset's history,
 * and shows it as a glass sheet. The widgets hold no state of their own that counts: user actions
 * go to the controller, and its changed signal runs refreshView, which writes the controller's
 * state back into the widgets and rebuilds the link cards. Dialogs and the sheet itself are
 * awaited in coroutines, so pointers that must outlive a wait are guarded with QPointer. When the
 * session expires the sheet closes first, and only then is the caller's callback run.
 */
#include "app/asset_inspector/asset_share_sheet.h"

#include "app/asset_inspector/native_asset_share_api.h"
#include "app/desktop/app_lifecycle.h"
#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/navigator.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Days offered in the expiry box. refreshView looks the controller's value up among them, and a
// value that is not here would leave the box with nothing selected.
constexpr int kExpiries[] = {1, 7, 30, 90};

// Makes a wrapping label. Plain text format matters because link labels and addresses from replies
// are shown through it: markup in them appears as typed and is not rendered.
QLabel *text(QWidget *parent, const QString &name, const QString &value = {})
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *heading(QWidget *parent, const QString &name, const QString &value, qreal scale)
{
    QLabel *label = text(parent, name, value);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    // Relative to the label's own font, so a scale of 1.3 turns 10 points into 13.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector names this one frame, so the background and rounded corners do not spread to
    // the labels and buttons inside it.
    frame->setStyleSheet(
        u"#%1 { background: rgba(255,255,255,20); border-radius: 12px; }"_s.arg(name));
    return frame;
}

QString expiryText(int days)
{
    return QString::number(days) + (days == 1 ? u" day"_s : u" days"_s);
}

// Asks before a link is revoked and gives true only on a yes. The arguments are taken by value
// because the coroutine goes on using them after the caller has returned.
QCoro::Task<bool> confirmRevoke(QPointer<QWidget> context, AssetShareLink link)
{
    // The sheet may be gone by the time the controller asks; that counts as a no.
    if (!context)
        co_return false;
    // A link without a label is called "this link"; otherwise its label appears in curly quotes.
    const QString subject
        = link.label.isEmpty() ? u"this link"_s : u"\u201C"_s + link.label + u"\u201D"_s;
    CVConfirmation question {u"Revoke share link?"_s,
                             u"Anyone using "_s + subject
                                 + u" will lose access to this asset\u2019s shared history."_s,
                             u"Revoke link"_s, u"asset-share-confirm-revoke"_s};
    const bool yes = co_await showCVConfirmDialog(context, question);
    co_return yes;
}

} // namespace

QString assetShareDateTime(const QDateTime &instant)
{
    // A fixed locale keeps day and month names in English whatever the system language is,
    // matching the rest of the sheet's text.
    const QLocale locale(QLocale::English, QLocale::Australia);
    const QDateTime local = instant.toLocalTime();
    return locale.toString(local, u"ddd d MMM"_s) + u", "_s + locale.toString(local, u"HH:mm"_s);
}

AssetShareSheet::AssetShareSheet(const LiveMapAsset &asset,
                                 std::shared_ptr<NativeAssetShareApi> api,
                                 std::function<void()> onSessionExpired,
                                 ValueNotifier<bool> *active, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"asset-share-sheet"_s);
    // Buttons readable on the dark glass.
    setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,36);"
                  " border: 1px solid rgba(255,255,255,70); border-radius: 8px;"
                  " padding: 6px 12px; } QPushButton:disabled { color: rgba(255,255,255,90);"
                  " background: rgba(255,255,255,12); }"_s);
    // The confirm hook is kept by the controller and may run later, so it holds a guarded pointer
    // that turns null once the sheet is destroyed.
    QPointer<QWidget> self(this);
    AssetShareSheetController::Hooks hooks;
    hooks.confirm = [self](AssetShareLink link) { return confirmRevoke(self, std::move(link)); };
    hooks.clipboard = [](const QString &value) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->setText(value);
        // Setting the clipboard reports no result, so the text is read back; the copy counts as
        // done only when it matches.
        return clipboard->text() == value;
    };
    hooks.onSessionExpired = std::move(onSessionExpired);
    // Created before the widgets, since the connections below need it as sender, receiver or
    // context.
    m_controller = new AssetShareSheetController(std::move(api), std::move(hooks), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(heading(this, u"asset-share-title"_s, u"Share link"_s, 1.3), 1);
    auto *close = new CVIconButton(u"close"_s, u"Close share links"_s, QSize(36, 36), 22, this);
    close->setObjectName(u"asset-share-close"_s);
    close->setColour(Qt::white);
    connect(close, &CVIconButton::clicked, this, [this] { Navigator::of(this)->maybePop(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(text(this, u"asset-share-reference"_s, asset.reference()));
    column->addWidget(text(this, u"asset-share-about"_s,
                           u"Anyone with the link can view the chosen history until the link "
                           "expires or is revoked. The link does not share live tracking."_s));
    m_notice = text(this, u"asset-share-notice"_s);
    m_notice->setAccessibleDescription(u"live"_s);
    m_notice->setStyleSheet(u"color: #ffcf56;"_s);
    column->addWidget(m_notice);
    m_uncertain = text(this, u"asset-share-uncertain"_s,
                       u"The link may have been created. Refresh existing links before "
                       "generating another."_s);
    column->addWidget(m_uncertain);

    column->addWidget(text(this, u"asset-share-window-caption"_s, u"History window"_s));
    m_window = new QComboBox(this);
    m_window->setObjectName(u"asset-share-window"_s);
    // Each entry carries its enum value as data, and both directions go through that data, so the
    // order of the entries matters only to the starting index below.
    for (const AssetShareWindow window : {AssetShareWindow::day, AssetShareWindow::week,
                                          AssetShareWindow::month, AssetShareWindow::custom})
        m_window->addItem(assetShareWindowLabel(window), int(window));
    // Index 1 is the week. This is only a starting value, as refreshView at the end of the
    // constructor selects what the controller holds.
    m_window->setCurrentIndex(1);
    // activated fires only when the user picks an entry. The setCurrentIndex calls in refreshView
    // therefore do not come back to the controller as new choices.
    connect(m_window, &QComboBox::activated, this, [this](int index) {
        m_controller->setWindow(AssetShareWindow(m_window->itemData(index).toInt()));
    });
    column->addWidget(m_window);
    m_custom = new QWidget(this);
    auto *custom = new QVBoxLayout(m_custom);
    custom->setContentsMargins(0, 0, 0, 0);
    auto *ends = new QHBoxLayout;
    m_start = new QPushButton(m_custom);
    m_start->setObjectName(u"asset-share-custom-start"_s);
    m_end = new QPushButton(m_custom);
    m_end->setObjectName(u"asset-share-custom-end"_s);
    ends->addWidget(m_start);
    ends->addWidget(m_end);
    custom->addLayout(ends);
    custom->addWidget(text(m_custom, u"asset-share-zone"_s,
                           u"Dates and times use your device\u2019s time zone."_s));
    connect(m_start, &QPushButton::clicked, this, [this] { _pickDateTime(true); });
    connect(m_end, &QPushButton::clicked, this, [this] { _pickDateTime(false); });
    column->addWidget(m_custom);

    column->addWidget(text(this, u"asset-share-expiry-caption"_s, u"Link expires after"_s));
    m_expiry = new QComboBox(this);
    m_expiry->setObjectName(u"asset-share-expiry"_s);
    for (const int days : kExpiries)
        m_expiry->addItem(expiryText(days), days);
    // Index 1 is 7 days, the same as the default in AssetShareDraft.
    m_expiry->setCurrentIndex(1);
    connect(m_expiry, &QComboBox::activated, this,
            [this](int index) { m_controller->setExpiryDays(m_expiry->itemData(index).toInt()); });
    column->addWidget(m_expiry);
    m_label = new QLineEdit(this);
    m_label->setObjectName(u"asset-share-label"_s);
    m_label->setPlaceholderText(u"Label (optional)"_s);
    // The field counts UTF-16 units while AssetShareDraft::validate counts code points. A text
    // never has more code points than units, so whatever fits here is within that limit of 120
    // too.
    m_label->setMaxLength(120);
    // refreshView never writes this field's text, so the signal cannot loop and the cursor stays
    // put while the user types.
    connect(m_label, &QLineEdit::textChanged, m_controller, &AssetShareSheetController::setLabel);
    column->addWidget(m_label);
    m_generate = new QPushButton(u"Generate link"_s, this);
    m_generate->setObjectName(u"asset-share-generate"_s);
    connect(m_generate, &QPushButton::clicked, m_controller, [this] { m_controller->_generate(); });
    column->addWidget(m_generate);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"asset-share-progress"_s);
    m_progress->setAccessibleName(u"Updating share links"_s);
    // An empty range makes the bar show endless activity instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);

    m_createdCard = card(this, u"asset-share-created"_s);
    m_createdColumn = new QVBoxLayout(m_createdCard);
    m_createdColumn->addWidget(
        heading(m_createdCard, u"asset-share-created-title"_s, u"Link created"_s, 1.0));
    m_createdUrl = text(m_createdCard, u"asset-share-created-url"_s);
    // Lets the user select the address by hand, for instance when the clipboard refuses the copy.
    m_createdUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_createdColumn->addWidget(m_createdUrl);
    column->addWidget(m_createdCard);

    auto *existing = new QHBoxLayout;
    existing->addWidget(heading(this, u"asset-share-existing"_s, u"Existing links"_s, 1.0), 1);
    m_refresh = new QPushButton(u"Refresh links"_s, this);
    m_refresh->setObjectName(u"asset-share-refresh"_s);
    connect(m_refresh, &QPushButton::clicked, m_controller, [this] { m_controller->_refresh(); });
    existing->addWidget(m_refresh);
    column->addLayout(existing);
    m_empty = text(this, u"asset-share-empty"_s, u"No share links yet."_s);
    column->addWidget(m_empty);
    // Has no parent until addLayout below takes it over. refreshView fills it with one card for
    // each link.
    m_linksColumn = new QVBoxLayout;
    m_linksColumn->setSpacing(8);
    column->addLayout(m_linksColumn);
    column->addStretch(1);

    connect(m_controller, &AssetShareSheetController::changed, this, &AssetShareSheet::refreshView);
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, m_controller,
            &AssetShareSheetController::setAppActive);
    // A null notifier is allowed and leaves the context state untouched. The current value is
    // handed over once here, and the listener passes on later ones; its guarded pointer covers a
    // notifier that is destroyed before the controller.
    if (active) {
        m_controller->setContextActive(active->value());
        active->addListener(m_controller, [controller = m_controller, active = QPointer(active)] {
            if (active)
                controller->setContextActive(active->value());
        });
    }
    // Needs every widget member set, so it comes after they are all built. It runs before the
    // first load so that the sheet opens in a consistent state.
    refreshView();
    m_controller->_refresh();
}

AssetShareSheet::~AssetShareSheet()
{
    // Runs while the child widgets still exist, since QWidget and QObject tear them down only
    // after this body.
    m_controller->close();
}

bool AssetShareSheet::event(QEvent *event)
{
    // Another tab coming to the front hides the sheet with its screen.
    if (event->type() == QEvent::Show) {
        // A Hide that comes before the first Show is ignored, so the controller is not told that a
        // sheet still being set up has gone out of sight. Once set, the flag stays set and later
        // hides are passed on.
        m_shownOnce = true;
        m_controller->setVisible(true);
    } else if (event->type() == QEvent::Hide && m_shownOnce) {
        m_controller->setVisible(false);
    }
    return QWidget::event(event);
}

// Copies the whole controller state into the widgets on each change. It keeps no record of what
// changed, so it can be called at any time after construction. The copy buttons and cards are made
// anew, because their texts and enabled states are decided when they are built.
void AssetShareSheet::refreshView()
{
    const AssetShareSheetController &state = *m_controller;
    const bool canAct = state.canAct();
    m_notice->setVisible(state.noticeText().has_value());
    // Without a notice only the sign is left in the text, and the label is hidden by the line
    // above.
    m_notice->setText(u"\u26A0 "_s + state.noticeText().value_or(QString()));
    m_uncertain->setVisible(state.createUncertain());
    m_window->setEnabled(canAct);
    m_window->setCurrentIndex(m_window->findData(int(state.window())));
    m_custom->setVisible(state.window() == AssetShareWindow::custom);
    // Written even while the custom part is hidden, so the buttons are right as soon as it
    // appears.
    m_start->setText(u"Start: "_s + assetShareDateTime(state.customStart()));
    m_end->setText(u"End: "_s + assetShareDateTime(state.customEnd()));
    m_start->setEnabled(canAct);
    m_end->setEnabled(canAct);
    m_expiry->setEnabled(canAct);
    m_expiry->setCurrentIndex(m_expiry->findData(state.expiryDays()));
    m_label->setEnabled(canAct);
    m_generate->setEnabled(state.canGenerate());
    m_progress->setVisible(state.busy());
    m_refresh->setEnabled(canAct);
    m_createdCard->setVisible(state.created().has_value());
    // Later: the button being pressed may be the one replaced.
    if (m_createdCopy) {
        // deleteLater leaves the old button alive until control returns to the event loop; hiding
        // it keeps it from showing beside its replacement.
        m_createdCopy->hide();
        m_createdCopy->deleteLater();
        m_createdCopy = nullptr;
    }
    if (state.created()) {
        m_createdUrl->setText(state.created()->url.toString());
        m_createdCopy
            = _copyButton(state.created()->url, u"asset-share-created-copy"_s, m_createdCard);
        m_createdColumn->addWidget(m_createdCopy, 0, Qt::AlignLeft);
    }
    // Waits for a finished load, so the sheet does not claim there are no links while the first
    // list is still on its way.
    m_empty->setVisible(state.linksLoaded() && state.links().isEmpty());
    // Old cards leave the layout at once but are deleted later, as this may be running inside a
    // click on one of their own buttons.
    for (QWidget *old : std::as_const(m_cards)) {
        m_linksColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // The old pointers must go before new ones are added, or the next refresh would touch deleted
    // cards.
    m_cards.clear();
    for (const AssetShareLink &link : state.links()) {
        QWidget *linkCard = _linkCard(link);
        m_linksColumn->addWidget(linkCard);
        m_cards.append(linkCard);
    }
}

QPushButton *AssetShareSheet::_copyButton(const QUrl &url, const QString &name, QWidget *parent)
{
    const QString value = url.toString();
    // Compared by address, so a link just created and its entry in the list both read "Copied"
    // after either button is used.
    const bool copied = m_controller->copiedUrl() == value;
    auto *button = new QPushButton(copied ? u"\u2713 Copied"_s : u"Copy link"_s, parent);
    button->setObjectName(name);
    button->setEnabled(m_controller->canAct());
    // Captures the address and the controller, not the button, because a refresh may replace the
    // button while the copy is still running.
    connect(button, &QPushButton::clicked, m_controller,
            [controller = m_controller, value] { controller->_copy(value); });
    return button;
}

QWidget *AssetShareSheet::_linkCard(const AssetShareLink &link)
{
    // The token makes the name differ from card to card, which the card's style sheet relies on to
    // select its own frame. Its letters, digits, "-" and "_" can all stand in such a selector.
    QFrame *frame = card(this, u"asset-share-link-"_s + link.token);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(text(frame, u"asset-share-link-label"_s,
                           link.label.isEmpty() ? u"No label"_s : link.label));
    // Revoked is tested first; a link that is neither revoked nor valid is shown as expired.
    const QString state = link.revoked ? u"Revoked"_s : link.isValid ? u"Active"_s : u"Expired"_s;
    layout->addWidget(text(frame, u"asset-share-link-state"_s,
                           state + u" · "_s + QString::number(link.viewCount)
                               + (link.viewCount == 1 ? u" view"_s : u" views"_s)));
    layout->addWidget(text(frame, u"asset-share-link-window"_s,
                           u"History: "_s + assetShareDateTime(link.windowStart) + u" – "_s
                               + assetShareDateTime(link.windowEnd)));
    layout->addWidget(text(frame, u"asset-share-link-expires"_s,
                           u"Expires: "_s + assetShareDateTime(link.expiresAt)));
    // A revoked link has nothing left to copy or revoke, so its card ends here.
    if (link.revoked)
        return frame;
    auto *buttons = new QHBoxLayout;
    // An expired link loses its copy button but can still be revoked.
    if (link.isValid)
        buttons->addWidget(_copyButton(link.url, u"asset-share-link-copy"_s, frame));
    auto *revoke = new QPushButton(u"Revoke"_s, frame);
    revoke->setObjectName(u"asset-share-link-revoke"_s);
    revoke->setEnabled(m_controller->canAct());
    // The link is captured by value, since the list it came from may be replaced before the click
    // or while the confirmation is open.
    connect(revoke, &QPushButton::clicked, m_controller,
            [controller = m_controller, link] { controller->_revoke(link); });
    buttons->addWidget(revoke);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return frame;
}

// Lets the user pick one end of the custom window in a dialog and passes the choice to the
// controller. The two ends are not compared here; the rule on their order is in
// AssetShareDraft::validate.
QCoro::Task<> AssetShareSheet::_pickDateTime(bool start)
{
    if (!m_controller->canAct())
        co_return;
    // The sheet may be closed while the dialog is open, so this is tested after the wait, before
    // any member is used.
    QPointer<AssetShareSheet> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime value = start ? m_controller->customStart() : m_controller->customEnd();
    // The same instant is the upper limit of the editor below, so a stored value past it is
    // lowered first.
    if (value > now)
        value = now;
    const QString help = start ? u"History window start"_s : u"History window end"_s;
    // Captures copies only, so the builder does not depend on the sheet.
    const CVBuilder content = [value, now, help](QWidget *parent) -> QWidget * {
        auto *body = new QWidget(parent);
        auto *column = new QVBoxLayout(body);
        column->addWidget(text(body, u"asset-share-picker-help"_s, help + u" date and time"_s));
        auto *edit = new QDateTimeEdit(value, body);
        edit->setObjectName(u"asset-share-picker"_s);
        edit->setCalendarPopup(true);
        edit->setDateTimeRange(QDateTime(QDate(1970, 1, 1), QTime(0, 0)), now);
        edit->setDisplayFormat(u"d MMM yyyy HH:mm"_s);
        column->addWidget(edit);
        auto *row = new QHBoxLayout;
        auto *cancel = new QPushButton(u"Cancel"_s, body);
        auto *choose = new QPushButton(u"Choose"_s, body);
        choose->setObjectName(u"asset-share-picker-choose"_s);
        QObject::connect(cancel, &QPushButton::clicked, body,
                         [body] { Navigator::of(body)->maybePop(); });
        QObject::connect(choose, &QPushButton::clicked, body, [body, edit] {
            QDateTime chosen = edit->dateTime();
            // The editor shows no seconds, but the value it starts from may carry them.
            // 14:30:45.200 becomes 14:30:00.000, and cutting downwards never moves a choice past
            // the limit.
            chosen.setTime(QTime(chosen.time().hour(), chosen.time().minute()));
            Navigator::of(body)->maybePop(chosen);
        });
        row->addStretch(1);
        row->addWidget(cancel);
        row->addWidget(choose);
        column->addLayout(row);
        return body;
    };
    const QVariant chosen = co_await showCVDialog(this, content);
    // Cancel closes the dialog without a date, which ends here and leaves the controller's value
    // as it was.
    if (!self || !chosen.canConvert<QDateTime>() || !chosen.toDateTime().isValid())
        co_return;
    if (start)
        m_controller->setCustomStart(chosen.toDateTime());
    else
        m_controller->setCustomEnd(chosen.toDateTime());
}

// Shows the sheet and finishes once it has closed. The shared flag carries the news of an expired
// session out of the sheet, so the caller's callback does not run from inside a widget that is
// being closed.
QCoro::Task<> showAssetShareSheet(QWidget *context, LiveMapAsset asset,
                                  std::shared_ptr<NativeAssetShareApi> api,
                                  std::function<void()> onSessionExpired,
                                  ValueNotifier<bool> *active)
{
    // An empty holder at first: the expiry callback is made before the sheet it has to close
    // exists, and the builder fills the holder in afterwards.
    auto sheet = std::make_shared<QPointer<AssetShareSheet>>();
    auto expired = std::make_shared<bool>(false);
    const CVBuilder content = [asset, api, sheet, expired, active](QWidget *parent) -> QWidget * {
        auto *built = new AssetShareSheet(
            asset, api,
            [sheet, expired] {
                *expired = true;
                // Null when the sheet was never built or is already destroyed; the flag above is
                // set in either case.
                if (*sheet)
                    Navigator::of(*sheet)->maybePop();
            },
            active, parent);
        *sheet = built;
        return built;
    };
    QCoro::Task<QVariant> shown = showMapGlassSheet(context, content, CVBuilder(), 0.9);
    co_await std::move(shown);
    // An ordinary close leaves the flag false. The second test matters because calling an empty
    // std::function throws.
    if (*expired && onSessionExpired)
        onSessionExpired();
}
