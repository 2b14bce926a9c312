#pragma once

#include "app/config/config.h"
#include "toolkit/foundation/app_exception.h"

#include <QUrl>

// An asset settings address that is not one.
class AssetSettingsFormatException : public AppException
{
public:
    using AppException::AppException;
};

// The platform page of one asset's settings for `settings`: the path
// "/asset_settings/" with the single query parameter "asset_id" holding an
// asset id of 1 to 10 digits without a leading zero, relative or on the
// platform's origin, without a fragment. Throws AssetSettingsFormatException
// ("Invalid asset settings address.", "Invalid asset action path." or
// "Invalid asset control identifier.").
QUrl assetSettingsUrl(const CorvessenConfig &config, const QUrl &settings);
