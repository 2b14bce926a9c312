#pragma once

#include "app/asset_inspector/asset_share_link.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NativeAssetShareApi;

// The history window a new link covers.
enum class AssetShareWindow { day, week, month, custom };
QString assetShareWindowLabel(AssetShareWindow window);
// Whole days of the window; none for the custom one.
std::optional<int> assetShareWindowDays(AssetShareWindow window);

// The state and operations of the share-link sheet, one operation at a
// time. The links are private data: they are forgotten whenever the sheet's
// screen is hidden, the app leaves the foreground or the opener says the
// context is no longer active, and every operation drops its result when
// that happened meanwhile (the generation changed). A 403 or an expired
// session blocks the sheet for good; an expired session also closes it.
class AssetShareSheetController : public QObject
{
    Q_OBJECT

public:
    // Asks the user before a link is revoked; true to go ahead.
    using Confirm = std::function<QCoro::Task<bool>(AssetShareLink link)>;
    // Puts text on the clipboard; false when that failed.
    using Clipboard = std::function<bool(const QString &text)>;

    struct Hooks
    {
        Confirm confirm;
        Clipboard clipboard;
        std::function<void()> onSessionExpired;
        // The current local time (tests fix it).
        std::function<QDateTime()> now;
    };

    AssetShareSheetController(std::shared_ptr<NativeAssetShareApi> api, Hooks hooks,
                              QObject *parent = nullptr);
    ~AssetShareSheetController() override;

    // What the sheet shows.
    AssetShareWindow window() const { return _window; }
    int expiryDays() const { return _expiryDays; }
    const QString &label() const { return _label; }
    const QDateTime &customStart() const { return _customStart; }
    const QDateTime &customEnd() const { return _customEnd; }
    const QList<AssetShareLink> &links() const { return _links; }
    const std::optional<AssetShareCreated> &created() const { return _created; }
    const std::optional<QString> &noticeText() const { return _noticeText; }
    const std::optional<QString> &copiedUrl() const { return _copiedUrl; }
    bool busy() const { return _busy; }
    bool linksLoaded() const { return _linksLoaded; }
    bool blocked() const { return _blocked; }
    bool createUncertain() const { return _createUncertain; }
    bool canAct() const;
    bool canGenerate() const { return canAct() && _linksLoaded && !_createUncertain; }

    void setWindow(AssetShareWindow window);
    void setExpiryDays(int days);
    void setLabel(const QString &label);
    void setCustomStart(const QDateTime &start);
    void setCustomEnd(const QDateTime &end);
    // The sheet's screen is shown; the app is resumed; the opener's context
    // is active. A false value forgets the links.
    void setVisible(bool visible);
    void setAppActive(bool active);
    void setContextActive(bool active);
    // The sheet closed: running operations drop their results.
    void close();

    QCoro::Task<> _refresh();
    QCoro::Task<> _generate();
    QCoro::Task<> _revoke(AssetShareLink link);
    void _copy(const QString &url);

Q_SIGNALS:
    void changed();

private:
    bool contextActive() const;
    bool still(quint64 generation) const;
    void _failure(std::exception_ptr error);
    void _clearPrivateData();
    void _hidePrivateData();
    void activityChanged(bool wasActive);

    std::shared_ptr<NativeAssetShareApi> m_api;
    Hooks m_hooks;
    bool m_shown = true;
    AssetShareWindow _window = AssetShareWindow::week;
    int _expiryDays = 7;
    QString _label;
    QDateTime _customStart;
    QDateTime _customEnd;
    QList<AssetShareLink> _links;
    std::optional<AssetShareCreated> _created;
    std::optional<QString> _noticeText;
    std::optional<QString> _copiedUrl;
    bool _busy = false;
    bool _confirming = false;
    bool _linksLoaded = false;
    bool _blocked = false;
    bool _createUncertain = false;
    bool _visible = true;
    bool _appActive = true;
    bool _activeFlag = true;
    quint64 _generation = 0;
};

// The text a failure shows in the sheet.
QString assetShareMessage(std::exception_ptr error);
