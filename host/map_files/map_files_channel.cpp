/*
 * Answers method calls from the library with system services and turns refusals into channel
 * exceptions. Calls enter through a static handler that holds the channel by QPointer, checks the
 * window and the argument types, and hands over to a member coroutine. Those coroutines may
 * outlive the channel while a dialog or a service is awaited, so after a wait they use locals and
 * constants, or test a QPointer before touching a member. A call that fits no branch ends in
 * MissingPluginException.
 */
#include "host/map_files/map_files_channel.h"

#include "toolkit/engine/ui_engine.h"
#include "toolkit/engine/window_registry.h"
#include "toolkit/foundation/background_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>
#include <QWidget>

namespace {

const QString kTimeZone = QStringLiteral("timeZone");
const QString kSave = QStringLiteral("save");
const QString kPick = QStringLiteral("pick");
const QString kGetLocation = QStringLiteral("getLocation");
const QString kSetFullScreen = QStringLiteral("setFullScreen");
const QString kSetKeepAwake = QStringLiteral("setKeepAwake");

PlatformException invalidReport()
{
    return PlatformException(QStringLiteral("invalid_report"),
                             QStringLiteral("Invalid report file."));
}

PlatformException pickError(const char *code, const QString &message)
{
    return PlatformException(QString::fromLatin1(code), message);
}

// Looks at the stored type and converts nothing: the number 1 or the text "true" would pass
// QVariant::toBool(), but is refused here.
bool isBool(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool;
}

// The last path component, as a file path reads: folders in the name are
// dropped, and so are trailing separators.
QString lastPathComponent(const QString &name)
{
    // cleanPath() comes first because fileName() of a path ending in a slash is empty:
    // "reports/may.csv/" becomes "reports/may.csv" and then "may.csv".
    return QFileInfo(QDir::cleanPath(name)).fileName();
}

// The file's content, or the channel's error for it.
QByteArray readSpreadsheet(const QString &path)
{
    const QFileInfo info(path);
    // The suffix is what follows the last dot, in lower case, so "Data.CSV" passes as csv and
    // "data.csv.zip" is refused as zip.
    const QString extension = info.suffix().toLower();
    if (extension != QLatin1String("csv") && extension != QLatin1String("xlsx"))
        throw pickError("file_type", QStringLiteral("Choose a CSV or XLSX file."));
    if (!info.exists() || !info.isFile())
        throw pickError("file_read", QStringLiteral("The selected file could not be read."));
    // The limit itself is allowed: 6,291,456 bytes (6 × 1024 × 1024) pass and one byte more fails.
    // An empty file gets the same error code.
    if (info.size() <= 0 || info.size() > MapFilesChannel::kMaxPickBytes)
        throw pickError("file_size",
                        QStringLiteral("Choose a CSV or XLSX file smaller than 6 MB."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw pickError("file_read", QStringLiteral("The selected file could not be read."));
    // One byte past the limit tells a file that grew since it was measured.
    const QByteArray content = file.read(MapFilesChannel::kMaxPickBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw pickError("file_read", QStringLiteral("The selected file could not be read."));
    if (content.size() > MapFilesChannel::kMaxPickBytes)
        throw pickError("file_size", QStringLiteral("Choose a file smaller than 6 MB."));
    return content;
}

} // namespace

const QString MapFilesChannel::kChannelName = QStringLiteral("corvessen/map_files");

MapFilesChannel::MapFilesChannel(UiEngine &engine, MapFilesServices services, QObject *parent)
    : QObject(parent)
    , m_engine(&engine)
    , m_channel(kChannelName, MethodChannel::Side::Host, &engine)
    , m_dialogs(services.dialogs ? std::move(services.dialogs)
                                 : std::make_shared<QtMapFileDialogs>())
    , m_location(std::move(services.positionSource), services.locationTimeout)
    , m_inhibitor(services.screenSaverService)
{
    // The handler captures a QPointer and calls a static function, so a call that arrives or
    // resumes after the channel is gone finds null instead of a dangling this.
    m_channel.setMethodCallHandler(
        [self = QPointer(this)](MethodCall call) { return handleCall(self, std::move(call)); });
}

MapFilesChannel::~MapFilesChannel() = default;

MapFilesChannel *MapFilesChannel::install(UiEngine &engine)
{
    auto *channel = new MapFilesChannel(engine);
    engine.registerPlugin(channel);
    return channel;
}

QCoro::Task<QVariant> MapFilesChannel::handleCall(QPointer<MapFilesChannel> self, MethodCall call)
{
    // The reference stays valid across the waits below because call is a by-value parameter and
    // lives in the coroutine's frame.
    const QString &method = call.method;
    if (method == kTimeZone)
        co_return QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Also false when the channel or its engine is gone, so the branches that need a window can
    // use self without another test.
    const bool hasWindow = self && self->mainWindow();
    if (method == kPick && hasWindow)
        co_return co_await self->pick();
    if (method == kGetLocation && hasWindow)
        co_return co_await self->getLocation();
    // A wrongly typed argument fails this condition and falls through to MissingPluginException,
    // as a missing window does.
    if (method == kSetFullScreen && hasWindow && isBool(call.arguments)) {
        self->setFullScreen(call.arguments.toBool());
        co_return QVariant();
    }
    if (method == kSetKeepAwake && hasWindow && isBool(call.arguments))
        co_return co_await self->setKeepAwake(call.arguments.toBool());
    if (method == kSave) {
        if (!hasWindow)
            throw invalidReport();
        co_return co_await self->save(std::move(call.arguments));
    }
    throw MissingPluginException(kChannelName, method);
}

QCoro::Task<QVariant> MapFilesChannel::save(QVariant arguments)
{
    // toMap() gives an empty map for a value it cannot convert, so the lookups are harmless here
    // and the type test below does the refusing.
    const QVariantMap map = arguments.toMap();
    const QVariant name = map.value(QStringLiteral("name"));
    const QVariant bytes = map.value(QStringLiteral("bytes"));
    if (arguments.typeId() != QMetaType::QVariantMap || name.typeId() != QMetaType::QString
        || bytes.typeId() != QMetaType::QByteArray)
        throw invalidReport();
    const QByteArray content = bytes.toByteArray();
    // An empty report is refused; one of exactly 52,428,800 bytes (50 × 1024 × 1024) is still
    // written.
    if (content.isEmpty() || content.size() > kMaxSaveBytes)
        throw invalidReport();

    // A copy of the shared pointer keeps the dialogs alive while the user chooses, even if the
    // channel is destroyed meanwhile.
    const std::shared_ptr<MapFileDialogs> dialogs = m_dialogs;
    const std::optional<QString> path
        = co_await dialogs->chooseSavePath(dialogParent(), lastPathComponent(name.toString()));
    // A cancelled dialog is an answer, not an error: the library gets null.
    if (!path)
        co_return QVariant();
    // A report of many megabytes, flushed to disk: off the UI thread.
    QCoro::Task<void> writing = runInBackground(backgroundWorkers(), [target = *path, content] {
        // QSaveFile writes to a temporary file and replaces the target in commit(). If opening, a
        // full write or the commit fails, a file already at the target keeps its old content.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
            || !file.commit())
            throw PlatformException(QStringLiteral("save_failed"), file.errorString());
    });
    co_await std::move(writing);
    // The name comes from the chosen path, since the user may have changed the suggested one.
    co_return QFileInfo(*path).fileName();
}

QCoro::Task<QVariant> MapFilesChannel::pick()
{
    // One open dialog at a time: a second "pick" fails with "file_busy" instead of stacking
    // another dialog on the first.
    if (m_picking)
        throw pickError("file_busy", QStringLiteral("Finish choosing the current file first."));
    m_picking = true;
    QPointer self(this);
    const std::shared_ptr<MapFileDialogs> dialogs = m_dialogs;
    std::optional<QString> path;
    // The flag must be cleared when the dialog throws too, or later picks would be refused as busy
    // for the rest of the channel's life.
    try {
        path = co_await dialogs->chooseSpreadsheet(dialogParent());
    } catch (...) {
        if (self)
            self->m_picking = false;
        throw;
    }
    if (self)
        self->m_picking = false;
    if (!path)
        co_return QVariant();
    // Reading starts after m_picking is cleared, so an unreadable or oversized file raises its
    // error without blocking the next pick.
    co_return QVariantMap {{QStringLiteral("name"), QFileInfo(*path).fileName()},
                           {QStringLiteral("bytes"), readSpreadsheet(*path)}};
}

QCoro::Task<QVariant> MapFilesChannel::getLocation()
{
    // Destroying the channel destroys m_location, which ends a waiting request with
    // LocationRequestDropped. The library then sees what it would see with no channel at all.
    // Other location errors pass through unchanged.
    try {
        co_return co_await m_location.locate();
    } catch (const LocationRequestDropped &) {
        throw MissingPluginException(kChannelName, kGetLocation);
    }
}

QCoro::Task<QVariant> MapFilesChannel::setKeepAwake(bool on)
{
    try {
        co_await m_inhibitor.set(on);
    } catch (const ScreenSaverUnavailable &) {
        // Saying yes without an inhibitor would let the display sleep under
        // a live map that believes it is kept awake.
        throw MissingPluginException(kChannelName, kSetKeepAwake);
    }
    co_return QVariant();
}

// Acts on the active workspace window, or on the main window when there is none. A window already
// in the wanted state is left alone.
void MapFilesChannel::setFullScreen(bool on)
{
    QWidget *target = m_engine ? WindowRegistry::activeWorkspaceWindow(*m_engine) : nullptr;
    if (!target)
        target = mainWindow();
    if (!target || target->isFullScreen() == on)
        return;
    // Flips the full-screen bit alone and keeps the others. A maximized window goes to maximized
    // plus full screen, and a second flip brings it back maximized. The early return above makes
    // the flip go the right way.
    target->setWindowState(target->windowState() ^ Qt::WindowFullScreen);
}

QWidget *MapFilesChannel::mainWindow() const
{
    return m_engine ? WindowRegistry::mainWindow(*m_engine) : nullptr;
}

// Handed out as a QPointer because the dialog coroutine may hold it across a wait in which the
// window is closed.
QPointer<QWidget> MapFilesChannel::dialogParent() const
{
    return m_engine ? WindowRegistry::dialogParent(*m_engine) : nullptr;
}
