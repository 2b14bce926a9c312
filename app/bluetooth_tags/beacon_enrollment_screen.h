#pragma once

#include "app/bluetooth_tags/beacon_enrollment_api.h"

#include "toolkit/widgets/route.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

struct BeaconEnrollmentInputs
{
    BeaconEnrollmentApi api;
    // The site to preselect.
    std::optional<QString> siteId;
    // Only sites of this client are offered.
    std::optional<QString> clientId;
    // The receiver whose detections are registered.
    std::optional<QString> receiverId;
    // Discovered tags to register; none: one tag typed by its MAC address.
    QList<QJsonObject> tags;
};

// The full page that registers tags with the platform: the site, then per
// tag an existing asset of that site (matched with a tag of the other kind
// already on it, or added beside them) or a new asset. Closes with the
// enrolled assets of the platform's reply, or with nothing when left.
class BeaconEnrollmentScreen : public Route
{
    Q_OBJECT

public:
    explicit BeaconEnrollmentScreen(BeaconEnrollmentInputs inputs);
    ~BeaconEnrollmentScreen() override;

    // Pushes the screen on the outermost navigator above `context`. The page
    // covers the window, not the tab that opened it: with `owner` given it
    // leaves, completing with nothing, once `owner` is destroyed.
    static QCoro::Task<std::optional<QJsonArray>>
    open(QWidget *context, BeaconEnrollmentInputs inputs, QObject *owner = nullptr);
    // Removes the page and whatever shows over it (the asset picker).
    void leave();

    bool manual() const { return m_inputs.tags.isEmpty(); }
    int count() const { return manual() ? 1 : int(m_inputs.tags.size()); }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QString> &siteId() const { return m_siteId; }
    bool canCreate() const { return m_canCreate; }
    // The body a save sends now.
    QJsonObject enrollBody() const;
    // The tag's candidates to match with: unpaired tags of the chosen asset
    // of the other identifier kind.
    QList<QJsonObject> pairCandidates(int tag) const;

    // What the user does (also the controls' actions).
    void chooseSite(const std::optional<QString> &siteId);
    void setAsset(int tag, const std::optional<QJsonObject> &asset);
    void setPair(int tag, const std::optional<QString> &beaconId);
    QCoro::Task<> chooseAsset(int tag);
    QCoro::Task<> save();
    QCoro::Task<> loadSites();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> siteChanged(std::optional<QString> siteId);
    void rebuild();
    void addTagBlock(int tag);

    BeaconEnrollmentInputs m_inputs;
    QLineEdit *m_mac = nullptr;
    QList<QLineEdit *> m_names;
    QList<std::optional<QJsonObject>> m_assets;
    QList<std::optional<QString>> m_pairs;
    std::optional<QList<QJsonObject>> m_sites;
    std::optional<QString> m_siteId;
    std::optional<QString> m_message;
    bool m_saving = false;
    bool m_canCreate = false;
    quint64 m_siteGeneration = 0;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPushButton *m_back = nullptr;
};

// The asset picker of one site: a search field and the site's matching
// assets, one request per change of the text; the list shows the latest
// answer only. Completes with the asset chosen, or nothing on "Cancel".
QCoro::Task<std::optional<QJsonObject>> chooseBeaconAsset(QWidget *context, BeaconEnrollmentApi api,
                                                          QString siteId);
