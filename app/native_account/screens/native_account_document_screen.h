#pragma once

#include "app/native_account/native_account_response.h"
#include "app/native_account/screens/native_account_share.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CVButton;
class CVIconButton;
class NativeAccountTransport;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedLayout;
class QVBoxLayout;

// One account document on a page of its own, downloaded through the account's
// transport: a PDF (pages one under the other, Ctrl and the wheel zoom from
// 1 to 20 times), an image in a pan-and-zoom view, an HTML page as readable
// text (a pre-start's answers with a preview of each photo and signature),
// other text as text, anything else as a file card. "Save or share" hands
// the document on. Results that arrive after the screen closed are dropped.
class NativeAccountDocumentScreen : public QWidget
{
    Q_OBJECT

public:
    // Starts loading at once. The transport stays the account screen's.
    NativeAccountDocumentScreen(std::shared_ptr<NativeAccountTransport> transport, QUrl uri,
                                NativeAccountShareTargets shareTargets
                                = NativeAccountShareTargets::platform(),
                                QWidget *parent = nullptr);
    ~NativeAccountDocumentScreen() override;

    const QUrl &uri() const { return m_uri; }
    bool loading() const { return m_loading; }
    bool sharing() const { return m_sharing; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<NativeAccountDownload> &download() const { return m_download; }
    // The readable text on show, for an HTML or text document.
    QString shownText() const;

    // Downloads the document again ("Try again").
    QCoro::Task<void> load();
    // "Save or share": writes the document into a private temporary folder
    // and offers what to do with it.
    QCoro::Task<void> share();

    // What an HTML or text download reads as, worked out off the UI thread
    // (as an image is decoded): a large page takes a while.
    struct Readable
    {
        QString text;
        QList<QUrl> media;
    };

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void dropBody();
    QWidget *body(const Readable &shown);
    QWidget *pdfBody();
    QWidget *imageBody();
    QWidget *fileCard();
    QWidget *textBody(const QString &text, const QList<QUrl> &media);
    void pdfFailed();
    void setZoom(double zoom);

    std::shared_ptr<NativeAccountTransport> m_transport;
    QUrl m_uri;
    NativeAccountShareTargets m_shareTargets;
    std::optional<NativeAccountDownload> m_download;
    std::optional<QString> m_error;
    QString m_text;
    // An image download, decoded.
    QImage m_image;
    bool m_loading = true;
    bool m_sharing = false;
    int m_generation = 0;
    double m_zoom = 1;
    QPdfDocument *m_pdf = nullptr;
    QPdfView *m_pdfView = nullptr;
    QLabel *m_title = nullptr;
    CVIconButton *m_shareButton = nullptr;
    QPointer<CVButton> m_cardShare;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QPointer<QWidget> m_body;
};

// Pushes the document screen for `uri` over the navigator above `context`,
// inside the app's theme host, and completes when it closes.
QCoro::Task<void> openNativeAccountDocument(QWidget *context,
                                            std::shared_ptr<NativeAccountTransport> transport,
                                            QUrl uri);
