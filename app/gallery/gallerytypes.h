#pragma once

#include <QObject>

// The enumerations every gallery and QML share. No instances; QML reads them as "GalleryTypes".
class GalleryTypes
{
    Q_GADGET

public:
    enum FileType {
        FileTypeInvalid = 0,
        FileTypePhoto = 1,
        FileTypeVideo = 2
    };
    Q_ENUM(FileType)

    enum FileState {
        FileStateStoredLocally = 0,  // on the tablet
        FileStateStoredRemotely = 1, // only on the camera
        FileStateNotAvailable = 2    // neither, or not of the current project
    };
    Q_ENUM(FileState)

    // Rows of the folder gallery.
    enum ItemType {
        ItemTypeInvalid = 0,
        ItemTypeDirectory = 1,
        ItemTypeLinkUp = 2,
        ItemTypePhotoFile = 3,
        ItemTypeVideoFile = 4
    };
    Q_ENUM(ItemType)

    GalleryTypes() = delete;
};
