#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QThreadPool;

// The process's one pool for PIN hashes, of at most kMaxThreads threads:
// checks beyond that queue, so several screens' or candidates' hashes never
// take more of the machine, and the UI thread never runs a hash.
class PinHashPool
{
public:
    static constexpr int kMaxThreads = 4;

    static QThreadPool &pool();
};

// verifyDjangoPassword on the hashing pool; resumes on the calling thread's
// event loop.
QCoro::Task<bool> checkPinInBackground(QString encodedHash, QString pin);
