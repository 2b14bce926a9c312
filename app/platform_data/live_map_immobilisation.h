#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One asset's immobilisation page as the platform showed it. The platform
// has no JSON for it, so this is read from its HTML page.
class LiveMapImmobilisation
{
public:
    LiveMapImmobilisation(QString assetId, bool canImmobilise, bool canMobilise,
                          QString lastCommand, QStringList logHeaders, QList<QStringList> logRows,
                          QString assetStatus, std::optional<QString> notice = std::nullopt,
                          bool commandFailed = false);

    const QString &assetId() const { return m_assetId; }
    // Shown as "Asset status".
    const QString &assetStatus() const { return m_assetStatus; }
    // Shown as "Last command".
    const QString &lastCommand() const { return m_lastCommand; }
    bool canImmobilise() const { return m_canImmobilise; }
    bool canMobilise() const { return m_canMobilise; }
    // The page's notice about the last command, when it showed one.
    const std::optional<QString> &notice() const { return m_notice; }
    // The notice reports that the command failed.
    bool commandFailed() const { return m_commandFailed; }
    const QStringList &logHeaders() const { return m_logHeaders; }
    const QList<QStringList> &logRows() const { return m_logRows; }

    friend bool operator==(const LiveMapImmobilisation &, const LiveMapImmobilisation &) = default;

private:
    QString m_assetId;
    QString m_assetStatus;
    QString m_lastCommand;
    bool m_canImmobilise = false;
    bool m_canMobilise = false;
    std::optional<QString> m_notice;
    bool m_commandFailed = false;
    QStringList m_logHeaders;
    QList<QStringList> m_logRows;
};

enum class LiveMapImmobilisationAction { immobilise, mobilise };

// "immobilise" or "mobilise": the "action" query parameter.
QString immobilisationActionName(LiveMapImmobilisationAction action);
// "LiveMapImmobilisationAction." and the name.
QString toString(LiveMapImmobilisationAction action);

namespace detail {

// Throws LiveMapArgumentException "assetId" / "Invalid asset id" unless the
// id is a positive integer without a leading zero.
void validateImmobilisationAssetId(const QString &assetId);

// The page of `assetId` (throws LiveMapException "The platform returned
// unexpected immobilisation data." when it is not such a page). Only links
// back to the page on `origin` for this asset count as available actions.
LiveMapImmobilisation parseImmobilisation(const QString &html, const QString &assetId,
                                          const QUrl &origin);

} // namespace detail
