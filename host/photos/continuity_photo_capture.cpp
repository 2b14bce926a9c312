/*
 * Answers the library's photo calls by running one dialog at a time and keeping track of the files
 * it hands out. A "capture" call opens the view and then waits on a PendingPhoto; the view's
 * completion delivers the outcome there, which resumes the call and turns it into a path, null or
 * an exception. Paths handed out stay in m_temporaryFiles until discardCapture or the destructor
 * deletes the files. The service may be destroyed while a call waits, so the coroutines are static
 * and hold it through a QPointer.
 */
#include "host/photos/continuity_photo_capture.h"

#include "host/photos/continuity_photo_view.h"
#include "host/photos/photo_scratch_directory.h"
#include "toolkit/engine/window_registry.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <algorithm>

namespace {

// Where the dialog's outcome waits for the call that opened it. It belongs to
// that call, so it outlives the dialog whatever ends it.
class PendingPhoto : public QObject
{
    Q_OBJECT
public:
    void deliver(PhotoOutcome value)
    {
        // Stored before the signal goes out, since the signal carries no value and the resumed
        // call reads it from here.
        outcome = std::move(value);
        Q_EMIT delivered();
    }

    std::optional<PhotoOutcome> outcome;

Q_SIGNALS:
    void delivered();
};

// Whether a dialog already stands in the way on `window`: one of its own, or
// one that blocks the whole application.
bool showsDialog(const QWidget *window)
{
    // With a null window only an application-modal dialog counts, because the parent test at the
    // end needs a window to compare with.
    const auto widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [window](const QWidget *widget) {
        if (widget == window || !widget->isVisible() || widget->windowModality() == Qt::NonModal)
            return false;
        if (widget->windowModality() == Qt::ApplicationModal)
            return true;
        return window && widget->parentWidget() && widget->parentWidget()->window() == window;
    });
}

} // namespace

ContinuityPhotoCapture::ContinuityPhotoCapture(UiEngine &engine, WindowProvider activeWindow,
                                               const QString &temporaryDirectory, QObject *parent)
    : QObject(parent)
    , m_channel(std::make_unique<MethodChannel>(QString::fromLatin1(kChannelName),
                                                MethodChannel::Side::Host, &engine))
    , m_activeWindow(std::move(activeWindow))
    , m_files(std::make_shared<PhotoScratchDirectory>(
          temporaryDirectory.isEmpty() ? QDir::tempPath() : temporaryDirectory))
{
    if (!m_activeWindow) {
        // The provider may be called after the engine is gone, so it holds a QPointer and then
        // answers null.
        m_activeWindow = [engine = QPointer(&engine)]() -> QWidget * {
            return engine ? WindowRegistry::dialogParent(*engine) : nullptr;
        };
    }
    m_channel->setMethodCallHandler(
        [self = QPointer(this)](MethodCall call) { return handleCall(self, std::move(call)); });
}

ContinuityPhotoView *ContinuityPhotoCapture::capture() const
{
    return m_capture;
}

ContinuityPhotoCapture::~ContinuityPhotoCapture()
{
    if (m_capture) {
        // Finishing first gives the waiting call its outcome. That call may clear m_capture when
        // it resumes, and the delete below then acts on null and does nothing.
        m_capture->finish(PhotoOutcome::cancelled());
        delete m_capture;
    }
    m_channel.reset();
    for (const QString &path : std::as_const(m_temporaryFiles))
        QFile::remove(path);
}

QCoro::Task<QVariant> ContinuityPhotoCapture::handleCall(QPointer<ContinuityPhotoCapture> self,
                                                         MethodCall call)
{
    if (!self)
        co_return QVariant();
    if (call.method == u"capture")
        co_return co_await beginCapture(self);
    if (call.method == u"discardCapture") {
        self->discardCapture(call.arguments);
        co_return QVariant();
    }
    throw MissingPluginException(QString::fromLatin1(kChannelName), call.method);
}

QCoro::Task<QVariant> ContinuityPhotoCapture::beginCapture(QPointer<ContinuityPhotoCapture> self)
{
    // Nothing suspends between this test and the assignment of m_capture below, so two calls
    // cannot both open a dialog. It also means self, checked by handleCall, needs no new check
    // until after the wait.
    if (self->m_capture)
        throw PlatformException(QStringLiteral("capture_busy"),
                                QStringLiteral("Finish the current photo first."));
    QWidget *window = self->m_activeWindow();
    if (showsDialog(window))
        throw PlatformException(QStringLiteral("capture_busy"),
                                QStringLiteral("Close the current dialog before adding a photo."));

    const auto pending = std::make_shared<PendingPhoto>();
    // The wait is set up before the view exists, so an outcome that arrives while the view is
    // still opening is not missed.
    auto delivered = qCoro(pending.get(), &PendingPhoto::delivered);
    const QPointer<ContinuityPhotoView> view = new ContinuityPhotoView(
        window, self->m_files, [target = QPointer(pending.get())](PhotoOutcome outcome) {
            if (target)
                target->deliver(std::move(outcome));
        });
    self->m_capture = view;
    view->open();
    co_await std::move(delivered);

    const PhotoOutcome outcome = pending->outcome.value_or(PhotoOutcome::cancelled());
    // The service may have gone during the wait. If it is still there, the path is recorded before
    // it is returned, or a later "discardCapture" would not find it.
    if (self) {
        if (outcome.kind == PhotoOutcome::Kind::Photo)
            self->m_temporaryFiles.insert(outcome.path);
        self->m_capture = nullptr;
    }
    // The view may already have been deleted by the destructor. Deletion is deferred because this
    // code can be running inside the view's own finish().
    if (view)
        view->deleteLater();
    switch (outcome.kind) {
    case PhotoOutcome::Kind::Photo:
        co_return outcome.path;
    case PhotoOutcome::Kind::Failure:
        throw PlatformException(outcome.code, outcome.message);
    case PhotoOutcome::Kind::Cancelled:
        break;
    }
    co_return QVariant();
}

void ContinuityPhotoCapture::discardCapture(const QVariant &arguments)
{
    const QVariant path = arguments.toMap().value(QStringLiteral("path"));
    if (arguments.typeId() != QMetaType::QVariantMap || path.typeId() != QMetaType::QString)
        return;
    // Only files this service handed out, by the very text it handed out.
    if (m_temporaryFiles.remove(path.toString()))
        QFile::remove(path.toString());
}

#include "continuity_photo_capture.moc"
