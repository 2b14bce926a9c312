#pragma once

#include "app/platform_data/live_map_api.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Whether the screen that asked for a camera file still wants it (its camera
// panel is still shown).
using DashcamActivity = std::function<bool()>;

// A camera file streamed to disk. The caller owns `directory` (a private
// folder holding only this file) and deletes it when done.
struct DashcamMediaFile
{
    QString directory;
    // "<directory>/media.jpg" or "<directory>/media.mp4".
    QString path;
    // "image/jpeg" or "video/mp4".
    QString mediaType;
};

// Streams one dashcam photo or clip of `assetId` for the signed-in website
// user `websiteUserId` and `clientId` into a new private temporary folder
// ("corvessen-camera-…", mode 0700), and checks that the platform served
// that very user, asset and client and that the file is whole and is what it
// claims to be. The identifiers must be decimal ids of at most
// 9,223,372,036,854,775,807 ("This camera file could not be verified.").
//
// The download stops within 250 ms once `isActive` returns false or `api`
// closes, and after 180 s in all; the head and every gap between chunks may
// take the api's timeouts. On every failure the folder and whatever was
// written are removed before the error is raised; the errors are
// LiveMapException with the camera messages of this client, or whatever the
// session re-check raises.
QCoro::Task<DashcamMediaFile> downloadDashcamMedia(LiveMapApi &api, QString assetId,
                                                   QString clientId, QString session,
                                                   QString websiteUserId, DashcamActivity isActive,
                                                   QString mediaId);

namespace detail {

// Whether the first bytes of a file of `mediaType` carry its signature.
bool hasDashcamSignature(const QString &mediaType, const QByteArray &head);

} // namespace detail
