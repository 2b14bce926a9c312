#include "app/asset_inspector/cameras/native_cameras_panel.h"

#include "app/asset_inspector/cameras/native_dashcam_api.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/widgets/cv_icon_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kPoll = std::chrono::seconds(20);
const QString kTeltonika
    = u"Camera review is available for camera-equipped Teltonika DashCam and DualCam assets."_s;

QLabel *text(QWidget *parent, const QString &name, const QString &value, bool strong = false)
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (strong) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

} // namespace

QString dashcamTime(const QDateTime &instant)
{
    const QLocale english(QLocale::English);
    return english.toString(instant.toUTC(), u"dd MMM yyyy · HH:mm"_s) + u" UTC"_s;
}

QString dashcamStatusText(const DashcamMedia &media)
{
    switch (media.status) {
    case DashcamStatus::pending:
        return u"Pending"_s;
    case DashcamStatus::receiving:
        return u"Preparing"_s;
    case DashcamStatus::received:
        return media.mediaPath ? u"Ready"_s : u"Unavailable"_s;
    case DashcamStatus::failed:
        break;
    }
    return u"Failed"_s;
}

NativeCamerasPanel::NativeCamerasPanel(ErrorHandler onError, QWidget *parent)
    : QWidget(parent)
    , m_onError(std::move(onError))
{
    setObjectName(u"asset-cameras"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(text(this, u"dashcam-title"_s, u"Cameras"_s, true), 1);
    m_refresh
        = new CVIconButton(u"refresh"_s, u"Refresh camera library"_s, QSize(28, 28), 18, this);
    m_refresh->setObjectName(u"dashcam-refresh"_s);
    m_refresh->setColour(QColor(0x8a, 0x90, 0x96));
    connect(m_refresh, &CVIconButton::clicked, this, [this] { _load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    column->addWidget(m_progress);
    m_checking = text(this, u"dashcam-checking"_s, u"Checking camera access…"_s);
    column->addWidget(m_checking);
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    column->addLayout(m_content);
    column->addStretch(1);
    _pollTimer = new QTimer(this);
    _pollTimer->setSingleShot(true);
    _pollTimer->setInterval(kPoll);
    connect(_pollTimer, &QTimer::timeout, this, [this] { _load(); });
    refreshView();
}

NativeCamerasPanel::~NativeCamerasPanel()
{
    ++_sourceGeneration;
    ++_loadGeneration;
}

void NativeCamerasPanel::setInputs(Inputs inputs)
{
    const bool same = m_inputs && inputs.api == m_inputs->api
        && inputs.websiteUserId == m_inputs->websiteUserId
        && inputs.asset.id() == m_inputs->asset.id()
        && inputs.asset.clientId() == m_inputs->asset.clientId();
    m_inputs = std::move(inputs);
    if (same)
        return;
    _invalidate();
    refreshView();
    _load();
}

void NativeCamerasPanel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        _pollTimer->stop();
        ++_loadGeneration;
        _loading = false;
        _refreshing = false;
        refreshView();
        return;
    }
    _load();
}

bool NativeCamerasPanel::_current(quint64 load, quint64 source) const
{
    return m_active && _loadGeneration == load && _sourceGeneration == source;
}

void NativeCamerasPanel::_invalidate()
{
    ++_sourceGeneration;
    ++_loadGeneration;
    _pollTimer->stop();
    _api.reset();
    _library.reset();
    _error.reset();
    _loading = false;
    _refreshing = false;
}

QCoro::Task<std::shared_ptr<NativeDashcamApi>> NativeCamerasPanel::_source(quint64 source)
{
    if (_api)
        co_return _api;
    QPointer<NativeCamerasPanel> self(this);
    QPointer<LiveMapApi> api = m_inputs ? m_inputs->api : nullptr;
    if (!api)
        throw LiveMapException(u"Camera review is no longer active."_s);
    const QString session = co_await api->readSession();
    if (session.isEmpty())
        throw LiveMapException(u"Sign in again to review camera footage."_s,
                               {.sessionExpired = true});
    std::optional<QString> user = m_inputs->websiteUserId;
    if (!user) {
        const qint64 own = co_await fetchOwnProfileId(*api);
        user = QString::number(own);
    }
    if (!self || !m_active || _sourceGeneration != source || !api)
        throw LiveMapException(u"Camera review is no longer active."_s);
    const auto isActive
        = [self, source] { return self && self->m_active && self->_sourceGeneration == source; };
    _api = std::make_shared<NativeDashcamApi>(*api, session, *user, isActive);
    std::shared_ptr<NativeDashcamApi> made = _api;
    co_return made;
}

QCoro::Task<> NativeCamerasPanel::_load()
{
    if (!m_active || !m_inputs || !m_inputs->api)
        co_return;
    QPointer<NativeCamerasPanel> self(this);
    _pollTimer->stop();
    const quint64 load = ++_loadGeneration;
    const quint64 source = _sourceGeneration;
    _error.reset();
    _loading = !_library;
    _refreshing = _library.has_value();
    refreshView();
    const LiveMapAsset asset = m_inputs->asset;
    std::optional<DashcamLibrary> library;
    std::exception_ptr failure;
    try {
        std::shared_ptr<NativeDashcamApi> api = co_await _source(source);
        if (!self || !_current(load, source))
            co_return;
        const std::optional<QString> firstPage;
        library = co_await api->fetch(asset, firstPage);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !_current(load, source))
        co_return;
    _loading = false;
    _refreshing = false;
    if (!failure) {
        _library = library;
        refreshView();
        _schedulePoll();
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        _error = error.message();
        if (m_onError)
            m_onError(error);
    } catch (const AppException &error) {
        _error = error.message();
    } catch (...) {
        _error = u"Camera footage could not load. Please try again."_s;
    }
    if (!self || !_current(load, source))
        co_return;
    _library.reset();
    refreshView();
}

void NativeCamerasPanel::_schedulePoll()
{
    _pollTimer->stop();
    if (m_active && _library && _library->capabilities.supported
        && _library->capabilities.previewAllowed)
        _pollTimer->start();
}

QWidget *NativeCamerasPanel::card(const QString &icon, const QString &title, const QString &body,
                                  bool retry)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(u"dashcam-card"_s);
    frame->setProperty("icon", icon);
    frame->setStyleSheet(u"#dashcam-card { border: 1px solid rgba(128,128,128,90);"
                         " border-radius: 12px; }"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(text(frame, u"dashcam-card-title"_s, title, true));
    layout->addWidget(text(frame, u"dashcam-card-text"_s, body));
    if (retry) {
        auto *again = new QPushButton(u"Try again"_s, frame);
        again->setObjectName(u"dashcam-try-again"_s);
        connect(again, &QPushButton::clicked, this, [this] { _load(); });
        layout->addWidget(again, 0, Qt::AlignLeft);
    }
    return frame;
}

QWidget *NativeCamerasPanel::row(const DashcamMedia &media)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(u"dashcam-library-item-"_s + media.id);
    frame->setStyleSheet(u"#%1 { background: rgba(128,128,128,28); border-radius: 10px; }"_s.arg(
        frame->objectName()));
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(2);
    const bool video = media.mediaType == DashcamMediaType::video;
    layout->addWidget(
        text(frame, u"dashcam-item-title"_s,
             dashcamSourceLabel(media.source) + u" · "_s + (video ? u"Video clip"_s : u"Photo"_s),
             true));
    layout->addWidget(text(frame, u"dashcam-item-time"_s,
                           media.capturedAt ? u"File finalized "_s + dashcamTime(dashcamDateTime(*media.capturedAt))
                                            : u"Requested "_s + dashcamTime(dashcamDateTime(media.requestedAt))));
    layout->addWidget(
        text(frame, u"dashcam-item-state"_s,
             media.triggerLabel.value_or(u"Capture"_s) + u" · "_s + dashcamStatusText(media)));
    if (video && media.durationSeconds.value_or(0) > 0)
        layout->addWidget(text(frame, u"dashcam-item-duration"_s,
                               QString::number(*media.durationSeconds) + u" second clip"_s));
    if (media.latitude && media.longitude) {
        auto *show = new QPushButton(u"Show capture location"_s, frame);
        show->setObjectName(u"dashcam-show-location"_s);
        const double latitude = *media.latitude;
        const double longitude = *media.longitude;
        connect(show, &QPushButton::clicked, this, [this, latitude, longitude] {
            if (m_active)
                Q_EMIT showLocation(latitude, longitude);
        });
        layout->addWidget(show, 0, Qt::AlignLeft);
    }
    return frame;
}

