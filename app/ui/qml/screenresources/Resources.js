.pragma library

// Screen name -> QML file, for the screens that exist. Screens are shown by name only, so a feature
// adds its screens here (the README's roadmap lists those still to come).
var _screens = {
    "MessageBoxScreen": "qrc:///ui/qml/screens/MessageBoxScreen.qml",
    "YQInspectionScreen": "qrc:///inspection/ui/qml/YQInspectionScreen.qml",
    "BHInspectionScreen": "qrc:///inspection/ui/qml/BHInspectionScreen.qml",
    "KestroInspectionScreen": "qrc:///inspection/ui/qml/KestroInspectionScreen.qml",
    "XWInspectionScreen": "qrc:///inspection/ui/qml/XWInspectionScreen.qml",
    "InitialWarningScreen": "qrc:///appstart/ui/qml/InitialWarningScreen.qml",
    "StartUpProjectSetupScreen": "qrc:///appstart/ui/qml/StartUpProjectSetupScreen.qml",
    "StartScreen": "qrc:///appstart/ui/qml/StartScreen.qml",
    "ValueInputScreen": "qrc:///input/ui/qml/ValueInputScreen.qml",
    "ItemSelectionScreen": "qrc:///input/ui/qml/ItemSelectionScreen.qml",
    "PhotoEditorScreen": "qrc:///photoeditor/ui/qml/PhotoEditorScreen.qml",
    "SimpleGalleryScreen": "qrc:///gallery/ui/qml/SimpleGalleryScreen.qml",
    "SurveyGalleryScreen": "qrc:///gallery/ui/qml/SurveyGalleryScreen.qml",
    "MediaViewScreen": "qrc:///gallery/ui/qml/MediaViewScreen.qml",
    "RemoteGalleryScreen": "qrc:///gallery/ui/qml/RemoteGalleryScreen.qml",
    "MediaDownloadScreen": "qrc:///gallery/ui/qml/MediaDownloadScreen.qml",
    "RemoteMediaViewScreen": "qrc:///gallery/ui/qml/RemoteMediaViewScreen.qml",
    "ErrorLogScreen": "qrc:///errorlog/ui/qml/ErrorLogScreen.qml",
    "UpdateScreen": "qrc:///update/ui/qml/UpdateScreen.qml",
    "LicenseScreen": "qrc:///license/ui/qml/LicenseScreen.qml",
    "ProjectListScreen": "qrc:///projects/ui/qml/ProjectListScreen.qml",
    "SurveyListScreen": "qrc:///projects/ui/qml/SurveyListScreen.qml",
    "ManholeListScreen": "qrc:///projects/ui/qml/ManholeListScreen.qml",
    "ManholeMapScreen": "qrc:///projects/ui/qml/ManholeMapScreen.qml",
    "ProjectMigrationScreen": "qrc:///projects/ui/qml/ProjectMigrationScreen.qml",
    "InitialSetupScreen": "qrc:///settings/ui/qml/InitialSetupScreen.qml",
    "SettingsScreen": "qrc:///settings/ui/qml/SettingsScreen.qml",
    "WebLoginScreen": "qrc:///web/ui/qml/WebLoginScreen.qml",
    "WebMainScreen": "qrc:///web/ui/qml/WebMainScreen.qml",
    "WebUploadScreen": "qrc:///web/ui/qml/WebUploadScreen.qml",
    "WebDownloadScreen": "qrc:///web/ui/qml/WebDownloadScreen.qml",
    "OverlayConfigScreen": "qrc:///settings/ui/qml/OverlayConfigScreen.qml",
    "FileSelectionScreen": "qrc:///input/ui/qml/FileSelectionScreen.qml",
    "FileListSelectionScreen": "qrc:///input/ui/qml/FileListSelectionScreen.qml",
    "MediaScanScreen": "qrc:///mediaimport/ui/qml/MediaScanScreen.qml",
    "MediaImportScreen": "qrc:///mediaimport/ui/qml/MediaImportScreen.qml"
};

function exists(key) {
    return typeof key === "string" && Object.prototype.hasOwnProperty.call(_screens, key);
}

// The QML file of a screen name, or an empty string for a name that is not in the table.
function get(key) {
    return exists(key) ? _screens[key] : "";
}

function register(key, url) {
    _screens[key] = String(url);
}

function keys() {
    return Object.keys(_screens);
}
