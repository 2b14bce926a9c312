/*
 * Shows one camera capture in a 16:9 box, with playback controls for a clip and a full-screen
 * overlay for both kinds. Loading, playing and opening full screen are coroutines that re-check
 * the session first and then compare a saved generation number with the current one to learn
 * whether their result is still wanted. A download is held as pending until it can be shown, then
 * becomes the shown file; releasing the viewer gives up both and moves the generation on. One
 * surface and one set of controls move between box and overlay, and render() rebuilds the rest
 * from the current state. Going inactive, by panel or by application, releases the media, and
 * coming back loads it again.
 */
#include "app/asset_inspector/cameras/dashcam_media_viewer.h"

#include "app/asset_inspector/cameras/dashcam_temp_folders.h"
#include "app/asset_inspector/cameras/dashcam_video_view.h"
#include "app/asset_inspector/inspector_symbol.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/macos_chrome_metrics.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/navigator_observer.h"
#include "toolkit/widgets/route.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stopped, with no file and no surface to draw into.
void stopAndDetach(QMediaPlayer *player)
{
    // Accepts null, and may run more than once on the same player, as happens when a release and a
    // failed load both give it up.
    if (!player)
        return;
    player->stop();
    player->setVideoSink(nullptr);
    player->setSource(QUrl());
}

const QString kCouldNotOpen = u"This capture could not be opened. Please try again."_s;
const QString kCouldNotPlay = u"This clip could not be played. Please try again."_s;
constexpr auto kPlayerStart = 20s;

// Fails when the player cannot read the file, goes away, or takes too long.
QCoro::Task<void> playerLoaded(QPointer<QMediaPlayer> player)
{
    if (!player)
        throw std::runtime_error("no player");
    const auto loaded = Latch<bool>::create();
    QObject scope;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &scope, [loaded] { loaded->complete(false); });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &scope,
                     [loaded](QMediaPlayer::MediaStatus status) {
                         // Other states, such as loading or buffering, are passed over and the
                         // wait goes on.
                         if (status == QMediaPlayer::LoadedMedia)
                             loaded->complete(true);
                         else if (status == QMediaPlayer::InvalidMedia)
                             loaded->complete(false);
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, &scope,
                     [loaded] { loaded->complete(false); });
    // A release during loading deletes the player. This ends the wait at that moment instead of
    // after 20 s, and the test below then finds the pointer null.
    QObject::connect(player, &QObject::destroyed, &scope, [loaded] { loaded->complete(false); });
    // Read after the signals are connected, so a file that had already loaded or failed before
    // this function ran is not waited for in vain.
    if (player->mediaStatus() == QMediaPlayer::LoadedMedia)
        loaded->complete(true);
    else if (player->mediaStatus() == QMediaPlayer::InvalidMedia)
        loaded->complete(false);
    limit.start(kPlayerStart);
    const bool ok = co_await Latch<bool>::wait(loaded);
    // A file whose container opens but holds no picture the player can
    // decode counts as broken too.
    if (!ok || !player || player->error() != QMediaPlayer::NoError || !player->hasVideo())
        throw std::runtime_error("the clip could not be started");
}

// The dark 16:9 box that holds the media.
class MediaBox : public QWidget
{
public:
    explicit MediaBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"dashcam-media-box"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Integer arithmetic rounds down: a width of 320 gives 180, and 333 gives 187.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, QColor(0x11, 0x13, 0x16));
    }
};

QLabel *whiteText(const QString &text, QWidget *parent)
{
    // Plain text, because the label also shows messages taken from exceptions, and any markup in
    // them should appear as written.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: white;"_s);
    return label;
}

} // namespace

// The progress bar, the play button and the time of a clip; one set that
// moves with the clip into the full-screen view and back.
class DashcamPlaybackControls : public QWidget
{
public:
    DashcamPlaybackControls(std::function<void()> onToggle, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"dashcam-controls"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_progress = new QSlider(Qt::Horizontal, this);
        m_progress->setObjectName(u"dashcam-progress"_s);
        column->addWidget(m_progress);
        auto *row = new QHBoxLayout;
        m_button = new QPushButton(u"Play clip"_s, this);
        m_button->setObjectName(u"dashcam-play"_s);
        connect(m_button, &QPushButton::clicked, this, std::move(onToggle));
        row->addWidget(m_button);
        m_time = new QLabel(this);
        m_time->setObjectName(u"dashcam-time"_s);
        m_time->setTextFormat(Qt::PlainText);
        row->addWidget(m_time, 1);
        column->addLayout(row);
        // sliderMoved comes from the user dragging the handle, not from setValue, so the updates
        // made in follow() do not come back as seeks.
        connect(m_progress, &QSlider::sliderMoved, this, [this](int position) {
            if (m_player)
                m_player->setPosition(position);
        });
        new CVThemeDependency(this, [this] { follow(); });
    }

