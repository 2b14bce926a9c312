#pragma once

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_immobilisation.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The immobilisation page and commands, through a LiveMapApi and its request
// frame. They fail as the frame fails or with the messages below.

// The immobilisation page of `assetId` (a positive integer without a leading
// zero, else LiveMapArgumentException "assetId"), or nullopt when the
// platform says the user may not control the asset. A read that began and
// ended with no command in flight for the asset clears its refresh mark.
QCoro::Task<std::optional<LiveMapImmobilisation>>
fetchImmobilisation(LiveMapApi &api, QString assetId, LiveMapContext context = {});

// Sends one command and returns the page that answered it; a page whose
// notice reports a failed command is returned, not thrown. Refused with
// "Refresh the status before sending another command." while a command for
// the asset is in flight or its last outcome is still open: a command is
// never sent twice on a guess.
QCoro::Task<LiveMapImmobilisation> setImmobilisation(LiveMapApi &api, QString assetId,
                                                     LiveMapImmobilisationAction action,
                                                     LiveMapContext context = {});

// Whether a command for the asset is in flight or awaits a status read.
bool immobilisationNeedsRefresh(const LiveMapApi &api, const QString &assetId);
