/*
 * Builds the failures of asset control: the message goes to the base exception, while flags and
 * the argument name are kept beside it.
 */
#include "app/asset_control/records/asset_control_exception.h"

AssetControlException::AssetControlException(QString message)
    : AppException(std::move(message))
{ }

AssetControlException::AssetControlException(QString message, Flags flags)
    : AppException(std::move(message))
    , m_flags(flags)
{ }

AssetControlArgumentException::AssetControlArgumentException(QString message, QString name)
    : AssetControlException(std::move(message))
    , m_name(std::move(name))
{ }