    // Disconnects the former player first, so its late signals no longer drive the bar. Null is
    // allowed and puts the controls back to an empty range and "0:00 / 0:00".
    void bind(QMediaPlayer *player)
    {
        if (m_player)
            m_player->disconnect(this);
        m_player = player;
        if (player) {
            connect(player, &QMediaPlayer::positionChanged, this, [this] { follow(); });
            connect(player, &QMediaPlayer::durationChanged, this, [this] { follow(); });
            connect(player, &QMediaPlayer::playbackStateChanged, this, [this] { follow(); });
        }
        follow();
    }

    void setFullscreenForm(bool fullscreen)
    {
        m_fullscreen = fullscreen;
        follow();
    }

private:
    // Brings every part of the controls in line with the player, and is run for each change of
    // position, duration, play state, form or theme. Without a player, position and length count
    // as 0.
    void follow()
    {
        const qint64 position = m_player ? m_player->position() : 0;
        const qint64 length = m_player ? m_player->duration() : 0;
        // While the handle is held the slider is left alone, otherwise each position update would
        // pull it away from the pointer. The time label goes on following the player. An int of
        // milliseconds reaches about 24 days, so the casts hold for ordinary clips.
        if (!m_progress->isSliderDown()) {
            m_progress->setRange(0, int(std::max<qint64>(length, 0)));
            m_progress->setValue(int(position));
        }
        const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
        m_button->setText(playing ? u"Pause"_s : u"Play clip"_s);
        const QColor accent = CV::accent(this);
        m_button->setIcon(inspectorSymbol(playing ? u"pause"_s : u"play_arrow"_s,
                                          m_fullscreen ? QColor(Qt::white) : accent));
        // The background is the accent colour at alpha 46 of 255, about 18 percent. HexArgb puts
        // alpha first: an accent of #336699 gives #2e336699.
        m_button->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
            " padding: 6px 14px; font-weight: 600; }"_s.arg(
                QColor(accent.red(), accent.green(), accent.blue(), 46).name(QColor::HexArgb),
                m_fullscreen ? u"white"_s : accent.name()));
        m_time->setText(DashcamMediaViewer::durationText(position) + u" / "_s
                        + DashcamMediaViewer::durationText(length));
        // Alpha 178 of 255 is about 70 percent white, readable on the black overlay where the
        // theme's muted colour might not be.
        QColor colour = m_fullscreen ? QColor(255, 255, 255, 178) : CV::muted(this);
        m_time->setStyleSheet(u"color: %1;"_s.arg(colour.name(QColor::HexArgb)));
    }

    QPointer<QMediaPlayer> m_player;
    QSlider *m_progress;
    QPushButton *m_button;
    QLabel *m_time;
    bool m_fullscreen = false;
};

// Black, over the whole window and above everything in it; Escape closes it.
class DashcamFullscreenOverlay : public QWidget
{
public:
    DashcamFullscreenOverlay(QWidget *window, const QString &title, std::function<void()> onClose)
        : QWidget(window)
        , m_onClose(std::move(onClose))
    {
        setObjectName(u"dashcam-fullscreen"_s);
        setAccessibleName(u"Full-screen camera media"_s);
        setFocusPolicy(Qt::StrongFocus);
        // Promises Qt that paintEvent covers every pixel, which the full black fill does. A
        // paintEvent that left parts out would show leftovers there.
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 16);
        auto *header = new QHBoxLayout;
        const MacosChromeMetrics chrome = MacosChromeMetrics::windowOf(window);
        if (chrome.active() && chrome.leadingInset() > 12)
            header->addSpacing(int(chrome.leadingInset() - 12));
        auto *heading = whiteText(title, this);
        heading->setObjectName(u"dashcam-fullscreen-title"_s);
        heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Limits the title to two lines and 2 pixels of slack: a line spacing of 16 gives 34.
        heading->setMaximumHeight(heading->fontMetrics().lineSpacing() * 2 + 2);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        header->addWidget(heading, 1);
        auto *close = new CVIconButton(u"close"_s, u"Close full screen"_s, QSize(32, 32), 22, this);
        close->setObjectName(u"dashcam-fullscreen-close"_s);
        close->setColour(Qt::white);
        connect(close, &CVIconButton::clicked, this, [this] { m_onClose(); });
        header->addWidget(close);
        column->addLayout(header);
        m_media = new QVBoxLayout;
        column->addLayout(m_media, 1);
        // The overlay is a child of the window but sits in no layout, so it has to watch the
        // window's resize events and set its own geometry.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    QVBoxLayout *mediaArea() const { return m_media; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        m_onClose();
    }

    // What lies beneath takes no clicks while the overlay is up.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_onClose;
    QVBoxLayout *m_media;
};

