#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {
namespace Communication {

// Platform permissions the program asks about before it stores media or reads the position.
class RYNSYSTEMS_EXPORT CAbstractPermissionChecker : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractPermissionChecker(QObject *parent = nullptr);
    ~CAbstractPermissionChecker() override;

Q_SIGNALS:
    void permissionWriteExternalStorageChanged(bool permitted);
    void permissionAccessLocationChanged(bool permitted);
    void allFilesAccessRestrictedChanged(bool permitted);

public Q_SLOTS:
    virtual bool permissionWriteExternalStorage() = 0;
    virtual bool permissionAccessLocation() = 0;
    virtual bool permissionAllFilesAccess() = 0;
    virtual void openLocationSettings() = 0;
    virtual void openManageAllFilesSettings() = 0;
};

// A desktop system grants these to every program the user starts; nothing ever changes.
class RYNSYSTEMS_EXPORT CLinuxPermissionChecker : public CAbstractPermissionChecker
{
    Q_OBJECT

public:
    explicit CLinuxPermissionChecker(QObject *parent = nullptr);
    ~CLinuxPermissionChecker() override;

public Q_SLOTS:
    bool permissionWriteExternalStorage() override { return true; }
    bool permissionAccessLocation() override { return true; }
    bool permissionAllFilesAccess() override { return true; }
    void openLocationSettings() override {}
    void openManageAllFilesSettings() override {}
};

} // namespace Communication
} // namespace Ryn
