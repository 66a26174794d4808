#pragma once

#include <QByteArray>
#include <QString>

// The settings key in the desktop's Secret Service (libsecret).
namespace SecretServiceStore {

// True when the session bus has (or can start) a Secret Service.
bool isAvailable();

struct Result
{
    enum Status {
        Found,       // key holds the stored (or newly stored) key
        NotStored,   // the unlocked default keyring holds no key, and none was to be made
        Unavailable, // no answer in time, an error, or a default keyring that is locked or missing
    };
    Status status = Unavailable;
    QByteArray key;
    QString reason; // why it is unavailable, for the log
};

// The stored key; when there is none and create is set, a new key is stored and returned.
// Never opens a prompt of the desktop: a keyring that would need one (to be created or unlocked)
// counts as unavailable. The service is asked on a thread of its own; after timeoutMs the call is
// cancelled and abandoned, so neither the caller nor the program's exit waits for it.
Result key(bool create, int timeoutMs);

} // namespace SecretServiceStore
