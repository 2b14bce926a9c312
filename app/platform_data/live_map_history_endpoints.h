#pragma once

#include "app/history/records/asset_history.h"
#include "app/platform_data/live_map_api.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The history, analysis, context, export, camera request and pre-start media
// endpoints, through a LiveMapApi and its request frame. They fail as the
// frame fails (see live_map_api.h) or with the messages below. Callers that
// need a particular client wrap them in LiveMapApi::withMapClient.

// A "/map-view/trips/" reply read into a history on a worker: weeks of
// reports every few seconds are hundreds of thousands of records, and their
// trips and stops are derived as they are read. Fails with the messages of
// fetchHistoryRange.
QCoro::Task<AssetHistory> readHistoryReply(QByteArray body);

// The history of `assetId` (LiveMapArgumentException "assetId" unless a
// positive integer without a leading zero) over `window`. A reply that is not
// a history fails with "The platform returned unexpected asset history data.".
QCoro::Task<AssetHistory> fetchHistoryRange(LiveMapApi &api, QString assetId,
                                            AssetHistoryWindow window, LiveMapContext context = {});
// Over the local calendar day `day`.
QCoro::Task<AssetHistory> fetchHistory(LiveMapApi &api, QString assetId, QDate day,
                                       LiveMapContext context = {});

// The platform's analysis `sections` ("trips", "speeding", ...) of a window,
// as it sent them. `speedLimit`, when given, must be a whole number of km/h
// from 1 to 300 (LiveMapArgumentException "speedLimit").
QCoro::Task<QJsonObject> fetchMapAnalysis(LiveMapApi &api, QString assetId,
                                          AssetHistoryWindow window, QStringList sections,
                                          std::optional<double> speedLimit = std::nullopt,
                                          LiveMapContext context = {});

// The map context of one asset, as the platform sent it.
QCoro::Task<QJsonObject> fetchMapContext(LiveMapApi &api, QString assetId,
                                         LiveMapContext context = {});

// The trips report file (spreadsheet or PDF) that `report` asks for, as the
// platform sent it.
QCoro::Task<QByteArray> exportHistoryReport(LiveMapApi &api, QJsonObject report,
                                            LiveMapContext context = {});

// Writes an exported report to `path` whole or not at all: a failed or
// interrupted write leaves an earlier file of that name as it was. Throws
// LiveMapException "Could not save the report." on failure.
void saveHistoryExport(const QByteArray &file, const QString &path);

// A dashcam capture request. Its "client_id" must be the client this
// request is scoped to (else "The camera request has no verified client.");
// the CSRF token must be 32 or 64 ASCII letters and digits
// (LiveMapArgumentException "Invalid native CSRF token."). The reply comes
// back with "_status_code" added; 409 and 429 are results, not failures.
QCoro::Task<QJsonObject> postDashcamRequest(LiveMapApi &api, QJsonObject request, QString csrfToken,
                                            QString session, LiveMapContext context = {});

// A protected pre-start photo or signature: `url` must be exactly
// "/map-view/native-prestart/<id>/photos/<id>/?asset_id=<id>" or
// ".../signature/?asset_id=<id>" (else "Invalid protected pre-start
// image."); the reply must be an image of 1 byte to 20 MiB (else "The
// pre-start image could not be read.").
QCoro::Task<QByteArray> nativePrestartMedia(LiveMapApi &api, QString url, QString session,
                                            LiveMapContext context = {});
