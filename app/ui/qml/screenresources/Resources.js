.pragma library

// Screen name -> QML file. Screens are shown by name only, so a feature adds its screens here.
var _screens = {
    "MessageBoxScreen": "qrc:///ui/qml/screens/MessageBoxScreen.qml",
    "YQInspectionScreen": "qrc:///inspection/ui/qml/YQInspectionScreen.qml",
    "XWInspectionScreen": "qrc:///inspection/ui/qml/XWInspectionScreen.qml",
    "BHInspectionScreen": "qrc:///inspection/ui/qml/BHInspectionScreen.qml",
    "KestroInspectionScreen": "qrc:///inspection/ui/qml/KestroInspectionScreen.qml",
    "InitialSetupScreen": "qrc:///appstart/ui/qml/InitialSetupScreen.qml",
    "InitialWarningScreen": "qrc:///appstart/ui/qml/InitialWarningScreen.qml",
    "StartUpProjectSetupScreen": "qrc:///appstart/ui/qml/StartUpProjectSetupScreen.qml",
    "StartScreen": "qrc:///appstart/ui/qml/StartScreen.qml",
    "ProjectMigrationScreen": "qrc:///appstart/ui/qml/MigrationScreen.qml",
    "FileSelectionScreen": "qrc:///input/ui/qml/FileSelectionScreen.qml",
    "ValueInputScreen": "qrc:///input/ui/qml/ValueInputScreen.qml",
    "FileListSelectionScreen": "qrc:///input/ui/qml/FileListSelectionScreen.qml",
    "ItemSelectionScreen": "qrc:///input/ui/qml/ItemSelectionScreen.qml",
    "ErrorLogScreen": "qrc:///errorlog/ui/qml/ErrorLogScreen.qml",
    "UpdateScreen": "qrc:///update/ui/qml/UpdateScreen.qml",
    "LicenseScreen": "qrc:///license/ui/qml/LicenseScreen.qml",
    "MediaImportScreen": "qrc:///mediaimport/ui/qml/MediaImportScreen.qml",
    "MediaScanScreen": "qrc:///mediaimport/ui/qml/MediaScanScreen.qml",
    "OverlayConfigScreen": "qrc:///settings/ui/qml/OverlayConfigScreen.qml",
    "SettingsScreen": "qrc:///settings/ui/qml/SettingsScreen.qml",
    "SimpleGalleryScreen": "qrc:///gallery/ui/qml/SimpleGalleryScreen.qml",
    "SurveyGalleryScreen": "qrc:///gallery/ui/qml/SurveyGalleryScreen.qml",
    "MediaViewScreen": "qrc:///gallery/ui/qml/MediaViewScreen.qml",
    "RemoteGalleryScreen": "qrc:///gallery/ui/qml/RemoteGalleryScreen.qml",
    "RemoteMediaViewScreen": "qrc:///gallery/ui/qml/RemoteMediaViewScreen.qml",
    "MediaDownloadScreen": "qrc:///gallery/ui/qml/MediaDownloadScreen.qml",
    "PhotoEditorScreen": "qrc:///photoeditor/ui/qml/PhotoEditorScreen.qml",
    "ProjectListScreen": "qrc:///surveyprojects/ui/qml/ProjectListScreen.qml",
    "SurveyListScreen": "qrc:///surveyprojects/ui/qml/SurveyListScreen.qml",
    "ManholeMapScreen": "qrc:///surveyprojects/ui/qml/ManholeMapScreen.qml",
    "ManholeListScreen": "qrc:///surveyprojects/ui/qml/ManholeListScreen.qml",
    "WebLoginScreen": "qrc:///web/ui/qml/WebLoginScreen.qml",
    "WebMainScreen": "qrc:///web/ui/qml/WebMainScreen.qml",
    "WebUploadScreen": "qrc:///web/ui/qml/WebUploadScreen.qml",
    "WebDownloadScreen": "qrc:///web/ui/qml/WebDownloadScreen.qml"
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