void NativeCamerasPanel::refreshView()
{
    m_refresh->setEnabled(!_loading && !_refreshing);
    m_progress->setVisible(_loading || _refreshing);
    m_checking->setVisible(_loading);
    for (QWidget *old : std::as_const(m_shown)) {
        m_content->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_shown.clear();
    const auto add = [this](QWidget *widget) {
        m_content->addWidget(widget);
        m_shown.append(widget);
    };
    if (_loading)
        return;
    if (_error) {
        add(card(u"cloud_off"_s, u"Camera library unavailable"_s, *_error, true));
        return;
    }
    if (!_library)
        return;
    const DashcamCapabilities &can = _library->capabilities;
    if (!can.supported && can.reason == u"no_supported_camera") {
        add(card(u"videocam_off"_s, u"No supported camera on this asset"_s, kTeltonika, false));
    } else if (!can.previewAllowed) {
        const bool plain = can.reason.isEmpty() || can.reason == u"restricted";
        add(card(u"lock"_s, u"Camera access is restricted"_s,
                 plain ? u"You do not have access to camera media for this asset."_s : can.reason,
                 false));
    } else if (!can.supported) {
        add(card(u"videocam_off"_s, u"No supported camera on this asset"_s,
                 can.reason.isEmpty() ? kTeltonika : can.reason, false));
    } else if (_library->media.isEmpty()) {
        add(card(u"video_library"_s, u"No captures found"_s,
                 u"Clips and photos will appear here when they have been received from this "
                 "asset."_s,
                 false));
    } else {
        add(text(this, u"dashcam-library-heading"_s, u"Capture library"_s, true));
        for (const DashcamMedia &media : _library->media)
            add(row(media));
    }
}
