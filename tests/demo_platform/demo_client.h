#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpReply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    HeaderList headers;

    QByteArray header(QByteArrayView name) const;
    // One entry per Set-Cookie header.
    QList<QByteArray> setCookies() const;
    // The Set-Cookie line for `name`, or empty.
    QByteArray setCookie(QByteArrayView name) const;
};

// A client of one origin over QtNetwork, as the app's clients are: real TLS
// against the trusted demo CA, a cookie jar, and redirects not followed.
class DemoClient
{
public:
    // `tls` replaces the default configuration (which trusts the demo CA).
    explicit DemoClient(QUrl origin, std::optional<QSslConfiguration> tls = std::nullopt);

    QCoro::Task<HttpReply> get(QString pathAndQuery, HeaderList headers = {});
    QCoro::Task<HttpReply> postForm(QString path, QUrlQuery form);
    QCoro::Task<HttpReply> send(QByteArray method, QString pathAndQuery, QByteArray body,
                                HeaderList headers);

    QNetworkAccessManager &network() { return m_network; }
    QUrl origin() const { return m_origin; }

private:
    QUrl m_origin;
    std::optional<QSslConfiguration> m_tls;
    QNetworkAccessManager m_network;
};

// What came back on a raw TLS connection.
struct RawReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    // Bytes after the first complete response (a pipelined second one).
    QByteArray rest;
    bool closedByServer = false;
};

// Writes `bytes` as they are on a new TLS connection to 127.0.0.1:`port`
// and reads until one whole response has arrived (by Content-Length) and,
// when `waitForClose`, until the server closes the connection.
QCoro::Task<RawReply> sendRaw(quint16 port, QByteArray bytes, bool waitForClose = false,
                              std::chrono::milliseconds limit = std::chrono::seconds(4));

// Splits one serialized response off the front of `data`; nullopt when it is
// not complete yet.
std::optional<RawReply> parseRawResponse(const QByteArray &data);
