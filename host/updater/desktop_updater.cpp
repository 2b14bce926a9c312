/*
 * Decides from a build's information whether it gets an update menu item, and ties that item to an
 * UpdaterController. create() asks isEnabled() first, so the entries it reads again for the
 * settings have already passed the same helpers. The item's triggered signal leads through
 * checkForUpdates() to the controller, whose start and finish signals come back to disable and
 * enable the item. The menu is the item's parent, while the updater holds only a guarded pointer
 * to it.
 */
#include "host/updater/desktop_updater.h"

#include "host/updater/update_signature.h"

#include <QAction>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

std::optional<QString> textEntry(const QVariantMap &information, const char *key)
{
    const QVariant value = information.value(QString::fromLatin1(key));
    // A missing key gives an invalid QVariant, so absent entries and entries of another type both
    // end here. Nothing is converted: a boolean true does not become a text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool isSafeFeedUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && text.startsWith(u"https:")
        && !url.host().isEmpty() && url.userName().isEmpty() && url.password().isEmpty()
        && !text.contains(u'@') && !url.hasFragment();
}

std::optional<QByteArray> signingKey(const QString &text)
{
    const std::optional<QByteArray> key = decodeStrictBase64(text);
    // 32 bytes take 44 characters of Base64: 11 groups of 3 bytes, less 1 for the single closing
    // "=".
    if (!key || key->size() != 32)
        return std::nullopt;
    if (std::all_of(key->cbegin(), key->cend(), [](char byte) { return byte == 0; }))
        return std::nullopt;
    return key;
}

QString downloadDirectory()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                               : downloads;
}

} // namespace

bool DesktopUpdater::isEnabled(const QVariantMap &information,
                               const std::optional<QString> &bundleIdentifier)
{
    // An empty optional is unequal to any value, so a missing entry fails here too.
    if (textEntry(information, BundleInformation::kUpdatesEnabledKey) != u"YES")
        return false;
    if (textEntry(information, BundleInformation::kBrandKey) != u"corvessen")
        return false;
    if (bundleIdentifier != BundleInformation::buildIdentifier())
        return false;
    const auto feed = textEntry(information, BundleInformation::kFeedUrlKey);
    if (!feed || !isSafeFeedUrl(*feed))
        return false;
    const auto key = textEntry(information, BundleInformation::kPublicKeyKey);
    return key && signingKey(*key);
}

std::unique_ptr<DesktopUpdater>
DesktopUpdater::create(QMenu *menu, const QVariantMap &information,
                       const std::optional<QString> &bundleIdentifier,
                       std::unique_ptr<UpdaterUserDriver> driver)
{
    if (!isEnabled(information, bundleIdentifier) || !menu)
        return nullptr;
    UpdaterSettings settings {
        QUrl(textEntry(information, BundleInformation::kFeedUrlKey).value_or(QString()),
             QUrl::StrictMode),
        signingKey(textEntry(information, BundleInformation::kPublicKeyKey).value_or(QString()))
            .value_or(QByteArray()),
        BundleInformation::version(),
        downloadDirectory(),
    };
    if (!driver)
        driver = std::make_unique<DialogUpdaterUserDriver>();
    std::unique_ptr<DesktopUpdater> updater(
        new DesktopUpdater(std::move(settings), std::move(driver)));

    auto *action = new QAction(QStringLiteral("Check for Updates…"), menu);
    connect(action, &QAction::triggered, updater.get(), &DesktopUpdater::checkForUpdates);
    // A check while one runs would be ignored: the item says so.
    UpdaterController *controller = updater->m_controller.get();
    // With the item as context object, these connections end when the item is deleted, so the
    // lambdas cannot run on a dead pointer.
    connect(controller, &UpdaterController::checkStarted, action,
            [action] { action->setEnabled(false); });
    connect(controller, &UpdaterController::checkFinished, action,
            [action] { action->setEnabled(true); });
    // value(1, nullptr) is null for a menu of no or one item, and insertAction() then appends.
    // With two items the new one lands between them.
    const QList<QAction *> items = menu->actions();
    menu->insertAction(items.value(1, nullptr), action);
    updater->m_action = action;
    return updater;
}

DesktopUpdater::DesktopUpdater(UpdaterSettings settings, std::unique_ptr<UpdaterUserDriver> driver)
    : m_controller(std::make_unique<UpdaterController>(std::move(settings), std::move(driver)))
{ }

DesktopUpdater::~DesktopUpdater()
{
    // The QPointer is null if the menu went first and took the item along; deleting null does
    // nothing.
    delete m_action;
}

void DesktopUpdater::checkForUpdates()
{
    m_controller->checkForUpdates();
}
