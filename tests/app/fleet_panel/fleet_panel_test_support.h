/*
 * Turns JSON literals into the objects and assets the fleet panel tests use; text that is no
 * object fails the running test.
 */
#pragma once

#include "app/platform_data/live_map_asset.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

inline QJsonObject parseObject(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

inline LiveMapAsset assetFrom(const char *json, const QString &id = QStringLiteral("42"))
{
    return LiveMapAsset::fromJson(id, parseObject(json));
}
