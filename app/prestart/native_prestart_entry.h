#pragma once

#include "app/prestart/link/prestart_link.h"
#include "app/prestart_data/store/cache_rows.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AssetCache;
class OutboundQueue;
class QNetworkAccessManager;

// The asset and checklist a pre-start link opens natively.
struct NativePrestartChoice
{
    CachedAsset asset;
    // None: the default questions.
    std::optional<GuideBundle> bundle;
};

// What a pre-start link needs to open the checklist.
struct NativePrestartEntryInputs
{
    // The checklist opens over this widget's window.
    QPointer<QWidget> context;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    QString supportDirectory;
    QString platformOrigin;
    std::shared_ptr<QNetworkAccessManager> network;
    // Whether this device may use the offline data now (enrolling first
    // when it has to).
    std::function<QCoro::Task<bool>()> handsetReady;
    // A sync of the offline data, awaited.
    std::function<QCoro::Task<>()> sync;
    // After a checklist was stored: send it.
    std::function<void()> onRecorded;
    // False once the account or the offline data changed underneath.
    std::function<bool()> current;
};

// The cached asset a link names (by sticker or id) with the one guide the
// checklist asks: the link's template, else the asset's only guide, else
// the default questions when it has none. None when the asset is unknown,
// must be done online, asks tickets the last-synced operator does not
// hold, or has several guides and the link names none of them.
std::optional<NativePrestartChoice>
nativePrestartChoice(const AssetCache &cache, const PrestartLink &link, const QDateTime &now);

// Opens the checklist of the link over the window when the offline data
// allows it: true when it did (or the link is stale), false when the
// platform's page must open it.
QCoro::Task<bool> openNativePrestart(NativePrestartEntryInputs inputs, PrestartLink link);