// The back step of full screen on the page the viewer is on: a back takes
// it before anything of the page's own (its screen's local steps, the page
// itself), and the page leaving its navigator in any other way closes full
// screen too. Outside a page there is none.
class DashcamFullscreenBackEntry : public NavigatorObserver
{
public:
    // Climbs from the widget to the nearest enclosing Route. The result is null when there is no
    // route or it has no navigator, and full screen then works without a back step. The
    // constructor is private, so an entry exists only with both present.
    static std::unique_ptr<DashcamFullscreenBackEntry> on(QWidget *widget,
                                                          std::function<void()> onRemoved)
    {
        Route *route = nullptr;
        for (QWidget *ancestor = widget; ancestor && !route; ancestor = ancestor->parentWidget())
            route = qobject_cast<Route *>(ancestor);
        if (!route || !route->navigator())
            return nullptr;
        return std::unique_ptr<DashcamFullscreenBackEntry>(
            new DashcamFullscreenBackEntry(widget, route, std::move(onRemoved)));
    }

    ~DashcamFullscreenBackEntry() override
    {
        withdraw();
        if (m_navigator)
            m_navigator->removeObserver(this);
    }

    // Off the page's steps back at once, whenever the entry itself goes.
    void withdraw()
    {
        // Zero means that no step is registered. The exchange clears the number as it is used, so
        // a second call, such as the one from the destructor, does nothing.
        if (m_route && m_localBack)
            m_route->removeLocalBack(std::exchange(m_localBack, 0));
    }

    void didPop(Route *route, Route *) override { left(route); }
    void didRemove(Route *route, Route *) override { left(route); }
    void didReplace(Route *, Route *oldRoute) override { left(oldRoute); }

private:
    DashcamFullscreenBackEntry(QWidget *viewer, Route *route, std::function<void()> onRemoved)
        : m_route(route)
        , m_navigator(route->navigator())
        , m_onRemoved(std::move(onRemoved))
    {
        m_navigator->addObserver(this);
        // The route keeps a callback holding a bare pointer to this entry, which is why the step
        // must be withdrawn before the entry is deleted.
        m_localBack
            = route->addLocalBack(viewer, QStringLiteral("Close full screen"), [this] { taken(); });
    }

    void taken()
    {
        // The step has already been used up by the back action, so withdraw() must not try to
        // remove it again.
        m_localBack = 0;
        // Called once: the viewer lets go of this entry as it closes.
        const std::function<void()> removed = m_onRemoved;
        removed();
    }

    void left(Route *route)
    {
        // The navigator reports changes of other pages as well; those leave full screen open.
        if (route != m_route)
            return;
        const std::function<void()> removed = m_onRemoved;
        removed();
    }

    QPointer<Route> m_route;
    QPointer<Navigator> m_navigator;
    std::function<void()> m_onRemoved;
    int m_localBack = 0;
};

