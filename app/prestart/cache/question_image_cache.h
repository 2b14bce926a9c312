#pragma once

#include "toolkit/foundation/latch.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Reference images of checklist questions and asset photos, kept in the
// folder "prestart_question_images" of the application-support directory,
// one file per address and version ("<sha-256>.img"). A hit renews the
// file's time; files unused for 60 days go at the next day's first fetch.
// Only a 200 answer that is an image (or untyped) of at most 12 MiB is kept;
// redirects are not followed. Fetches of one image share one download.
// Nothing here throws: every failure is no file.
class QuestionImageCache
{
public:
    static constexpr qint64 kDefaultLimit = 12 * 1024 * 1024;

    struct Options
    {
        std::shared_ptr<QNetworkAccessManager> network;
        // The folder the cache's own folder goes in; the application-support
        // directory by default.
        std::function<QCoro::Task<QString>()> directory;
        std::function<QDateTime()> clock;
        qint64 sizeLimit = kDefaultLimit;
    };

    QuestionImageCache();
    explicit QuestionImageCache(Options options);

    // `text` (absolute or relative) against `base`: https anywhere, http
    // only from an http base of the same host and port; no user
    // information; the fragment dropped. None when it may not be fetched.
    static std::optional<QUrl> resolve(const QString &text, const QUrl &base);

    QCoro::Task<std::optional<QString>> fetch(QUrl address, bool refresh = false,
                                              std::optional<QString> version = std::nullopt);
    QCoro::Task<> remove(QUrl address, std::optional<QString> version = std::nullopt);
    // New fetches answer nothing; one under way writes nothing.
    void close();

private:
    struct Shared
    {
        Options options;
        QHash<QString, std::shared_ptr<Latch<std::optional<QString>>>> inFlight;
        std::optional<QDateTime> lastPrune;
        bool closed = false;
    };

    static QCoro::Task<> fetchShared(std::shared_ptr<Shared> shared, QUrl address, QString key,
                                     bool refresh,
                                     std::shared_ptr<Latch<std::optional<QString>>> done);

    std::shared_ptr<Shared> m_shared;
};
