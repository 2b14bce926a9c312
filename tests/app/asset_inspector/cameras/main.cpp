#include "tests/support/test_main.h"

#include <QtGlobal>

int main(int argc, char **argv)
{
    // As the host does: clips play through FFmpeg.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return runTests(argc, argv, {});
}
