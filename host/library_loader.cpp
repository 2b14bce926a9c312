#include "host/library_loader.h"

#include "host/library_entry.h"

#include <dlfcn.h>

namespace {

LibraryLoadException loadFailure()
{
    return LibraryLoadException(QStringLiteral("Corvessen cannot load its library: %1")
                                    .arg(QString::fromLocal8Bit(dlerror())));
}

} // namespace

std::unique_ptr<QObject> enterLibrary(UiEngine &engine)
{
    // Called from the program itself rather than through QLibrary, so that
    // the dynamic loader searches the program's RUNPATH, where its private
    // libraries are.
    void *library = dlopen(CORVESSEN_LIBRARY_ENTRY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw loadFailure();
    auto *enter = reinterpret_cast<decltype(&corvessen_enter_library)>(
        dlsym(library, "corvessen_enter_library"));
    if (!enter)
        throw loadFailure();
    return std::unique_ptr<QObject>(enter(engine));
}
