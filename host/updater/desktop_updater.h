#pragma once

#include "host/updater/bundle_information.h"
#include "host/updater/updater_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QAction;
class QMenu;

// The updater of the main brand's build: a "Check for Updates…" menu item
// over an UpdaterController. Whether a build has it is decided once, at
// launch, from the build's information (see isEnabled()).
class DesktopUpdater : public QObject
{
    Q_OBJECT
public:
    // True only when every entry is a text and: updates are enabled with
    // exactly "YES", the brand is the main brand "corvessen", the program runs
    // under this build's own identifier, the feed is an https address with a
    // host and without user, password or fragment, and the public key is
    // standard Base64 of 32 bytes that are not all zero.
    static bool isEnabled(const QVariantMap &information,
                          const std::optional<QString> &bundleIdentifier);

    // The updater for this build, its item put into `menu` (after the first
    // item, or alone in an empty menu); null when the gate says no or there is
    // no menu, and the menu is then left as it was.
    static std::unique_ptr<DesktopUpdater>
    create(QMenu *menu, const QVariantMap &information = BundleInformation::dictionary(),
           const std::optional<QString> &bundleIdentifier = BundleInformation::identifier(),
           std::unique_ptr<UpdaterUserDriver> driver = {});
    ~DesktopUpdater() override;

    UpdaterController &controller() { return *m_controller; }
    QAction *menuAction() const { return m_action; }

public Q_SLOTS:
    void checkForUpdates();

private:
    DesktopUpdater(UpdaterSettings settings, std::unique_ptr<UpdaterUserDriver> driver);

    std::unique_ptr<UpdaterController> m_controller;
    QPointer<QAction> m_action;
};
