#pragma once

#include <QMetaType>

// Error codes of the software update. The texts are those of the software-update message table
// (category 3); 0 is no error.
enum UpdateError {
    UpdateErrorNone = 0,
    UpdateErrorInternal = 1,
    // The version file could not be fetched: no connection, a refused login, a server error.
    UpdateErrorConnection = 2,
    // The version file has no usable update for this program: a key missing, a version that is no
    // version number, a package name that is no plain file name, no SHA-256 for the package.
    UpdateErrorInvalidVersionFile = 3,
    // The installer did not take the package; shown with the text and code of 3.
    UpdateErrorInstallerNotStarted = UpdateErrorInvalidVersionFile,
    // A download was asked for while no update is known.
    UpdateErrorNoUpdateAvailable = 4,
    // The package did not arrive whole: a network error, fewer bytes than announced, another SHA-256.
    UpdateErrorDownload = 5,
    // The package cannot be written, or there is no package to install (gone or changed on disk).
    UpdateErrorFileIO = 6,
    // Nothing on this machine installs a package: the downloaded one stays where it was saved ({0} of the text).
    UpdateErrorNoInstaller = 7,
};

Q_DECLARE_METATYPE(UpdateError)