DashcamMediaViewer::DashcamMediaViewer(QString assetId, DashcamMedia media, Download download,
                                       Verify verifyContext, ErrorHandler onError, QWidget *parent)
    : QWidget(parent)
    , m_assetId(std::move(assetId))
    , m_media(std::move(media))
    , m_download(std::move(download))
    , m_verify(std::move(verifyContext))
    , m_onError(std::move(onError))
    , m_resumed(AppLifecycle::instance().resumed())
{
    setObjectName(u"dashcam-viewer-"_s + m_assetId + u"-"_s + m_media.id);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_box = new MediaBox(this);
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_box);
    m_controls = new DashcamPlaybackControls([this] { _togglePlayback(); }, this);
    m_column->addWidget(m_controls);
    m_fullscreenButton = new QPushButton(u"Full screen"_s, this);
    m_fullscreenButton->setObjectName(u"dashcam-fullscreen-open"_s);
    m_fullscreenButton->setFlat(true);
    connect(m_fullscreenButton, &QPushButton::clicked, this, [this] { _openFullscreen(); });
    m_column->addWidget(m_fullscreenButton, 0, Qt::AlignLeft);
    new CVThemeDependency(this, [this] {
        m_fullscreenButton->setIcon(inspectorSymbol(u"fullscreen"_s, CV::ink(this)));
    });
    m_fullscreenButton->setIcon(inspectorSymbol(u"fullscreen"_s, CV::ink(this)));
    // Activity is sampled before the flag changes, so _activityChanged can tell a real change from
    // a repeated one. setActive does the same.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this, [this](bool resumed) {
        const bool was = _active();
        m_resumed = resumed;
        _activityChanged(was);
    });
    render();
}

// The flag goes first: with it set, _active() is false and closing full screen stops before
// render() or any focus change. The child widgets still exist in this body, so _release() can use
// the controls and bring them back out of the overlay.
DashcamMediaViewer::~DashcamMediaViewer()
{
    m_disposed = true;
    _release();
}

// Rounds down to whole seconds and has no hours: 65,999 ms gives "1:05", 3,600,000 ms gives
// "60:00", and a negative value gives "0:00".
QString DashcamMediaViewer::durationText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    return QString::number(seconds / 60) + u":"_s
        + QString::number(seconds % 60).rightJustified(2, u'0');
}

void DashcamMediaViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_box->setFixedHeight(width() * 9 / 16);
}

bool DashcamMediaViewer::_active() const
{
    return m_active && m_resumed && !m_disposed;
}

// Every load takes a new number and every release moves it on. A coroutine that saved its number
// before waiting can therefore tell afterwards that it is out of date, even if the viewer went
// inactive and active again meanwhile.
bool DashcamMediaViewer::_current(quint64 generation) const
{
    return _active() && generation == m_generation;
}

void DashcamMediaViewer::setActive(bool active)
{
    const bool was = _active();
    m_active = active;
    _activityChanged(was);
}

void DashcamMediaViewer::setMedia(DashcamMedia media)
{
    // The same id and path mean the same file, so a refreshed listing updates the details and
    // leaves the download and playback running. Otherwise the old media is released before the new
    // one loads.
    const bool same = media.id == m_media.id && media.mediaPath == m_media.mediaPath;
    m_media = std::move(media);
    if (same)
        return;
    _release();
    render();
    _load();
}

void DashcamMediaViewer::_activityChanged(bool wasActive)
{
    // Activity needs both the panel and the application. If the application is already suspended,
    // closing the panel changes nothing and ends here.
    if (_active() == wasActive)
        return;
    if (!_active()) {
        _release();
        render();
        return;
    }
    render();
    _load();
}

