/*
 * Turns project error numbers and a few project events into texts for the user. Most errors are
 * looked up in a table by number, translated if a translator is given, and passed through
 * appendErrorCode. An unavailable projects folder takes its own path, because its text names the
 * folder. Each public function comes in two forms: one takes the translator, where null means the
 * built-in English text, and the other passes on the result of errorCodeTranslator().
 */
#include "projecterrormessages.h"

#include "corehelpers.h"
#include "projectservice.h"
#include "services/serviceregistry.h"
#include "translator.h"

#include <QDir>

namespace {

// One table entry: the translation key, and the English text used when there is no translator and
// handed to it as the default otherwise.
struct MessageRow
{
    const char *key;
    const char *text;
};

// Shared by rows 1 and 11, which also have the same key, so both errors read alike apart from the
// number passed to appendErrorCode.
const char InternalText[] = "An internal error related to the project occurred which was not supposed to happen.\n"
                            "Please notify your service station about this error.";

// Indexed by ProjectTypes::ProjectError; row 0 (success) has no text.
const MessageRow Messages[] = {
    {nullptr, nullptr},
    {"ProjectErrorInternal", InternalText},
    {"ProjectErrorCreateFileAccess",
     "The project could not be created because the main project directory is not writable."},
    {"ProjectErrorLoadFileAccess",
     "The project could not be opened because the project file is either missing or not readable."},
    {"ProjectErrorWriteFileAccess", "The project could not be saved because the project folder is not writable."},
    {"ProjectErrorLoadInvalidFile",
     "The project could not be opened because the project file is either damaged or invalid."},
    {"ProjectWarningVersionTooNew",
     "Some of the project's details might be lost because the version of the project is not supported by this "
     "software.\nPlease check if there is a newer version of this software available."},
    {"ProjectErrorCreateInvalidProjectName",
     "The project could not be created because the project name is invalid.\n\nPlease use a valid name for the "
     "project."},
    {"ProjectErrorCreateTakenProjectName",
     "The project could not be created because the project name is already taken.\n\nPlease use a different name "
     "for the project."},
    {"ProjectErrorCreateFolderExists",
     "The project could not be created because a folder with the name of the project already exists in the main "
     "project directory.\n\nPlease use a different name for the project or remove the folder manually."},
    {"ProjectErrorDeleteFileAccess",
     "The project could not be completely deleted.\n\nPlease remove the remaining files manually."},
    {"ProjectErrorInternal", InternalText},
    {"ProjectErrorRenameFileAccess",
     "The project could not be renamed because the main project directory is not writable."},
    {"ProjectErrorRenameInvalidProjectName",
     "The project could not be renamed because the new project name is invalid.\n\nPlease use a valid name for the "
     "project."},
    {"ProjectErrorRenameTakenProjectName",
     "The project could not be renamed because the new project name is already taken.\n\nPlease use a different "
     "name for the project."},
    {"ProjectErrorRenameFolderExists",
     "The project could not be renamed because a folder with the name of the project already exists in the main "
     "project directory.\n\nPlease use a different name for the project or remove the folder manually."},
    {"ProjectErrorLoadManholeFileAccess",
     "The manhole data file could not be opened because it is either missing or not readable."},
    {"ProjectErrorLoadManholeFileInvalid",
     "The manhole data file could not be opened because it is either damaged or invalid."},
    {"ProjectErrorWriteVersionTooNew",
     "The project could not be changed because it was saved by a newer version of this software, and this "
     "version would lose some of its details.\nPlease check if there is a newer version of this software "
     "available."},
    {"ProjectErrorDeleteProjectOpen",
     "The project could not be deleted because it is open.\n\nPlease close the project first."},
    // Told by projectsFolderUnavailableMessage, which names the folder.
    {nullptr, nullptr},
    {"ProjectErrorNameTooLong",
     "The project name is too long for a folder name.\n\nPlease use a shorter name for the project."},
};

// Computed from the table, so a row added at the end widens the accepted range by itself. The 22
// rows here cover the numbers 0 to 21. A row inserted in the middle would shift the texts of all
// later errors.
constexpr unsigned int MessageCount = sizeof(Messages) / sizeof(Messages[0]);

} // namespace

