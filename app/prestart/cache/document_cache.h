#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The guide documents (PDF) an operator may have to read during a pre-start,
// kept in the folder "prestart_documents" of the application-support
// directory as "<id>.pdf", with the address each came from beside it. A
// document is fetched again when its address changes; what is kept is a
// 200 answer of at most 64 MiB that starts "%PDF-". Nothing here throws:
// every failure is no file. The calls use nothing of the object once made.
class DocumentCache
{
public:
    explicit DocumentCache(std::shared_ptr<QNetworkAccessManager> network = {});

    // The document's file (which need not exist yet); none without a folder.
    QCoro::Task<std::optional<QString>> fileFor(qint64 documentId) const;
    // The document's file, downloaded first unless the cached one came from
    // `address` resolved against `base`, as question images are.
    QCoro::Task<std::optional<QString>> download(qint64 documentId, QString address,
                                                 QUrl base) const;

private:
    std::shared_ptr<QNetworkAccessManager> m_network;
};
