#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The history routes' own switches; reached as DemoState::feature<DemoHistory>().
// Failures, stalls (delays), bad replies (canned replies) and oversize bodies
// of these routes come from DemoMapEndpoints, keyed by route path.
struct DemoHistory
{
    // Regular reports a day of "/map-view/trips/", besides the day's events.
    int recordsPerDay = 1440;
    // The analysis "trips" section answers "pending" to this many requests
    // before it is "ready".
    int pendingTrips = 0;
    // The analysis "trips" section is "unsupported" (once no longer pending).
    bool unsupportedTrips = false;
    // The analysis "trips" section says it was cut short.
    bool truncatedTrips = false;
    // "/map-view/native-analysis/" is not there (404), as on older platforms.
    bool analysisMissing = false;
    // Views the context's "capabilities" deny ("speeding", "driver_behaviour").
    QSet<QString> deniedViews;
    // The context's "speeding" "default_limit_kmh"; none leaves it out.
    std::optional<int> defaultSpeedLimit = 80;

    // Requests of the analysis that asked for "trips", so far.
    int tripsRequests = 0;
};

// The platform's camera files and capture requests. Media ids that are odd
// name photos (JPEG), even ones clips (MP4). Reached as
// DemoState::feature<DemoDashcam>(); the other knobs of these routes are in
// DemoMapEndpoints.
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

    // Capture requests taken, in order, and their tokens.
    QList<QJsonObject> requests;
    QSet<QString> requestTokens;
};

// A camera file as the platform serves it: a JPEG photo or an MP4 clip of a
// few seconds (its container boxes; the frames are filler).
QByteArray demoDashcamMedia(qint64 mediaId);
