#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/kiosk/pin/pin_identifier.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QVBoxLayout;

// How many digits the keypad takes for a set of operators: an exact length
// submits by itself; without one the pad takes up to the longest PIN and
// shows "Sign in".
struct PinPadLengths
{
    static constexpr int kMaximumDigits = 12;

    std::optional<int> exact;
    int maximum = 6;

    // `entry`, the one known operator, else the listed operators. No length
    // known (nobody listed, or lengths below 1): no exact length, up to 12
    // digits.
    static PinPadLengths of(const std::optional<PinEntry> &entry, const QList<PinEntry> &operators);
};

// The on-screen keypad through which an operator signs in for one asset,
// against any PinIdentifier: it identifies the operator from the PIN alone,
// or checks the PIN of one known operator. Shows loading, the pad, nobody
// who can sign in here, or a screen that stopped taking PINs; a cool-down
// dims the keys until it ends. PINs stay in the pad only until checked.
class PinSignInPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Stage { loading, pin, nobody, stopped };
    using SignedIn = std::function<void(const KioskOperator &)>;

    static inline const QString kTooMany
        = QStringLiteral("Too many wrong PINs. Wait a minute and try again.");
    static inline const QString kCouldNotCheck
        = QStringLiteral("Couldn't check your PIN with Corvessen. Check the connection and try "
                         "again.");

    PinSignInPanel(CachedAsset asset, std::shared_ptr<PinIdentifier> identifier,
                   std::optional<PinEntry> entry, SignedIn onSignedIn, QString leadText = {},
                   QWidget *parent = nullptr);
    ~PinSignInPanel() override;

    Stage stage() const { return m_stage; }
    PinPadLengths lengths() const { return m_lengths; }
    qsizetype typed() const { return m_digits.size(); }
    bool busy() const { return m_busy; }
    bool padOpen() const;
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QDateTime> &coolUntil() const { return m_coolUntil; }

    void press(int digit);
    void deleteDigit();
    void clearDigits();
    // Checks the digits typed; what "Sign in" does.
    void submit();

private:
    static QCoro::Task<> load(QPointer<PinSignInPanel> self, std::optional<QString> message);
    static QCoro::Task<> check(QPointer<PinSignInPanel> self);
    void apply(const PinOutcome &outcome);
    void startCountdown(const QDateTime &until);
    bool pageActive() const;
    void rebuild();
    void refreshPad();
    QWidget *padView();
    QWidget *noticeView(const QString &icon, const QColor &colour, const QString &heading,
                        const QString &text);

    CachedAsset m_asset;
    std::shared_ptr<PinIdentifier> m_identifier;
    std::optional<PinEntry> m_entry;
    SignedIn m_onSignedIn;
    QString m_leadText;

    Stage m_stage = Stage::loading;
    std::optional<PinEntry> m_chosen;
    QList<int> m_digits;
    PinPadLengths m_lengths;
    int m_loadGeneration = 0;
    bool m_busy = false;
    bool m_locked = false;
    std::optional<QString> m_message;
    std::optional<QDateTime> m_coolUntil;
    QTimer *m_countdown = nullptr;

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_view = nullptr;
    QList<QWidget *> m_dots;
    QLabel *m_status = nullptr;
    QWidget *m_checking = nullptr;
    QList<QWidget *> m_keys;
    QWidget *m_submit = nullptr;
};
