/*
 * Runs a web page under the map and steers it from the map's transform. setOptions() and
 * followMap() both end in build(), which stores the pending camera, creates the page on first need
 * and places its view; that needs a transform and a non-blank key. Cameras then go through
 * scheduleCamera(), flushCamera() and flushStep(), which calls itself again from the page's answer
 * until nothing newer is pending. Page signals and script answers carry the generation they were
 * made under, and a mismatch with m_generation drops them.
 */
#include "app/map_engines/google_map_layer.h"

#include "app/map_engines/google_map_page.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cmath>
#include <memory>
#include <utility>

namespace {

bool samePage(const GoogleMapLayerOptions &a, const GoogleMapLayerOptions &b)
{
    return a.apiKey == b.apiKey && a.platformOrigin == b.platformOrigin
        && a.scriptHost == b.scriptHost;
}

} // namespace

// The profile is made by m_settings, so that member must stay declared before m_profile.
GoogleMapLayer::GoogleMapLayer(GoogleMapLayerOptions options, QWidget *parent)
    : MapWidgetLayer(parent)
    , m_options(std::move(options))
    , m_profile(m_settings.makeProfile(nullptr))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_readinessTimer.setSingleShot(true);
    connect(&m_readinessTimer, &QTimer::timeout, this, [this] { notifyFailure(m_generation); });
}

GoogleMapLayer::~GoogleMapLayer()
{
    // Deleting a page can still set off its signals and pending script answers; the bump makes
    // them stale, so no owner callback runs during destruction.
    ++m_generation;
    m_readinessTimer.stop();
    // Every page, also one on its way out, goes before the profile it uses.
    qDeleteAll(findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly));
    delete m_profile;
}

void GoogleMapLayer::setOptions(GoogleMapLayerOptions options)
{
    // Compared before the move, which overwrites the old key, origin and host. A failed page stays
    // failed until one of these three changes, because only dropPage() clears m_failed.
    const bool newPage = !samePage(m_options, options);
    m_options = std::move(options);
    if (newPage)
        dropPage();
    build();
}

void GoogleMapLayer::followMap(const MapTransform &transform)
{
    m_transform = transform;
    build();
}

void GoogleMapLayer::build()
{
    if (!m_transform)
        return;
    const GoogleMapCameraState camera = googleMapCameraState(
        *m_transform, m_options.darkMap, m_options.satellite, m_options.bottomInset);
    m_pendingCamera = camera.toJson();
    scheduleCamera();
    if (m_options.apiKey.trimmed().isEmpty()) {
        // Reported from the event loop, so onFailure does not run inside the caller's setOptions()
        // or followMap(). The flag limits it to one report although build() runs on each map move;
        // dropPage() rearms it.
        if (!m_blankKeyReported) {
            m_blankKeyReported = true;
            const int generation = m_generation;
            QTimer::singleShot(0, this, [this, generation] { notifyFailure(generation); });
        }
        return;
    }
    if (!m_pageText)
        createPage(camera);
    // The page is centred horizontally and pinned to the top, which leaves the inset free at the
    // bottom: a 1000 px wide layer with an 800 px page puts it at x = 100.
    const int pageWidth = static_cast<int>(std::lround(camera.width));
    const int pageHeight = static_cast<int>(std::lround(camera.height));
    m_view->setGeometry((width() - pageWidth) / 2, 0, pageWidth, pageHeight);
}

