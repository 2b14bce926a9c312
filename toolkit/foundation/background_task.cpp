/*
 * Builds the shared worker pool on first use and never deletes it, so no static destructor waits
 * for running jobs.
 */
#include "toolkit/foundation/background_task.h"

#include <QThread>

#include <algorithm>

QThreadPool &backgroundWorkers()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        // Eight ideal threads give 4; one or two still give 2.
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        made->setObjectName(QStringLiteral("background-workers"));
        return made;
    }();
    return *pool;
}