QCoro::Task<> DashcamMediaViewer::_load()
{
    // Makes the call harmless when there is nothing to do, so setMedia, an activity change and
    // "Try again" can each call it without checking first.
    if (!_active() || m_loading || m_file)
        co_return;
    QPointer<DashcamMediaViewer> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    render();
    const bool clip = m_media.mediaType == DashcamMediaType::video;
    // Copied into the coroutine frame, because the viewer, and its members with it, may be deleted
    // during any of the waits below.
    Download download = m_download;
    Verify verify = m_verify;
    // What this load downloaded, until it is shown: deleted on every other
    // way out.
    std::optional<QString> downloaded;
    QPointer<QMediaPlayer> player;
    std::exception_ptr failure;
    try {
        co_await verify();
        // Nothing has been downloaded yet, so leaving is enough. The release that made this load
        // stale has already reset the loading flag.
        if (!self || !_current(generation))
            co_return;
        const DashcamMediaFile file = co_await download();
        downloaded = file.path;
        // The viewer was deleted during the download, so its own disposal can no longer take care
        // of the folder.
        if (!self) {
            removeDashcamFolder(file.path);
            co_return;
        }
        // Recorded so that a release during the waits below can find the file, and further down
        // the player, and dispose of them.
        m_pendingFile = file.path;
        // The session is checked a second time, because it may have changed while the file was
        // downloading.
        co_await verify();
        if (self && _current(generation) && clip) {
            auto *view = new DashcamVideoView;
            m_surface = view;
            // The player is a child of the viewer and goes with it. The surface is made without a
            // parent and gets one from placeSurface().
            player = new QMediaPlayer(this);
            player->setVideoSink(view->videoSink());
            m_pendingPlayer = player;
            player->setSource(QUrl::fromLocalFile(file.path));
            co_await playerLoaded(player);
            if (player)
                player->setLoops(QMediaPlayer::Once);
        } else if (self && _current(generation)) {
            QCoro::Task<DashcamPhoto> decoding = decodeDashcamPhoto(file.path);
            DashcamPhoto photo = co_await std::move(decoding);
            // The viewer may have been released while the photo was decoding. A photo that comes
            // too late goes to the background workers instead of becoming the surface.
            if (self && _current(generation)) {
                m_surface = new DashcamPhotoView(std::move(photo));
                m_surface->setAccessibleName(u"Selected "_s
                                             + dashcamSourceLabel(m_media.source).toLower()
                                             + u" camera photo"_s);
            } else {
                releaseInBackground(backgroundWorkers(), std::move(photo));
            }
        }
    } catch (...) {
        // Kept for later, so that success, an outdated load and a failure all pass through the
        // same tests below.
        failure = std::current_exception();
    }
    // Once the viewer is gone its members must not be touched. The player went with it as its
    // child, which leaves only the folder to remove.
    if (!self) {
        if (downloaded)
            removeDashcamFolder(*downloaded);
        co_return;
    }
    // The point where pending becomes shown. From here on the file and player belong to the
    // viewer's shown state, and _release() is what gives them up.
    if (!failure && _current(generation)) {
        m_file = downloaded;
        m_player = player;
        m_pendingFile.reset();
        m_pendingPlayer = nullptr;
        m_loading = false;
        m_controls->bind(m_player);
        render();
        co_return;
    }
    // Cleared only while the slot still holds this load's file, since a newer load may have put
    // its own there.
    if (m_pendingFile == downloaded) {
        m_pendingFile.reset();
        m_pendingPlayer = nullptr;
    }
    stopAndDetach(player);
    // The surface is deleted only if no later load or release has taken over, as m_surface could
    // then belong to that one. The player has been detached just above, so it no longer draws into
    // it.
    if (generation == m_generation && m_surface && !m_file)
        delete m_surface;
    _disposeResources(player, downloaded);
    // Without an exception the load was merely overtaken, which is no error to show.
    // _reportFailure drops outdated failures by itself.
    if (!failure)
        co_return;
    _reportFailure(failure, generation, kCouldNotOpen);
}

void DashcamMediaViewer::_reportFailure(std::exception_ptr failure, quint64 generation,
                                        const QString &fallback)
{
    if (!_current(generation))
        return;
    QString message = fallback;
    try {
        // Rethrown to sort it by type: a LiveMapException is passed to the error handler and shows
        // its own message, while anything else shows the fallback.
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        // The handler is outside code that may delete or deactivate the viewer, so both are tested
        // again before any member is written.
        QPointer<DashcamMediaViewer> self(this);
        if (m_onError)
            m_onError(error);
        if (!self || !_current(generation))
            return;
        message = error.message();
    } catch (...) { }
    m_loading = false;
    m_error = message;
    render();
}

QCoro::Task<> DashcamMediaViewer::_togglePlayback()
{
    QPointer<DashcamMediaViewer> self(this);
    const quint64 generation = m_generation;
    QPointer<QMediaPlayer> player = m_player;
    Verify verify = m_verify;
    std::exception_ptr failure;
    try {
        co_await verify();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // If the media was released or replaced during the check, the click belonged to a clip
        // that is no longer shown and is dropped.
        if (!_current(generation) || !player || m_player != player)
            co_return;
        if (player->playbackState() == QMediaPlayer::PlayingState) {
            player->pause();
            co_return;
        }
        // A clip that has run out is rewound first: at 12,000 of 12,000 ms, the next click starts
        // it from 0.
        if (player->mediaStatus() == QMediaPlayer::EndOfMedia
            || player->position() >= player->duration())
            player->setPosition(0);
        player->play();
        co_return;
    }
    if (_current(generation) && player && m_player == player) {
        try {
            std::rethrow_exception(failure);
        } catch (const LiveMapException &error) {
            if (m_onError)
                m_onError(error);
        } catch (...) { }
    }
    if (!self)
        co_return;
    // Comes before the message is set, because _release() clears m_error.
    _release();
    m_error = kCouldNotPlay;
    render();
}

