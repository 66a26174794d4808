#pragma once

#include "drawingtemplate.h"

#include <QString>
#include <QStringList>

// Where the images of template files may come from: the program's resources and the user's own
// template and logo folders. A template file is outside input (it may have been copied from
// anywhere); its image sources are opened for every stamped photo and by the editor's QML, so a
// source elsewhere (another user's files, a device, a network share) is not followed.
class CDrawingImageSourcePolicy
{
public:
    CDrawingImageSourcePolicy() = default;
    explicit CDrawingImageSourcePolicy(const QStringList &folders);

    QStringList folders() const { return m_folders; }
    void setFolders(const QStringList &folders);

    // True for an empty source, a resource path (":/..."), or an absolute path inside one of the
    // folders that, if it exists, is a regular file whose real location is inside one of them too.
    bool isAllowed(const QString &source) const;

    // Clears every image source of the template that is not allowed.
    void apply(CDrawingTemplateData &drawingTemplate) const;

private:
    QStringList m_folders;
    QStringList m_canonicalFolders;
};
