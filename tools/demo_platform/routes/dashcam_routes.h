#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A capture request the demo platform took for an asset's camera.
struct DemoDashcamRequest
{
    QString id;
    QString token;
    QString assetId;
    // "photo" or "video"; the source's code "1", "2" or "3".
    QString mediaType;
    QString source;
    // Clips only: the start as the client sent it, and the length.
    std::optional<QString> startAt;
    std::optional<int> durationSeconds;
    QString requestedAt;
    // "pending", "receiving" or "received".
    QString status = QStringLiteral("pending");
    // Library reads of its asset since it was taken.
    int reads = 0;
    QStringList mediaIds;
};

// The platform's camera library, capture requests and camera files. Media
// ids that are odd name photos (JPEG), even ones clips (H.264 MP4); a file
// is served only for the asset it belongs to (another asset's id is not
// found). The
// switches of the camera tab itself (which assets have a camera, which may
// be reviewed, the capabilities mode) are in DemoAssetTracker; failures,
// delays and slow bodies in DemoMapEndpoints. Reached as
// DemoState::feature<DemoDashcam>().
struct DemoDashcam
{
    // --- Switches for tests ---
    // Served as the Content-Type in place of the file's own.
    std::optional<QByteArray> contentType;
    // The reply announces no length.
    bool omitLength = false;
    // The reply announces more than it sends, then ends.
    bool truncated = false;
    // The connection drops (is reset) halfway through the file.
    bool dropped = false;
    // The file is cut to this many bytes (announced as such).
    std::optional<qsizetype> cutTo;
    // The reply names another asset than the one asked for.
    bool foreignContext = false;
    // Clips are MP4 boxes around filler that no player can decode.
    bool undecodableClips = false;
    // Media per library page.
    int pageSize = 3;
    // Assets whose user may review but not request captures.
    QSet<QString> noRequests;
    // The media may hold footage from before the tracker's current asset.
    bool legacyMedia = false;
    // Library reads of its asset after which a request is received (it is
    // receiving from the first read on).
    int readsToReceive = 2;
    // New requests are answered 429, with the asset's waiting request when
    // there is one.
    bool busy = false;
    // The camera assignment's version; raising it makes held libraries,
    // cursors and requests stale.
    int revision = 1;

    // Capture requests taken, in order, and the bodies that asked for them.
    QList<DemoDashcamRequest> requests;
    QList<QJsonObject> requestBodies;
};

// The assignment revision the library names: "assignment:" and the number.
QString demoDashcamRevision(const DemoDashcam &dashcam);

// The id of stored medium `number` (1 to 6; 6 is never received) of a
// camera asset: the asset's id times 100 plus the number.
QString demoDashcamStoredMediaId(const QString &assetId, int number);

// A camera file as the platform serves it: a JPEG photo, or one of the
// recorded test-pattern clips (H.264 in MP4).
QByteArray demoDashcamMedia(qint64 mediaId);
// A clip with valid MP4 boxes whose frames are filler.
QByteArray demoUndecodableClip(qint64 mediaId);

class DemoState;
class Router;

// "/map-view/native-dashcam/" (the library, its filters and pages),
// ".../request/" (capture requests) and ".../media/<id>/" (camera files).
void registerDashcamRoutes(Router &router, DemoState &state);
