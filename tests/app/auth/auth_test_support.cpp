/*
 * Test doubles and helpers for sign-in tests, all driven by the event loop. The storage and web
 * session fakes suspend before finishing, so callers meet real asynchronous ordering. PAM services
 * are small files in a temporary folder, and prompts are answered by a timer. The page helpers
 * turn engine callbacks into blocking waits of up to 20 seconds.
 */
#include "tests/app/auth/auth_test_support.h"

#include "app/auth/primary_web_profile.h"
#include "platform/local_auth/pam_local_authentication.h"
#include "platform/local_auth/password_prompt_dialog.h"

#include <qcoro/qcorotimer.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace auth_test {

using namespace std::chrono_literals;

// Recorded after the delay, so `calls` lists operations as they take effect, not as they are
// requested. A missing key gives nullopt, a stored empty string a value.
QCoro::Task<std::optional<QString>> RecordingStorage::read(QString key)
{
    co_await QCoro::sleepFor(5ms);
    calls.append(QStringLiteral("read ") + key);
    co_return entries.contains(key) ? std::optional(entries.value(key)) : std::nullopt;
}

QCoro::Task<> RecordingStorage::write(QString key, QString value)
{
    co_await QCoro::sleepFor(5ms);
    calls.append(QStringLiteral("write ") + key);
    entries.insert(key, value);
}

QCoro::Task<> RecordingStorage::remove(QString key)
{
    co_await QCoro::sleepFor(5ms);
    calls.append(QStringLiteral("remove ") + key);
    entries.remove(key);
}

QCoro::Task<QUrl> ScriptedWebAuthSession::authenticate(QUrl url, QString callbackScheme)
{
    // Stored before the suspension, so a test can inspect the request while the answer is pending.
    openedUrl = url;
    openedScheme = callbackScheme;
    co_await QCoro::sleepFor(1ms);
    co_return m_callback;
}

PamServices::PamServices()
{
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    };
    // PAM finds a service by its file name, so each file is named after the service given to
    // `checker`.
    write(permit, "auth required pam_permit.so\n");
    write(deny, "auth required pam_deny.so\n");
}

void answerPrompts(PamLocalAuthentication &authentication, bool submit,
                   std::chrono::milliseconds delay)
{
    QObject::connect(&authentication, &PamLocalAuthentication::promptShown, &authentication,
                     [submit, delay](PasswordPromptDialog *dialog) {
                         QPointer<PasswordPromptDialog> prompt(dialog);
                         // Even a zero delay answers from the event loop, after the signal's
                         // handlers have returned; the dialog may be gone by then.
                         QTimer::singleShot(delay, [prompt, submit] {
                             if (!prompt)
                                 return;
                             if (!submit) {
                                 prompt->reject();
                                 return;
                             }
                             prompt->passwordField()->setText(QStringLiteral("password"));
                             prompt->submit();
                         });
                     });
}

std::unique_ptr<QWebEnginePage> loadedPrimaryPage(const QString &path)
{
    auto page = std::make_unique<QWebEnginePage>(primaryWebProfile());
    // Empty while loading, then the outcome. Shared because the returned page keeps the
    // connection, and later loads still write here.
    auto loaded = std::make_shared<std::optional<bool>>();
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, page.get(),
                     [loaded](bool ok) { *loaded = ok; });
    page->load(platformRoot().resolved(QUrl(path)));
    if (!awaitCondition([&] { return loaded->has_value(); }, std::chrono::seconds(20)) || !**loaded)
        return nullptr;
    return page;
}

QVariant evaluateIn(QWebEnginePage &page, const QString &script)
{
    // Shared with the callback, which may run after the wait has timed out.
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [result](const QVariant &value) { *result = value; });
    awaitCondition([&] { return result->has_value(); }, std::chrono::seconds(20));
    // A timeout gives an invalid QVariant, which `toBool()` reads as false.
    return result->value_or(QVariant());
}

} // namespace auth_test
