#pragma once

#include <QString>
#include <QUuid>

// A folder that an interrupted cloud download left under a projects root: no project yet (no
// "project.xml"), but the survey document the download keeps until the end ("project.xml.download").
// The project list leaves it out, yet it holds its project's name.
namespace UnfinishedDownload {

extern const QString DocumentName;

// The folder of this name below root (its letters in any case) when it is such a folder, with "/" at
// the end; empty when it is not, or the name is no single folder name.
QString folderOf(const QString &root, const QString &folderName);
// The project id that the folder's survey document names; null when it names none.
QUuid projectIdOf(const QString &folder);

} // namespace UnfinishedDownload
