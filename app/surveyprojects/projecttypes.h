#pragma once

#include <QObject>

// Enumerations shared by the project records, the project file and the project service.
namespace ProjectTypes {
Q_NAMESPACE

enum SurveyType {
    SurveyTypeInvalid = 0,
    SurveyTypeSection = 1,
    SurveyTypeLateral = 2,
    SurveyTypeManhole = 3,
};
Q_ENUM_NS(SurveyType)

enum SurveyDirection {
    SurveyDirectionUnknown = 0,
    SurveyDirectionInFlow = 1,
    SurveyDirectionAgainstFlow = 2,
};
Q_ENUM_NS(SurveyDirection)

enum DistanceUnit {
    DistanceUnitInvalid = 0,
    DistanceUnitMetric = 1,
    DistanceUnitUS = 2,
};
Q_ENUM_NS(DistanceUnit)

enum ProjectError : unsigned int {
    ProjectErrorNone = 0,
    ProjectErrorInternal = 1,
    ProjectErrorCreateFileAccess = 2,
    ProjectErrorLoadFileAccess = 3,
    ProjectErrorWriteFileAccess = 4,
    ProjectErrorLoadInvalidFile = 5,
    ProjectErrorLoadVersionTooNew = 6,
    ProjectErrorCreateInvalidProjectName = 7,
    ProjectErrorCreateTakenProjectName = 8,
    ProjectErrorCreateFolderExists = 9,
    ProjectErrorDeleteFileAccess = 10,
    ProjectErrorRenameProjectOpen = 11,
    ProjectErrorRenameFileAccess = 12,
    ProjectErrorRenameInvalidProjectName = 13,
    ProjectErrorRenameTakenProjectName = 14,
    ProjectErrorRenameFolderExists = 15,
    ProjectErrorLoadManholeFileAccess = 16,
    ProjectErrorLoadManholeFileInvalid = 17,
    // A change refused because the project was written by a newer version of the program: this
    // version would drop what it cannot read.
    ProjectErrorWriteVersionTooNew = 18,
    // A project that is open cannot be deleted.
    ProjectErrorDeleteProjectOpen = 19,
    // The project's folder is not there because its projects folder is away (a card pulled, a drive
    // not connected): nothing is written, so that no folder is made in its place.
    ProjectErrorProjectsFolderUnavailable = 20,
    // Create or rename: the name gives a folder name longer than a file system holds.
    ProjectErrorNameTooLong = 21,
};
Q_ENUM_NS(ProjectError)

} // namespace ProjectTypes
