#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CVButton;
class QLabel;
class QStackedLayout;
class QuestionImageCache;

// A question's reference image from the question image cache: a spinner
// while it loads, the image (a tap opens it full size), or "Reference image
// unavailable" with Retry. It tells the checklist whether the image is on
// screen; an image that cannot be decoded is removed from the cache so
// that Retry downloads it again.
class PrestartQuestionImage : public QWidget
{
    Q_OBJECT

public:
    // `onUnavailable` hears true while the image is not shown, false once it is.
    PrestartQuestionImage(QString address, QUrl base, std::optional<QString> version,
                          std::shared_ptr<QuestionImageCache> cache,
                          std::function<void(bool)> onUnavailable, QWidget *parent = nullptr);
    ~PrestartQuestionImage() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void open(bool refresh);
    void showLoaded(std::optional<QString> file, int generation);
    void report(bool unavailable);
    void showScaled();
    void preview();

    QString m_address;
    QUrl m_base;
    std::optional<QString> m_version;
    std::shared_ptr<QuestionImageCache> m_cache;
    std::function<void(bool)> m_onUnavailable;
    std::optional<bool> m_reported;
    int m_generation = 0;
    bool m_loading = true;
    bool m_unavailable = false;
    QImage m_image;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_picture = nullptr;
    CVButton *m_retry = nullptr;
    QWidget *m_loadingBox = nullptr;
    QWidget *m_unavailableBox = nullptr;
};
