// A Qt plugin that program_memory_bench loads into the program under test
// (QT_QPA_GENERIC_PLUGINS), to press the program's native buttons the way a
// user would; the offscreen platform takes no input from outside the
// process. The benchmark appends labels to the file that
// PROGRAM_MEMORY_BENCH_PRESS_FILE names, one a line; each is pressed in turn,
// once a visible and enabled button shows it as its text, its tooltip or its
// accessible name (a card that is one button), and the plugin says so on its
// error output ("pressed LABEL"). A button is clicked, any other widget gets
// the Return key. A line "await LABEL" presses nothing: the plugin says
// "shown LABEL" once such a button shows, which tells the benchmark that the
// screen holding it is up.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

const QString kAwait = QStringLiteral("await ");

class ButtonPresser : public QObject
{
public:
    explicit ButtonPresser(QString path)
        : m_path(std::move(path))
    {
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { pressNext(); });
        m_timer.start();
    }

private:
    void pressNext()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> labels = file.readAll().split('\n');
        if (m_pressed >= labels.size() || labels.at(m_pressed).isEmpty())
            return;
        QString label = QString::fromUtf8(labels.at(m_pressed));
        const bool pressIt = !label.startsWith(kAwait);
        if (!pressIt)
            label.remove(0, kAwait.size());
        QWidget *button = shownButton(label);
        if (!button) {
            if (label == u"?") {
                ++m_pressed;
                for (QWidget *window : QApplication::topLevelWidgets())
                    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                        if (b->isVisible())
                            std::fprintf(stderr, "BUTTON %s | %s | %s\n",
                                         b->metaObject()->className(), qPrintable(b->text()),
                                         qPrintable(b->toolTip()));
            }
            return;
        }
        ++m_pressed;
        std::fprintf(stderr, "%s %s\n", pressIt ? "pressed" : "shown", qPrintable(label));
        std::fflush(stderr);
        if (!pressIt)
            return;
        if (auto *plain = qobject_cast<QAbstractButton *>(button)) {
            plain->click();
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
    }

    static bool shows(const QWidget &widget, const QString &label)
    {
        const auto *button = qobject_cast<const QAbstractButton *>(&widget);
        return widget.accessibleName() == label
            || (button && (button->text() == label || button->toolTip() == label));
    }

    static QWidget *shownButton(const QString &label)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                if (widget->isVisible() && widget->isEnabled() && shows(*widget, label))
                    return widget;
            }
        }
        return nullptr;
    }

    QString m_path;
    qsizetype m_pressed = 0;
    QTimer m_timer;
};

} // namespace

class ProgramMemoryBenchDriver : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE
                      "program_memory_bench_driver.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        return new ButtonPresser(qEnvironmentVariable("PROGRAM_MEMORY_BENCH_PRESS_FILE"));
    }
};

#include "program_memory_bench_driver.moc"
