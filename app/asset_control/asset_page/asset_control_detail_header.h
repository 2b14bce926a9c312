#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// What the identity header of the selected asset shows; the workspace
// fills it from its state.
struct AssetControlDetailHeaderInputs
{
    AssetControlDetail detail;
    // The full page's form: more quick actions, no "Full page".
    bool page = false;
    bool management = false;
    // The change and device logs can be opened here.
    bool records = false;
    // The repository is the platform's own client.
    bool platformClient = false;
    QUrl origin;
    // The immobilisation state, once loaded: true offers "Immobilise",
    // false "Mobilise".
    std::optional<bool> immobilise;
    bool servicing = false;
    // The favourites model: whether it is loaded, and this asset's state.
    bool favouritesReady = false;
    bool favourite = false;
    bool favouritePending = false;
    QDateTime now = QDateTime::currentDateTimeUtc();

    friend bool operator==(const AssetControlDetailHeaderInputs &,
                           const AssetControlDetailHeaderInputs &)
        = default;
};

// The header of the selected asset in the inspector and on the asset page:
// photo, title and status, names, device facts, stored meter readings, the
// last report, quick actions, the favourite star and the asset menu. Every
// action is a request the workspace carries out.
class AssetControlDetailHeader : public QWidget
{
    Q_OBJECT

public:
    explicit AssetControlDetailHeader(AssetControlDetailHeaderInputs inputs,
                                      QWidget *parent = nullptr);

    void setInputs(AssetControlDetailHeaderInputs inputs);
    const AssetControlDetailHeaderInputs &inputs() const { return m_inputs; }

    // The asset menu's rows: value and text; a divider is an empty value.
    QList<std::pair<QString, QString>> menuRows() const;

Q_SIGNALS:
    // "map", "edit", "prestart", "history", "immobilise", "share",
    // "servicing", "open-page" and the menu's "records", "move",
    // "activate", "deactivate", "activation_ready".
    void actionRequested(const QString &action);
    // A "web" or "settings" link of the detail.
    void webActionRequested(const AssetControlAction &action);
    void favouriteToggled();
    // A short confirmation for the snack bar ("Copied Reference.").
    void notified(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *identityRow(bool roomy, bool metricsInline);
    QWidget *metrics(bool compact);
    QWidget *quickActions();
    QWidget *favouriteButton();
    QWidget *menuButton();
    void chooseMenu(const QString &value);

    AssetControlDetailHeaderInputs m_inputs;
    QVBoxLayout *m_column = nullptr;
    int m_layoutClass = -1;
};

// Reference, else name, else "Asset " and the id.
QString assetControlAssetTitle(const AssetControlAsset &asset);
