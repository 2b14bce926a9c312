#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace detail {
// Announces that one scan ended, however its screen went: closed, or gone
// with its window. Lives in the scanning coroutine, so it outlives the wait.
class ScanEnd : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void ended();
};
} // namespace detail

// The code scanner. This device has no camera to read from, so the screen
// asks for an image of the code and decodes that instead.
class ScannerScreen : public QDialog
{
    Q_OBJECT

public:
    // `type` names the kind of code: "qr" reads QR codes only, any other
    // text every kind the decoder knows.
    explicit ScannerScreen(const QString &type, QWidget *parent = nullptr);

    // Shows the screen over `context` and completes with the scanned text,
    // or none when the screen closed without one (or `context` went away).
    static QCoro::Task<std::optional<QString>> scan(QWidget *context, QString type);

    // The text of the first code of `type` in `image`; none without one.
    static std::optional<QString> decode(const QImage &image, const QString &type);
    // The text of the first code in the image file at `path`.
    std::optional<QString> decodeFile(const QString &path) const;

    // Tests answer in place of the screen: while set, scan() shows nothing
    // and completes with what the hook answers for the type.
    using TestAnswer = std::function<std::optional<QString>(const QString &type)>;
    static void setTestAnswer(TestAnswer answer);

    std::optional<QString> scannedText() const { return m_scanned; }

private:
    void chooseImage();

    QString m_type;
    QLabel *m_message = nullptr;
    std::optional<QString> m_scanned;
};
