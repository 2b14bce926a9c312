#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct ImagePickOptions;

// Reads the picture at `path` (rotated as its orientation tag says, with a
// bounded decoding allocation), scales it down to the options' bounds and
// encodes it as JPEG at their quality; nullopt when it cannot be read.
std::optional<QByteArray> encodePickedImage(const QString &path, const ImagePickOptions &options);
