/*
 * Builds the sheet's widgets once and afterwards only updates them from the controller, whose
 * changed() signal leads to refreshView(). A command button starts _confirm(), which reserves the
 * controller, asks the user, checks the state again and then hands the action to _run().
 * showImmobilisationSheet() ties the parts together: it creates the controller, shows the sheet,
 * waits for it to close and then disposes of the controller. A session expiry travels back through
 * a shared flag, so the opener hears of it after the sheet is gone.
 */
#include "app/asset_inspector/immobilisation_sheet.h"

#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text format keeps names, log cells and messages from being read as markup. The scale
// multiplies the label's default point size, so 1.3 turns a 10 point font into 13 points.
QLabel *textLabel(QWidget *parent, const QString &name, const QString &value = {}, qreal scale = 1,
                  bool strong = false)
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    if (strong)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QString orUnknown(const QString &value)
{
    return value.isEmpty() ? u"Unknown"_s : value;
}

} // namespace

ImmobilisationSheet::ImmobilisationSheet(ImmobilisationController &controller,
                                         const LiveMapAsset &asset, QWidget *parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_asset(asset)
{
    setObjectName(u"immobilisation-sheet"_s);
    setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,36);"
                  " border: 1px solid rgba(255,255,255,70); border-radius: 8px;"
                  " padding: 6px 12px; } QPushButton:disabled { color: rgba(255,255,255,90);"
                  " background: rgba(255,255,255,12); }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(textLabel(this, u"immobilisation-title"_s, u"Immobilisation"_s, 1.3, true),
                      1);
    m_refresh = new QPushButton(u"Refresh"_s, this);
    m_refresh->setObjectName(u"immobilisation-refresh"_s);
    m_refresh->setToolTip(u"Refresh immobilisation status"_s);
    // The returned task is not awaited; a QCoro task starts running when called and carries on
    // after the handler returns. Its result shows up through changed().
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->refresh();
    });
    header->addWidget(m_refresh);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"immobilisation-close"_s);
    close->setToolTip(u"Close immobilisation"_s);
    connect(close, &QPushButton::clicked, this, [this] { Navigator::of(this)->maybePop(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(textLabel(this, u"immobilisation-reference"_s, asset.reference()));
    // Many labels would repeat themselves if an asset were named after its reference, so the name
    // gets a line of its own only when it adds something.
    if (!asset.name().isEmpty() && asset.name() != asset.reference())
        column->addWidget(textLabel(this, u"immobilisation-name"_s, asset.name()));
    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(u"Loading immobilisation"_s);
    // Equal minimum and maximum turn the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);
    m_error = textLabel(this, u"immobilisation-error"_s);
    m_error->setStyleSheet(u"color: #ffcf56;"_s);
    column->addWidget(m_error);
    m_notice = textLabel(this, u"immobilisation-notice"_s);
    column->addWidget(m_notice);
    column->addWidget(textLabel(this, u"immobilisation-status-caption"_s, u"Asset status"_s, 0.9));
    m_status = textLabel(this, u"immobilisation-status"_s, QString(), 1.15, true);
    column->addWidget(m_status);
    column->addWidget(textLabel(this, u"immobilisation-last-caption"_s, u"Last command"_s, 0.9));
    m_lastCommand = textLabel(this, u"immobilisation-last-command"_s, QString(), 1.15, true);
    column->addWidget(m_lastCommand);
    column->addWidget(textLabel(this, u"immobilisation-hint"_s,
                                u"Refresh to see current asset status changes."_s, 0.9));
    column->addWidget(textLabel(this, u"immobilisation-log-title"_s, u"Command logs"_s, 1.0, true));
    m_log = new QVBoxLayout;
    column->addLayout(m_log);
    m_hint = textLabel(this, u"immobilisation-needs-refresh"_s,
                       u"Refresh the status before sending another command."_s);
    column->addWidget(m_hint);
    m_unavailable = textLabel(this, u"immobilisation-unavailable"_s,
                              u"Immobilisation controls are unavailable for this asset."_s);
    column->addWidget(m_unavailable);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_mobilise = new QPushButton(u"Mobilise"_s, this);
    m_mobilise->setObjectName(u"immobilisation-mobilise"_s);
    m_immobilise = new QPushButton(u"Immobilise"_s, this);
    m_immobilise->setObjectName(u"immobilisation-immobilise"_s);
    connect(m_mobilise, &QPushButton::clicked, this,
            [this] { _confirm(LiveMapImmobilisationAction::mobilise); });
    connect(m_immobilise, &QPushButton::clicked, this,
            [this] { _confirm(LiveMapImmobilisationAction::immobilise); });
    actions->addWidget(m_mobilise);
    actions->addWidget(m_immobilise);
    column->addLayout(actions);
    column->addStretch(1);
    connect(m_controller, &ImmobilisationController::changed, this,
            &ImmobilisationSheet::refreshView);
    // Nothing is read on opening and so no changed() arrives by itself; this first call fills the
    // labels from the state passed in.
    refreshView();
}

// Rewrites every changing part from the controller's current values instead of tracking
// differences, so it can run at any time and any number of times. It does nothing once the
// controller is gone.
void ImmobilisationSheet::refreshView()
{
    if (!m_controller)
        return;
    const ImmobilisationController &controller = *m_controller;
    const LiveMapImmobilisation &state = controller.state();
    m_refresh->setEnabled(!controller.busy());
    m_progress->setVisible(controller.busy());
    m_error->setVisible(controller.error().has_value());
    // Without an error the text is just the sign, which stays unseen because the label is hidden
    // in that case. The notice below works the same way.
    m_error->setText(u"\u26A0 "_s + controller.error().value_or(QString()));
    m_notice->setVisible(state.notice().has_value());
    m_notice->setText((state.commandFailed() ? u"\u26A0 "_s : u"\u2714 "_s)
                      + state.notice().value_or(QString()));
    m_status->setText(orUnknown(state.assetStatus()));
    m_lastCommand->setText(orUnknown(state.lastCommand()));
    // Log rows are rebuilt on each call. deleteLater() frees a label only when control returns to
    // the event loop, so it is hidden first to keep it from showing alongside the new rows.
    for (QWidget *old : std::as_const(m_logWidgets)) {
        m_log->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_logWidgets.clear();
    if (state.logRows().isEmpty()) {
        QLabel *none = textLabel(this, u"immobilisation-log-empty"_s,
                                 u"There are no command logs for this asset."_s);
        m_log->addWidget(none);
        m_logWidgets.append(none);
    }
    for (const QStringList &row : state.logRows()) {
        QStringList cells;
        // Each cell becomes one line with its heading in front. Cells beyond the headings get a
        // numbered caption counted from one: with two headings and three cells, the third line
        // starts with "Entry 3: ".
        for (qsizetype index = 0; index < row.size(); ++index) {
            const QString caption = index < state.logHeaders().size()
                ? state.logHeaders().at(index)
                : u"Entry "_s + QString::number(index + 1);
            cells.append(caption + u": "_s + orUnknown(row.at(index)));
        }
        QLabel *entry = textLabel(this, u"immobilisation-log-row"_s, cells.join(u'\n'), 0.9);
        m_log->addWidget(entry);
        m_logWidgets.append(entry);
    }
    // Visibility follows what the state offers, while enabling follows the controller. A command
    // that is offered but blocked by a running request, an open question or a needed refresh
    // therefore stays visible and greyed out.
    const bool offers = state.canImmobilise() || state.canMobilise();
    m_hint->setVisible(controller.needsRefresh());
    m_unavailable->setVisible(!offers);
    m_mobilise->setVisible(state.canMobilise());
    m_immobilise->setVisible(state.canImmobilise());
    m_mobilise->setEnabled(controller.commandsEnabled());
    m_immobilise->setEnabled(controller.commandsEnabled());
}

// Asks first and sends the action only if it is still allowed once the answer is in. The checks
// are made anew because the refresh button stays usable while the question is open.
QCoro::Task<> ImmobilisationSheet::_confirm(LiveMapImmobilisationAction action)
{
    // beginConfirmation() both tests and sets the confirming flag, so a second click cannot open a
    // second question.
    if (!m_controller || !m_controller->beginConfirmation())
        co_return;
    QPointer<ImmobilisationSheet> self(this);
    const bool immobilise = action == LiveMapImmobilisationAction::immobilise;
    const QString verb = immobilise ? u"immobilise"_s : u"mobilise"_s;
    CVConfirmation question {
        immobilise ? u"Confirm immobilisation"_s : u"Confirm mobilisation"_s,
        u"You are about to "_s + verb + u" "_s + m_asset.reference() + u".\n\n"_s
            + (immobilise ? u"The asset will be unable to start the next time the device wakes "
                            "up. Triggering the ignition speeds this up."_s
                          : u"The asset will be able to start the next time the device wakes "
                            "up. Triggering the ignition speeds this up."_s),
        u"Yes, "_s + verb};
    bool yes = false;
    // A dialog that fails counts as a "no", so no command goes out without an explicit yes.
    try {
        yes = co_await showCVConfirmDialog(this, question);
    } catch (const std::exception &) {
        yes = false;
    }
    // Either the sheet or the controller may have gone while the question was open. self has to be
    // tested first, since m_controller belongs to the sheet.
    if (!self || !m_controller)
        co_return;
    // Must run on a "no" as well, or commandsEnabled() would stay false. It is called before the
    // tests below so that every path from here releases the flag.
    m_controller->endConfirmation();
    // Reads the state as it is now. If a refresh during the question withdrew the command, offered
    // is false and the user's yes is dropped.
    const LiveMapImmobilisation &state = m_controller->state();
    const bool offered = immobilise ? state.canImmobilise() : state.canMobilise();
    if (!yes || m_controller->busy() || !offered || m_controller->needsRefresh())
        co_return;
    co_await m_controller->_run(action);
}

// The arguments are taken by value because the coroutine outlives the call that started it; only
// the api and the parent widget must be kept alive by the caller.
QCoro::Task<> showImmobilisationSheet(LiveMapApi &api, LiveMapAsset asset, QWidget *parentContext,
                                      LiveMapImmobilisation state,
                                      std::function<void(const LiveMapImmobilisation &)> onChanged,
                                      std::function<void()> onSessionExpired,
                                      LiveMapContext clientScope)
{
    // Shared between this coroutine and the content builder, so the controller stays alive for as
    // long as either may still use it.
    auto controller = std::make_shared<ImmobilisationController>(
        api, std::move(state), std::move(onChanged), std::move(clientScope));
    // Set by the close callback and read after the sheet has closed, which tells an expired
    // session from an ordinary close.
    auto expired = std::make_shared<bool>(false);
    const CVBuilder content = [controller, asset, expired](QWidget *parent) -> QWidget * {
        auto *sheet = new ImmobilisationSheet(*controller, asset, parent);
        QPointer<ImmobilisationSheet> shown(sheet);
        // Captures the sheet weakly and leaves the controller out: a callback stored in the
        // controller that also owned it would keep it alive forever.
        controller->close = [shown, expired] {
            *expired = true;
            if (shown)
                Navigator::of(shown)->maybePop();
        };
        return sheet;
    };
    try {
        QCoro::Task<QVariant> sheet = showMapGlassSheet(parentContext, content, CVBuilder(), 0.9);
        co_await std::move(sheet);
    } catch (...) {
        // Disposes before passing the failure on, so a request in flight cannot report to the
        // opener afterwards. onSessionExpired is not called on this path.
        controller->dispose();
        throw;
    }
    // Needed even though the destructor does the same, because the builder's copy of the pointer
    // may keep the controller alive a while longer.
    controller->dispose();
    if (*expired && onSessionExpired)
        onSessionExpired();
}
