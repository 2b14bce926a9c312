/*
 * Runs exports for the history screen, one at a time, and asks for recipients first when the
 * export goes by email. An export copies what the screen shows into a request, takes a new
 * generation number and awaits HistoryExports. Since the screen may change or close at any
 * suspension, the code checks its guarded pointers, the generation and the history again before it
 * touches anything. stop() raises the generation, after which the older export can finish but no
 * longer reports progress, a result or an error.
 */
#include "app/history/exports/history_export_actions.h"

#include "app/history/asset_history_screen.h"
#include "app/history/controls/history_dialog_look.h"
#include "app/history/exports/history_exports.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "app/platform_data/live_map_exception.h"
#include "toolkit/widgets/dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

// _export compares against these exact strings: "email" opens the dialog first, and HistoryExports
// treats "csv" apart from the report formats.
const QStringList HistoryExportActions::kFormats {u"pdf"_s, u"excel"_s, u"csv"_s, u"email"_s};

HistoryEmailDialog::HistoryEmailDialog(QString format, QWidget *parent)
    : QDialog(parent)
    , m_format(std::move(format))
{
    setObjectName(u"history-export-email-dialog"_s);
    setWindowTitle(u"Email trips and stops"_s);
    historyDialogLook(this);
    auto *form = new QFormLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"history-export-recipients"_s);
    m_field->setPlaceholderText(u"Comma-separated email addresses"_s);
    m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_field->setMinimumWidth(320);
    form->addRow(u"Recipients"_s, m_field);
    m_attachment = new QComboBox(this);
    m_attachment->setObjectName(u"history-export-attachment"_s);
    m_attachment->addItem(u"PDF"_s, u"pdf"_s);
    m_attachment->addItem(u"Excel"_s, u"excel"_s);
    form->addRow(u"Attachment"_s, m_attachment);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    // Created without text; setFormat at the end of the constructor gives it its label.
    m_send = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(u"history-export-send"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &HistoryEmailDialog::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the items were added and the send button exists: adding the first item
    // changes the current index, and setFormat would then run before there is a button to label.
    connect(m_attachment, &QComboBox::currentIndexChanged, this,
            [this] { setFormat(m_attachment->currentData().toString()); });

    auto *column = new QVBoxLayout(this);
    auto *heading = new QLabel(u"Email trips and stops"_s, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addLayout(form);
    column->addWidget(buttons);
    setFormat(m_format);
    m_field->setFocus();
}

// Anything other than "excel" becomes "pdf", so the format matches one of the two items. The
// constructor passes m_format itself, which is why only m_format is read after the assignment.
void HistoryEmailDialog::setFormat(const QString &format)
{
    m_format = format == u"excel" ? u"excel"_s : u"pdf"_s;
    const int index = m_attachment->findData(m_format);
    // Changing the index calls this method again through the signal. That inner call finds the
    // index already right and goes no further, so the two do not loop.
    if (m_attachment->currentIndex() != index)
        m_attachment->setCurrentIndex(index);
    m_send->setText(m_format == u"excel" ? u"Send Excel"_s : u"Send PDF"_s);
}

void HistoryEmailDialog::send()
{
    const QString text = m_field->text().trimmed();
    // A field of nothing but spaces trims to empty, and the dialog then stays open.
    if (text.isEmpty())
        return;
    // Set only on the way to accept, so a cancelled dialog leaves the recipients empty, which
    // _export takes as the sign to give up.
    m_recipients = text;
    accept();
}

// The screen is the parent, so this object is destroyed with it.
HistoryExportActions::HistoryExportActions(QPointer<LiveMapApi> api, AssetHistoryScreen *screen)
    : QObject(screen)
    , m_api(std::move(api))
    , m_screen(screen)
{
    HistoryScreenController *controller = screen->controller();
    connect(controller, &HistoryScreenController::historyCleared, this,
            &HistoryExportActions::stop);
    connect(controller, &HistoryScreenController::deactivated, this, &HistoryExportActions::stop);
    connect(controller, &HistoryScreenController::authExpired, this, &HistoryExportActions::stop);
}

void HistoryExportActions::stop()
{
    // The running coroutine is not interrupted; it finds its number out of date at its next check.
    // The number rises before the signals go out, so whoever reacts to them already sees the old
    // export as stale.
    ++m_generation;
    setExporting(false);
}

void HistoryExportActions::setExporting(bool exporting)
{
    // Progress is cleared even when the flag is already false, and before exportingChanged, so
    // listeners do not see leftover progress on a finished export.
    if (!exporting)
        setProgress(std::nullopt);
    if (m_exporting == exporting)
        return;
    m_exporting = exporting;
    Q_EMIT exportingChanged();
}

void HistoryExportActions::setProgress(std::optional<double> progress)
{
    // Equal values send no signal. An empty progress differs from 0, so the first report of 0
    // does.
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

bool HistoryExportActions::available() const
{
    if (!m_screen || !m_screen->controller() || m_exporting)
        return false;
    const HistoryScreenController &state = *m_screen->controller();
    if (state.loading() || !state.history())
        return false;
    // A history with no records but one stop still counts, since the trips report can list it.
    return !state.history()->records().empty() || !state.history()->stops().empty();
}

bool HistoryExportActions::current(quint64 generation) const
{
    return m_screen && m_generation == generation;
}

// The format is taken by value because the coroutine uses it after suspending, when a caller's
// string may be gone.
QCoro::Task<> HistoryExportActions::_export(QString format)
{
    if (!m_screen || !m_screen->controller() || m_exporting)
        co_return;
    HistoryScreenController *state = m_screen->controller();
    if (!state->history())
        co_return;
    // A copy, because the screen may load another history while this export waits. It is also what
    // sameHistory compares against.
    const AssetHistory history = *state->history();
    HistoryExportRequest request(state->asset(), history, state->window());
    request.format = format;
    request.analysis = state->analysis();
    HistoryTripsStopsContent *tripsStops = m_screen->tripsStops();
    // In the trips and stops view the report on screen is exported as shown, with its filter and
    // unit. In the other views the request carries no report, and HistoryExports builds one from
    // the trip summaries.
    if (state->view() == HistoryPanelType::tripsAndStops && tripsStops->report()) {
        request.report = *tripsStops->report();
        request.stopsOnly = tripsStops->stopsOnly();
        request.kilometres = tripsStops->kilometres();
    }
    request.locationLabels = tripsStops->locations().resolved();
    if (HistoryReplayController *replay = state->replay())
        replay->pause();

    // The coroutine can outlive this object, so self has to be tested after every suspension
    // before a member is read.
    const QPointer<HistoryExportActions> self(this);
    if (format == u"email") {
        auto *dialog = new HistoryEmailDialog(request.emailFormat, m_screen);
        m_emailDialog = dialog;
        dialog->open();
        co_await dialogFinished(dialog);
        // self comes first, because m_emailDialog is itself a member. The dialog can be gone as
        // well, since the screen owns it.
        if (!self || !m_emailDialog)
            co_return;
        request.emailAddress = m_emailDialog->recipients();
        request.emailFormat = m_emailDialog->format();
        m_emailDialog->deleteLater();
        if (!request.emailAddress)
            co_return;
    }
    const QPointer<HistoryScreenController> controller(state);
    // Captures copies, as it is stored in the request and called long after this point. A reload,
    // an inactive screen or an expired session each make it false.
    const auto sameHistory = [controller, history] {
        return controller && controller->history() && controller->history()->sameAs(history)
            && controller->active() && !controller->expired();
    };
    // The dialog may have been open for a while, so the history is checked again before the export
    // begins.
    if (!m_screen || !sameHistory())
        co_return;
    setExporting(true);
    // If the counter stood at 4, this export is number 5; a stop() makes it 6, and current(5) is
    // false from then on.
    const quint64 generation = ++m_generation;
    request.stillWanted = [self, generation, sameHistory] {
        return self && self->current(generation) && sameHistory();
    };
    request.onProgress = [self, generation](double done) {
        if (self && self->current(generation))
            self->setProgress(done);
    };
    HistoryExports exports(m_api);
    exports.setPollInterval(m_pollInterval);
    try {
        // An empty result means the export was dropped or nothing was saved, and no message is
        // shown for it.
        const std::optional<QString> result = co_await exports.exportHistory(std::move(request));
        if (self && current(generation) && result)
            m_screen->_historyMessage(*result);
    } catch (const AppException &error) {
        // A failure of an outdated export stays silent, because the screen has moved on to
        // something else.
        if (self && current(generation)) {
            m_screen->_historyMessage(u"Could not export: "_s + error.message());
            const auto *platform = dynamic_cast<const LiveMapException *>(&error);
            if (platform && platform->sessionExpired() && controller)
                controller->reportAuthExpired();
        }
    }
    // Guarded, because after a stop() the flag is already cleared and may belong to a newer
    // export, which this one must not mark as finished.
    if (self && current(generation))
        setExporting(false);
}
