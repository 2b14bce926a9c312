#include "app/map_preferences/native_preference_rules.h"
#include "app/saved_tabs/records/saved_tabs_document.h"
#include "app/saved_tabs/records/saved_tabs_format_exception.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonObject entryJson(const QString &id = QStringLiteral("t1"))
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("Map")},
            {QStringLiteral("url"), QStringLiteral("https://fleet.example/map/")}};
}

QJsonObject setJson(const QString &id, int tabs)
{
    QJsonArray list;
    for (int i = 0; i < tabs; ++i)
        list.append(entryJson(id + QStringLiteral("-") + QString::number(i)));
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("Morning")},
            {QStringLiteral("tabs"), list}};
}

QJsonObject documentOf(const QList<int> &tabCounts)
{
    QJsonArray sets;
    for (qsizetype i = 0; i < tabCounts.size(); ++i)
        sets.append(setJson(QStringLiteral("s") + QString::number(i), tabCounts[i]));
    return {{QStringLiteral("sets"), sets}};
}

template<typename Read> QString failureOf(Read read)
{
    try {
        read();
    } catch (const SavedTabsFormatException &error) {
        return error.message();
    }
    return {};
}

QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

TEST(SavedTabRecordsTest, EntriesFollowTheirFieldRules)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
        QString message;
    };
    const QString identity = QStringLiteral("Invalid saved tab identity.");
    const QString title = QStringLiteral("Invalid saved tab title.");
    const Case cases[] = {
        {"plain", entryJson(), {}},
        {"widest colour", with(entryJson(), QStringLiteral("colour"), 4294967295.0), {}},
        {"colour too wide", with(entryJson(), QStringLiteral("colour"), 4294967296.0), identity},
        {"negative colour", with(entryJson(), QStringLiteral("colour"), -1), identity},
        {"user 0", with(entryJson(), QStringLiteral("target_website_user_id"), 0), identity},
        {"user beyond 32 bits",
         with(entryJson(), QStringLiteral("target_website_user_id"), 2147483648.0), identity},
        {"user with fraction", with(entryJson(), QStringLiteral("target_website_user_id"), 4.5),
         identity},
        {"title 512",
         with(entryJson(), QStringLiteral("title"), QString(512, QLatin1Char('x'))),
         {}},
        {"title 513", with(entryJson(), QStringLiteral("title"), QString(513, QLatin1Char('x'))),
         title},
        {"title with line feed", with(entryJson(), QStringLiteral("title"), QStringLiteral("a\nb")),
         title},
        {"blank title", with(entryJson(), QStringLiteral("title"), QStringLiteral("  ")), title},
        {"no id", with(entryJson(), QStringLiteral("id"), QJsonValue::Undefined),
         QStringLiteral("Invalid saved tab identifier.")},
        {"url not text", with(entryJson(), QStringLiteral("url"), 5),
         QStringLiteral("Invalid saved page address.")},
        {"url checked before identity",
         with(with(entryJson(), QStringLiteral("url"), 5), QStringLiteral("colour"), -1),
         QStringLiteral("Invalid saved page address.")},
        {"blank user name", with(entryJson(), QStringLiteral("user_name"), QStringLiteral(" ")),
         QStringLiteral("Invalid saved user name.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { SavedTabEntry::fromJson(c.json); }), c.message);
    }
    const SavedTabEntry outer = SavedTabEntry::fromJson(
        with(entryJson(), QStringLiteral("title"), QStringLiteral(" Map ")));
    EXPECT_EQ(outer.title, QStringLiteral(" Map "));
    EXPECT_EQ(SavedTabEntry::fromJson(entryJson()).toJsonText(),
              QByteArray(R"({"id":"t1","title":"Map","url":"https://fleet.example/map/"})"));
}

TEST(SavedTabRecordsTest, SetsAndDocumentsKeepTheirCaps)
{
    const QString selection = QStringLiteral("Invalid saved tab selection.");
    const QString sets = QStringLiteral("Invalid saved tab sets.");
    struct Case
    {
        const char *name;
        QJsonObject json;
        QString message;
    };
    QJsonObject duplicateTabs = setJson(QStringLiteral("a"), 1);
    duplicateTabs.insert(QStringLiteral("tabs"), QJsonArray {entryJson(), entryJson()});
    QJsonObject duplicateSets = documentOf({1});
    duplicateSets.insert(
        QStringLiteral("sets"),
        QJsonArray {setJson(QStringLiteral("a"), 1), setJson(QStringLiteral("a"), 1)});
    const Case cases[] = {
        {"set of 500", QJsonObject {{QStringLiteral("sets"), QJsonArray {setJson("a", 500)}}}, {}},
        {"set of 501", QJsonObject {{QStringLiteral("sets"), QJsonArray {setJson("a", 501)}}},
         QStringLiteral("Invalid saved tabs.")},
        {"500 then 501", documentOf({500, 501}), QStringLiteral("Invalid saved tabs.")},
        {"500, 400 and 101 tabs", documentOf({500, 400, 101}), sets},
        {"100 sets", documentOf(QList<int>(100, 1)), {}},
        {"101 sets", documentOf(QList<int>(101, 1)), QStringLiteral("Invalid saved sets.")},
        {"start-up names no set",
         with(documentOf({1}), QStringLiteral("startup_set_id"), QStringLiteral("zz")), sets},
        {"start-up names a set",
         with(documentOf({1}), QStringLiteral("startup_set_id"), QStringLiteral("s0")),
         {}},
        {"selection names no tab",
         QJsonObject {{QStringLiteral("sets"),
                       QJsonArray {with(setJson("a", 1), QStringLiteral("selected_tab_id"),
                                        QStringLiteral("nope"))}}},
         selection},
        {"two tabs share an id", QJsonObject {{QStringLiteral("sets"), QJsonArray {duplicateTabs}}},
         selection},
        {"two sets share an id", duplicateSets, sets},
        {"a set that is no object",
         QJsonObject {{QStringLiteral("sets"), QJsonArray {QStringLiteral("x")}}},
         QStringLiteral("Invalid saved tab data.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { SavedTabsDocument::fromJson(c.json); }), c.message);
    }
}

TEST(SavedTabRecordsTest, WhatIsWrittenReadsBackTheSame)
{
    QJsonObject set = with(setJson(QStringLiteral("a"), 2), QStringLiteral("selected_tab_id"),
                           QStringLiteral("a-1"));
    QJsonArray tabs = set.value(u"tabs").toArray();
    QJsonObject isolated = tabs.at(1).toObject();
    isolated.insert(QStringLiteral("target_website_user_id"), 77);
    isolated.insert(QStringLiteral("user_name"), QStringLiteral("Sam"));
    isolated.insert(QStringLiteral("colour"), 4281558681.0);
    tabs.replace(1, isolated);
    set.insert(QStringLiteral("tabs"), tabs);
    const QJsonObject json {{QStringLiteral("sets"), QJsonArray {set}},
                            {QStringLiteral("startup_set_id"), QStringLiteral("a")}};
    const SavedTabsDocument document = SavedTabsDocument::fromJson(json);
    const QByteArray text = document.toJsonText();
    EXPECT_TRUE(text.startsWith(R"({"sets":[{"id":"a","name":"Morning","tabs":[)"));
    EXPECT_TRUE(text.endsWith(R"("selected_tab_id":"a-1"}],"startup_set_id":"a"})"));
    EXPECT_TRUE(
        text.contains(R"("target_website_user_id":77,"user_name":"Sam","colour":4281558681})"));
    EXPECT_EQ(SavedTabsDocument::fromJson(QJsonDocument::fromJson(text).object()), document);
}

TEST(SavedTabRecordsTest, TheAccountSyncTakesExactlyTheSetsThisDeviceCouldSave)
{
    const QString key = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QUrl origin(QStringLiteral("https://fleet.example"));
    const auto failure = [&](const QJsonObject &value) {
        try {
            NativePreferenceRules::validateValue(QStringLiteral("tabset"), key, false, value,
                                                 origin);
        } catch (const AppException &error) {
            return error.message();
        }
        return QString();
    };
    const auto tab = [](int i) {
        return QJsonObject {
            {QStringLiteral("id"),
             QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))},
            {QStringLiteral("title"), QStringLiteral("Report %1").arg(i)},
            {QStringLiteral("url"), QStringLiteral("https://fleet.example/reports/%1/").arg(i)}};
    };
    QJsonArray tabs;
    for (int i = 0; i < 300; ++i)
        tabs.append(tab(i));
    QJsonObject set {{QStringLiteral("id"), key},
                     {QStringLiteral("name"), QString(512, QLatin1Char('n'))},
                     {QStringLiteral("tabs"), tabs}};
    EXPECT_EQ(failure(set), QString());

    QJsonObject beyond = tab(1);
    beyond.insert(QStringLiteral("target_website_user_id"), 2147483648.0);
    set.insert(QStringLiteral("tabs"), QJsonArray {beyond});
    EXPECT_EQ(failure(set), QStringLiteral("Invalid saved tab identity."));
    set.insert(QStringLiteral("tabs"), QJsonArray {with(tab(1), QStringLiteral("title"), 5)});
    EXPECT_EQ(failure(set), QStringLiteral("Invalid saved tab title."));
    set.insert(QStringLiteral("tabs"),
               QJsonArray {with(tab(1), QStringLiteral("id"), QStringLiteral("t1"))});
    EXPECT_EQ(failure(set), QStringLiteral("Invalid synced tab address or identity."));
}