// Gives an empty text for success and for numbers beyond the table, so a caller can pass on any
// value it received.
QString projectErrorMessage(unsigned int error, const Quelto::Translation::CTranslator *translator)
{
    // Has to come before the table lookup, since the row for this error holds null pointers.
    // Without a project service the message is still built, with an empty folder.
    if (error == ProjectTypes::ProjectErrorProjectsFolderUnavailable) {
        const CProjectService *service = CServiceRegistry::current().projectService;
        return projectsFolderUnavailableMessage(service ? service->currentProjectRootPath() : QString(), translator);
    }
    // The parameter is unsigned, so a negative value converted to it becomes very large and is
    // caught by the upper bound as well.
    if (error == 0 || error >= MessageCount)
        return QString();
    const QString key = QString::fromLatin1(Messages[error].key);
    const QString defaultText = QString::fromUtf8(Messages[error].text);
    // These texts have no placeholders, hence the empty parameter.
    const QString text = translator ? translator->msg(TranslationHelperContext, key, defaultText, QVariant())
                                    : defaultText;
    return appendErrorCode(text, ErrorCategoryProjects, error);
}

QString projectErrorMessage(unsigned int error)
{
    return projectErrorMessage(error, errorCodeTranslator());
}

// Fills the folder into {0} with the platform's separators: on Windows, D:/Projects is shown as
// D:\Projects. The error code is appended on both paths, with or without a translator.
QString projectsFolderUnavailableMessage(const QString &folder, const Quelto::Translation::CTranslator *translator)
{
    // The text the project list shows for the same folder.
    const QVariantList parameters{QDir::toNativeSeparators(folder)};
    QString text;
    if (translator) {
        // The context and key belong to the project list screen, not to TranslationHelperContext
        // as for the other messages here, so one translation serves both places.
        text = translator->txt(QStringLiteral("Halvorstead.Peerscope.App.ProjectListScreen"),
                               QStringLiteral("ProjectsFolderUnavailable"),
                               QStringLiteral("The projects folder is not available:\n{0}\n\nInsert the card or "
                                              "connect the drive that holds it; its projects are listed again as "
                                              "soon as it is back. Another projects folder can be chosen in the "
                                              "settings."),
                               parameters);
    } else {
        // Repeats the default text given to the translator above; a change to one has to be made
        // to the other, or the wording will depend on whether a translator exists.
        text = QStringLiteral("The projects folder is not available:\n{0}\n\nInsert the card or connect the drive "
                              "that holds it; its projects are listed again as soon as it is back. Another projects "
                              "folder can be chosen in the settings.");
        // Replaces the placeholder in text itself, which is why text is not const and no result is
        // taken.
        Quelto::Translation::CTranslator::processParameters(text, parameters);
    }
    return appendErrorCode(text, ErrorCategoryProjects, ProjectTypes::ProjectErrorProjectsFolderUnavailable);
}

QString projectsFolderUnavailableMessage(const QString &folder)
{
    return projectsFolderUnavailableMessage(folder, errorCodeTranslator());
}

// A notice about a project that did open, so no error code is appended, unlike
// projectErrorMessage.
QString projectLoadedFromBackupMessage(const QString &projectName,
                                       const Quelto::Translation::CTranslator *translator)
{
    const QString key = QStringLiteral("MsgProjectLoadedFromBackup");
    const QString defaultText =
        QStringLiteral("The project \"{0}\" was opened from its backup file because its project file is missing "
                       "or damaged.\nThe latest changes to the project may be missing.");
    const QVariantList parameters{projectName};
    // The translator receives the parameters together with the default text; only the path without
    // it has to fill in {0} here. For a project named North, the text then begins: The project
    // "North" was opened from its backup file.
    if (translator)
        return translator->msg(TranslationHelperContext, key, defaultText, parameters);
    QString text = defaultText;
    Quelto::Translation::CTranslator::processParameters(text, parameters);
    return text;
}

QString projectLoadedFromBackupMessage(const QString &projectName)
{
    return projectLoadedFromBackupMessage(projectName, errorCodeTranslator());
}

// Only builds the question; removing the unfinished download and creating the project are left to
// the caller once the user has answered. The text is a yes-or-no question, so it carries no error
// code.
QString unfinishedDownloadQuestion(const QString &folderName, const Quelto::Translation::CTranslator *translator)
{
    const QString key = QStringLiteral("MsgUnfinishedDownloadTakesName");
    const QString defaultText =
        QStringLiteral("The project could not be created because an unfinished download from Quelto Web "
                       "already uses its name. The folder \"{0}\" contains the part downloaded so far.\n\n"
                       "Remove the unfinished download and create the project?");
    const QVariantList parameters{folderName};
    if (translator)
        return translator->msg(TranslationHelperContext, key, defaultText, parameters);
    // Works on a copy, because defaultText is const and processParameters changes its argument.
    QString text = defaultText;
    Quelto::Translation::CTranslator::processParameters(text, parameters);
    return text;
}

QString unfinishedDownloadQuestion(const QString &folderName)
{
    return unfinishedDownloadQuestion(folderName, errorCodeTranslator());
}