void GoogleMapLayer::createPage(const GoogleMapCameraState &camera)
{
    // m_pageText also marks that a page exists: build() creates one only while it is empty.
    m_pageText = googleMapLayerHtml(m_options.apiKey, camera, m_options.scriptHost);
    const QUrl scriptOrigin(QStringLiteral("https://") + m_options.scriptHost);
    auto *view = new QWebEngineView(this);
    auto *page = new GoogleMapEnginePage(m_profile, {scriptOrigin}, view);
    view->setPage(page);
    m_settings.applyTo(view);

    const int generation = m_generation;
    connect(page->handlers(), &GoogleMapPageHandlers::readyReported, this,
            [this, generation] { notifyReady(generation); });
    connect(page->handlers(), &GoogleMapPageHandlers::failureReported, this,
            [this, generation] { notifyFailure(generation); });
    // Only the load of the page text counts: a later "failed load" is a
    // navigation the page was refused, which leaves the map as it was.
    auto pageLoaded = std::make_shared<bool>(false);
    connect(page, &QWebEnginePage::loadFinished, this, [this, generation, pageLoaded](bool ok) {
        // std::exchange returns the previous value, so the first loadFinished passes and later
        // ones return here.
        if (std::exchange(*pageLoaded, true))
            return;
        if (!ok)
            notifyFailure(generation);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, generation] { notifyFailure(generation); });
    m_view = view;
    m_page = page;

    m_readinessTimer.start(m_options.readinessLimit);
    page->showPage(*m_pageText, m_options.platformOrigin.resolved(QUrl(QStringLiteral("/map/"))));
    view->show();
}

void GoogleMapLayer::dropPage()
{
    // deleteLater() keeps the old view alive until the event loop runs, so its late signals are
    // silenced by this bump and not by the deletion.
    ++m_generation;
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = nullptr;
    m_page = nullptr;
    m_pageText.reset();
    m_lastCameraSent.clear();
    m_ready = false;
    m_failed = false;
    // A flush of the old page ends with it; its answers are dropped.
    m_flushing = false;
    // m_flushScheduled is left alone: a queued timer still fires, clears it, and flushCamera()
    // then judges the new page's state.
    m_blankKeyReported = false;
    m_readinessTimer.stop();
}

void GoogleMapLayer::notifyReady(int generation)
{
    // A ready after a failure is ignored, while notifyFailure() does accept a failure after a
    // ready.
    if (generation != m_generation || m_ready || m_failed)
        return;
    m_ready = true;
    m_readinessTimer.stop();
    // m_lastCameraSent is still empty here, so the page gets the current camera even if the map
    // has not moved; the one in the page text may be outdated by now.
    flushCamera();
    if (m_options.onReady)
        m_options.onReady();
}

void GoogleMapLayer::notifyFailure(int generation)
{
    if (generation != m_generation || m_failed)
        return;
    m_failed = true;
    m_readinessTimer.stop();
    if (m_options.onFailure)
        m_options.onFailure();
}

void GoogleMapLayer::scheduleCamera()
{
    // A running flush needs no second one, since its answer makes flushStep() compare the pending
    // camera again.
    if (m_flushScheduled || m_flushing || !m_ready || m_failed)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        flushCamera();
    });
}

void GoogleMapLayer::flushCamera()
{
    // Checked again because the page may have been dropped or have failed between scheduling and
    // the timer.
    if (!m_page || !m_ready || m_failed || m_flushing)
        return;
    m_flushing = true;
    flushStep(m_generation);
}

// One camera per step; the next step reads the pending camera again, so a
// burst of changes during a call ends in one call with the latest camera.
void GoogleMapLayer::flushStep(int generation)
{
    if (generation != m_generation)
        return;
    if (m_failed || !m_page || m_pendingCamera.isEmpty() || m_pendingCamera == m_lastCameraSent) {
        m_flushing = false;
        return;
    }
    // Copied, since m_pendingCamera can change before the answer. If A is in flight while B and
    // then C arrive, A is recorded as taken, C is sent next and B is skipped.
    const QString camera = m_pendingCamera;
    QPointer<GoogleMapLayer> self(this);
    m_page->runJavaScript(googleMapCameraScript(camera), QWebEngineScript::MainWorld,
                          [self, generation, camera](const QVariant &taken) {
                              if (!self || generation != self->m_generation)
                                  return;
                              // A script that throws yields no true value, which counts as a
                              // failure of the page.
                              if (taken != QVariant(true)) {
                                  self->m_flushing = false;
                                  self->notifyFailure(generation);
                                  return;
                              }
                              self->m_lastCameraSent = camera;
                              self->flushStep(generation);
                          });
}