QCoro::Task<> DashcamMediaViewer::_openFullscreen()
{
    if (!_active() || !m_file || m_fullscreen)
        co_return;
    QPointer<DashcamMediaViewer> self(this);
    const quint64 generation = m_generation;
    const QString file = *m_file;
    Verify verify = m_verify;
    std::exception_ptr failure;
    try {
        co_await verify();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!_current(generation))
            co_return;
        _release();
        // Released: the generation moved on, so report against the new one.
        _reportFailure(failure, m_generation, kCouldNotOpen);
        co_return;
    }
    // Tested again after the wait. Two quick clicks can both pass the first test; the second then
    // finds full screen already open and stops here.
    if (!_current(generation) || m_file != file || m_fullscreen || !window())
        co_return;
    m_focusBeforeFullscreen = QApplication::focusWidget();
    // Captures the guarded pointer and not the viewer itself, because an entry is deleted one turn
    // of the event loop late and may outlast the viewer. The result can be null.
    m_backEntry = DashcamFullscreenBackEntry::on(this, [self] {
        if (self && self->m_fullscreen)
            self->_closeFullscreen();
    });
    m_fullscreen = true;
    const bool clip = m_media.mediaType == DashcamMediaType::video;
    m_overlay = new DashcamFullscreenOverlay(
        window(), dashcamSourceLabel(m_media.source) + u" · "_s + (clip ? u"Clip"_s : u"Photo"_s),
        [this] { _closeFullscreen(); });
    // Needs both m_fullscreen and m_overlay set, otherwise it would leave the surface in the box.
    placeSurface();
    m_overlay->show();
    m_overlay->raise();
    // Focus waits for the next turn of the event loop, and the state is tested again because full
    // screen may have closed by then. The overlay needs the focus for Escape to reach it.
    QTimer::singleShot(0, this, [this] {
        if (_active() && m_fullscreen && m_overlay)
            m_overlay->setFocus(Qt::OtherFocusReason);
    });
    render();
}

