#pragma once

#include <QByteArray>

// The settings key in the desktop's Secret Service (libsecret).
namespace SecretServiceStore {

// True when the session bus has (or can start) a Secret Service.
bool isAvailable();
// The stored key; when there is none and create is set, a new key is stored and returned.
// Empty on any failure.
QByteArray key(bool create);

} // namespace SecretServiceStore
