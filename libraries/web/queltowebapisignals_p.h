#pragma once

// The worker's signals, which the private part and then the facade pass on under the same names.
#define QUELTO_WEB_WORKER_SIGNALS(X)                                                                                  \
    X(uploadFileProgressChanged)                                                                                    \
    X(currentUploadFilesChanged)                                                                                    \
    X(uploadTotalProgressChanged)                                                                                   \
    X(filesToUploadTotalChanged)                                                                                    \
    X(completedUploadFilesChanged)                                                                                  \
    X(uploadActiveChanged)                                                                                          \
    X(anyUploadActiveChanged)                                                                                       \
    X(uploadFinished)                                                                                               \
    X(downloadFileProgressChanged)                                                                                  \
    X(currentDownloadFilesChanged)                                                                                  \
    X(downloadTotalProgressChanged)                                                                                 \
    X(filesToDownloadTotalChanged)                                                                                  \
    X(completedDownloadFilesChanged)                                                                                \
    X(downloadActiveChanged)                                                                                        \
    X(anyDownloadActiveChanged)                                                                                     \
    X(downloadFinished)                                                                                             \
    X(currentUserChanged)                                                                                           \
    X(loginResult)                                                                                                  \
    X(loginStatusChanged)                                                                                           \
    X(projectInfoReceived)                                                                                          \
    X(uploadStatusInfoReceived)                                                                                     \
    X(errorOccurred)                                                                                                \
    X(queryRemoteProjectsError)                                                                                     \
    X(singleFileDownloadLinkReceived)                                                                               \
    X(allProjectsMediaDownloadLinkReceived)                                                                         \
    X(loginExpired)                                                                                                 \
    X(tokenAuthenticationNeeded)                                                                                    \
    X(passwordResetFinished)                                                                                        \
    X(downloadAborted)                                                                                              \
    X(downloadFailed)                                                                                               \
    X(uploadFailed)                                                                                                 \
    X(mediaLinksReceived)
