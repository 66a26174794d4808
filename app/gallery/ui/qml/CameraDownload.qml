import QtQuick 2.15
import Application 1.0
import Gullyvane.Application 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// Downloading camera files chosen on a screen: to a folder the user picks while working with the
// default folders, else to the runtime photo and video folders; copies already on the tablet are
// replaced only where the user agrees. The downloader (a screen's controller) answers
// queryReplacementQuestion(destination) (or queryFilesToBeOverwrittenByDownload(destination)) and
// startDownload(destination, overwritable, skipped); the download itself is announced through its own signals, and showProgress() follows
// it. When the progress screen closes, the user learns what to know about the files that came
// (files kept under new names), then may stamp a drawing template on the photos that arrived (the
// downloader's templateList and applyDrawingTemplate(name, paths)).
Item {
    id: flow
    visible: false

    property var downloader: null
    // Asked before a download into the runtime folders goes on: function(proceed). Without it the
    // download goes on at once.
    property var confirm: null
    // The screen's question whether to stamp a template on the downloaded photos (templateQuestionOne
    // when one photo came, if given), its caption and the caption of the template chooser; no
    // question is asked while templateOffered is false.
    property string templateQuestion: ""
    property string templateQuestionOne: ""
    property string templateQuestionCaption: ""
    property string templateChooserCaption: ""
    property bool templateOffered: true
    // The caption of what the user is told about the download's files before anything is asked
    // (the downloader's takeDownloadNotice()).
    property string noticeCaption: ""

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
        // The camera files whose copies the download would replace, by the names of those copies;
        // copies changed since their download start unticked.
        var question = typeof downloader.queryReplacementQuestion === "function"
                ? downloader.queryReplacementQuestion(destination)
                : { fileList: downloader.queryFilesToBeOverwrittenByDownload(destination), shownNames: [], uncheckedFiles: [] }
        var existing = Lists.toArray(question.fileList)
        var unchecked = Lists.toArray(question.uncheckedFiles)
        if (existing.length === 0) {
            downloader.startDownload(destination)
            return
        }
        if (Resources.exists("FileListSelectionScreen")) {
            screenManager.show("FileListSelectionScreen", { fileList: existing, shownNames: Lists.toArray(question.shownNames),
                                                            uncheckedFiles: unchecked, screenCallback: function(result) {
                // The lists come from C++: no JavaScript arrays.
                if (result && Lists.isList(result.selectedFiles))
                    flow.downloader.startDownload(destination, Lists.toArray(result.selectedFiles),
                                                  Lists.toArray(result.deselectedFiles))
            } })
            return
        }
        // Without the list, what would be ticked there is what "Replace" replaces.
        var replaced = existing.filter(function(url) { return unchecked.indexOf(url) < 0 })
        var query = existing.length === 1
                ? tr.msg("OverwriteFilesQueryOne", "One selected file is on the tablet already. Replace it with the camera's file?")
                : tr.msg("OverwriteFilesQuery", "{0} of the selected files are on the tablet already. Replace them with the camera's files?",
                         [existing.length])
        MessageBox.question(query,
                            tr.msg("OverwriteFilesCaption", "Files exist"), function(result) {
                                var action = MessageBox.action(result)
                                if (action === MessageBox.Action.Yes)
                                    flow.downloader.startDownload(destination, replaced, unchecked)
                                else if (action === MessageBox.Action.No)
                                    flow.downloader.startDownload(destination, [], existing)
                            }, true, false, tr.txt("ButtonReplace", "Replace"), tr.txt("ButtonKeep", "Keep Tablet's Files"))
    }

    // The progress of the download that started; "Download finished." at its end when asked for.
    function showProgress(messageOnSuccess) {
        screenManager.show("MediaDownloadScreen", { showMessageOnSuccess: messageOnSuccess !== false,
                                                    screenCallback: function(result) { flow.finished(result) } })
    }

    // The photos among the files a download brought (the progress screen's result).
    function downloadedPhotos(result) {
        var files = Lists.toArray(result ? result.downloadedFiles : undefined)
        var photos = []
        for (var i = 0; i < files.length; ++i) {
            if (/\.(jpe?g|png)$/i.test(files[i]))
                photos.push(String(files[i]))
        }
        return photos
    }

    // What the user is to know about the files that came (names they were saved under) is told
    // first: the template question is about those files.
    function finished(result) {
        var notice = typeof downloader.takeDownloadNotice === "function" ? downloader.takeDownloadNotice() : ""
        if (notice === "") {
            offerTemplate(result)
            return
        }
        MessageBox.info(notice, noticeCaption, function() { flow.offerTemplate(result) })
    }

    function offerTemplate(result) {
        var photos = downloadedPhotos(result)
        if (!templateOffered || templateQuestion === "" || photos.length === 0
                || Lists.toArray(downloader.templateList).length === 0)
            return
        var question = photos.length === 1 && templateQuestionOne !== "" ? templateQuestionOne : templateQuestion
        MessageBox.question(question, templateQuestionCaption, function(answer) {
            if (MessageBox.action(answer) !== MessageBox.Action.Yes)
                return
            screenManager.show("ItemSelectionScreen", {
                captionText: flow.templateChooserCaption,
                items: flow.downloader.templateList,
                screenCallback: function(choice) {
                    if (choice && typeof choice.text === "string")
                        flow.downloader.applyDrawingTemplate(choice.text, photos)
                }
            })
        })
    }
}