// Also runs when full screen is not open, since every _release() calls it; it then stops at the
// wasOpen test. _release() passes false for both options, as the surface is about to go and
// neither a rebuild nor a focus change is wanted yet.
void DashcamMediaViewer::_closeFullscreen(bool rebuild, bool restoreFocus)
{
    const bool wasOpen = m_fullscreen;
    m_fullscreen = false;
    // Later: the navigator may be telling this very entry that its page
    // left, or the page taking its step back.
    if (DashcamFullscreenBackEntry *entry = m_backEntry.release()) {
        entry->withdraw();
        // The timer has no context object, so the entry is deleted even if the viewer is destroyed
        // first.
        QTimer::singleShot(0, [entry] { delete entry; });
    }
    if (m_overlay) {
        // With m_fullscreen already false, this moves the surface and controls back to the viewer.
        // It has to come before the overlay is deleted, or they would be deleted with it as its
        // children.
        placeSurface();
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    if (!wasOpen || m_disposed)
        return;
    if (rebuild)
        render();
    if (!restoreFocus)
        return;
    QTimer::singleShot(0, this, [this] {
        if (!m_fullscreen && m_focusBeforeFullscreen)
            m_focusBeforeFullscreen->setFocus(Qt::OtherFocusReason);
    });
}

void DashcamMediaViewer::_release()
{
    _closeFullscreen(false, false);
    // Makes every coroutine still waiting out of date before its resources are taken away.
    ++m_generation;
    QPointer<QMediaPlayer> shownPlayer = m_player;
    const std::optional<QString> shownFile = m_file;
    QPointer<QMediaPlayer> pendingPlayer = m_pendingPlayer;
    const std::optional<QString> pendingFile = m_pendingFile;
    // The members are emptied before anything is disposed of, so code that runs during the
    // disposal sees a viewer with no media.
    m_player = nullptr;
    m_file.reset();
    m_pendingPlayer = nullptr;
    m_pendingFile.reset();
    m_loading = false;
    m_error.reset();
    m_controls->bind(nullptr);
    // No player may draw into the surface once it has gone.
    stopAndDetach(shownPlayer);
    stopAndDetach(pendingPlayer);
    delete m_surface;
    _disposeResources(shownPlayer, shownFile);
    _disposeResources(pendingPlayer, pendingFile);
}

void DashcamMediaViewer::_disposeResources(QMediaPlayer *player, const std::optional<QString> &file)
{
    if (player) {
        stopAndDetach(player);
        // Deleted from the event loop, so a signal of this player that may still be running can
        // finish first.
        player->deleteLater();
    }
    // Each folder is removed once per viewer. A release and the load it interrupted both arrive
    // here with the same path, and the second is turned away.
    if (!file || m_disposals.contains(*file))
        return;
    m_disposals.insert(*file);
    removeDashcamFolder(*file);
}

// The surface sits in the full-screen overlay while it is open, else in the
// box; the clip's controls go with it.
void DashcamMediaViewer::placeSurface()
{
    const bool inOverlay = m_fullscreen && m_overlay;
    QVBoxLayout *area = inOverlay ? m_overlay->mediaArea() : m_boxLayout;
    QWidget *host = inOverlay ? static_cast<QWidget *>(m_overlay) : m_box;
    // The parent is compared first because render() calls this every time; a widget already in
    // place is not moved again.
    if (m_surface && m_surface->parentWidget() != host) {
        m_surface->setParent(host);
        area->addWidget(m_surface, 1);
    }
    if (inOverlay && m_controls->parentWidget() != m_overlay) {
        m_controls->setParent(m_overlay);
        area->addWidget(m_controls);
    } else if (!inOverlay && m_controls->parentWidget() != this) {
        m_controls->setParent(this);
        // Position 1 puts the controls back between the box and the full-screen button.
        m_column->insertWidget(1, m_controls);
    }
    m_controls->setFullscreenForm(inOverlay);
}

QWidget *DashcamMediaViewer::failureView()
{
    auto *view = new QWidget(m_box);
    view->setObjectName(u"dashcam-failure"_s);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *message = whiteText(m_error.value_or(QString()), view);
    message->setObjectName(u"dashcam-error"_s);
    column->addWidget(message);
    auto *again = new QPushButton(inspectorSymbol(u"refresh"_s, Qt::white), u"Try again"_s, view);
    again->setObjectName(u"dashcam-try-again"_s);
    again->setFlat(true);
    again->setStyleSheet(u"QPushButton { color: white; }"_s);
    // Starting a load clears the error and renders, which removes this view and its button.
    connect(again, &QPushButton::clicked, this, [this] { _load(); });
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Rebuilds the visible state from the members alone, so it can be called after any change. The
// surface and controls are kept and moved, while the text, spinner or error in the box is made
// anew each time.
void DashcamMediaViewer::render()
{
    const bool active = _active();
    m_box->setVisible(active);
    // Later: its "Try again" may be the button being clicked.
    if (m_boxContent) {
        m_boxContent->hide();
        m_boxContent->deleteLater();
        m_boxContent = nullptr;
    }
    placeSurface();
    // A clip has its surface before its player has finished loading. Asking for the file as well
    // keeps that surface hidden until the load has succeeded.
    const bool shown = active && m_file.has_value();
    if (m_surface)
        m_surface->setVisible(shown);
    // Full screen comes first, then loading, then an error. If none applies the box gets no extra
    // content and belongs to the surface.
    if (active && m_fullscreen) {
        m_boxContent = whiteText(u"Viewing full screen"_s, m_box);
    } else if (active && m_loading) {
        m_boxContent = new CVProgressIndicator(28, 3, Qt::white, m_box);
        m_boxContent->setAccessibleName(u"Loading protected camera media"_s);
        m_boxContent->setObjectName(u"dashcam-loading"_s);
    } else if (active && m_error) {
        m_boxContent = failureView();
    }
    if (m_boxContent) {
        m_boxLayout->addWidget(m_boxContent, 1, Qt::AlignCenter);
        m_boxContent->show();
    }
    const bool clip = m_media.mediaType == DashcamMediaType::video;
    // A photo has no use for playback controls, so they show only for a loaded clip.
    m_controls->setVisible(shown && clip);
    m_fullscreenButton->setVisible(shown);
    // Stays visible but disabled during full screen, so the layout beneath the overlay keeps its
    // shape.
    m_fullscreenButton->setEnabled(!m_fullscreen);
}
