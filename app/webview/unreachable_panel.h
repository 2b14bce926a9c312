#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// What the panel says about a failure: a sentence for the user, and the
// engine's own code (such as "net::ERR_CONNECTION_REFUSED") only as detail.
struct UnreachableText
{
    QString message;
    std::optional<QString> detail;

    bool operator==(const UnreachableText &) const = default;
};

// The panel's text for `errorText`, which is either a sentence of ours,
// shown as it is, or an engine error code.
UnreachableText unreachableTextFor(const QString &errorText, const QString &brandName);

// What a page shows instead of a document it could not load: under a
// cloud-off icon and the platform's name, what still works offline, the way
// to the pre-starts when there is one, a retry, the way home when there is
// one, and what went wrong in small type.
class UnreachablePanel : public QWidget
{
public:
    static const QString kOfflineText;

    UnreachablePanel(std::function<void()> onRetry, std::function<void()> openOfflinePrestarts,
                     std::function<void()> onAppHome, QWidget *parent);

    // Shows `errorText` as unreachableTextFor() words it.
    void setMessage(const QString &errorText);
    QString message() const;
    QString detail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_detail = nullptr;
};
