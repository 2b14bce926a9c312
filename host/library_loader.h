#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QObject>

#include <memory>

class UiEngine;

// The library entry could not be loaded or has no entry: the installation
// is incomplete.
class LibraryLoadException : public AppException
{
public:
    using AppException::AppException;
};

// Loads the host's library entry, with the App library, the web engine and
// the photo capture that it links, and calls it (host/library_entry.h). It is
// found where the program finds its own libraries (the build's library
// folder, or the installed program's private one) and stays loaded. Returns
// the photo capture service it started, to be deleted before `engine`.
// Throws LibraryLoadException with the loader's reason when it is missing or
// broken.
std::unique_ptr<QObject> enterLibrary(UiEngine &engine);
