import QtQuick 2.15
import Application 1.0
import Gullyvane.Application 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// Downloading camera files chosen on a screen: to a folder the user picks while working with the
// default folders, else to the runtime photo and video folders; copies already on the tablet are
// replaced only where the user agrees. The downloader (a screen's controller) answers
// queryFilesToBeOverwrittenByDownload(destination) and startDownload(destination, overwritable,
// skipped); the download itself is announced through its own signals.
Item {
    id: flow
    visible: false

    property var downloader: null
    // Asked before a download into the runtime folders goes on: function(proceed). Without it the
    // download goes on at once.
    property var confirm: null

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.RemoteGalleryScreen"
    }

    function withSlash(folder) {
        return folder === "" || folder.charAt(folder.length - 1) === "/" ? folder : folder + "/"
    }

    function start() {
        var workType = settings.workType
        if (workType === Settings.WorkWithDefaultDirectories) {
            var first = appRuntimeData.lastDownloadFolder !== "" ? appRuntimeData.lastDownloadFolder
                                                                 : fileSystemHelper.queryProjectRootPath()
            if (!Resources.exists("FileSelectionScreen")) {
                downloadTo(withSlash(first))
                return
            }
            screenManager.show("FileSelectionScreen", { folderMode: true, initialPath: first,
                                                        screenCallback: function(result) {
                                                            if (!result || typeof result.path !== "string" || result.path === "")
                                                                return
                                                            var folder = flow.withSlash(result.path)
                                                            appRuntimeData.lastDownloadFolder = folder
                                                            flow.downloadTo(folder)
                                                        } })
            return
        }
        if (workType === Settings.WorkWithCustomDirectories)
            downloader.setupMediaDirectories()
        if (typeof confirm === "function")
            confirm(function() { flow.downloadTo("") })
        else
            downloadTo("")
    }

    function downloadTo(destination) {
        var existing = downloader.queryFilesToBeOverwrittenByDownload(destination)
        if (existing.length === 0) {
            downloader.startDownload(destination)
            return
        }
        if (Resources.exists("FileListSelectionScreen")) {
            screenManager.show("FileListSelectionScreen", { fileList: existing, screenCallback: function(result) {
                if (result && Array.isArray(result.selectedFiles))
                    flow.downloader.startDownload(destination, result.selectedFiles, result.deselectedFiles || [])
            } })
            return
        }
        MessageBox.question(tr.msg("OverwriteFilesQuery", "{0} of the selected files are on the tablet already. Replace them with the camera's files?",
                                   [existing.length]),
                            tr.msg("OverwriteFilesCaption", "Files exist"), function(result) {
                                var action = MessageBox.action(result)
                                if (action === MessageBox.Action.Yes)
                                    flow.downloader.startDownload(destination, existing, [])
                                else if (action === MessageBox.Action.No)
                                    flow.downloader.startDownload(destination, [], existing)
                            }, true, false, tr.txt("ButtonReplace", "Replace"), tr.txt("ButtonKeep", "Keep Tablet's Files"))
    }
}
