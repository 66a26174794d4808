#pragma once

#include "projecttypes.h"

#include <QString>

namespace Quelto {
namespace Translation {
class CTranslator;
}
} // namespace Quelto

// The message for a project result, translated by the given translator (the English text without
// one), with the error code of the projects category appended. Empty for success and unknown values.
// ProjectErrorProjectsFolderUnavailable names the projects folder of the current settings.
QString projectErrorMessage(unsigned int error, const Quelto::Translation::CTranslator *translator);
// The same through the translator the application published for error texts.
QString projectErrorMessage(unsigned int error);

// The projects folder is not there (a card pulled): the project list's text, naming the folder, with
// the code of ProjectErrorProjectsFolderUnavailable.
QString projectsFolderUnavailableMessage(const QString &folder, const Quelto::Translation::CTranslator *translator);
QString projectsFolderUnavailableMessage(const QString &folder);

// Tells that a project was opened from project.xml_bak, naming it; no error code (it is open).
QString projectLoadedFromBackupMessage(const QString &projectName,
                                       const Quelto::Translation::CTranslator *translator);
QString projectLoadedFromBackupMessage(const QString &projectName);

// Asks whether to remove the unfinished cloud download in folderName that takes the name of a project
// being created, and then to create it.
QString unfinishedDownloadQuestion(const QString &folderName, const Quelto::Translation::CTranslator *translator);
QString unfinishedDownloadQuestion(const QString &folderName);
