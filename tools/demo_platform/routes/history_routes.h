#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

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
