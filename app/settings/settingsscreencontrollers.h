#pragma once

#include "services/serviceregistry.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>

#include <memory>

// The accepted date formats, each with an example date.
class CDateFormatModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        RoleRawDateFormat = Qt::UserRole,
        RoleDateFormatExample = Qt::UserRole + 1,
    };

    explicit CDateFormatModel(QObject *parent = nullptr);

    void setDateFormats(const QStringList &formats);
    QStringList dateFormats() const { return m_formats; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_formats;
};

// The first-start setup: the language, then simple or project mode.
class CInitialSetupScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList availableTranslations READ availableTranslations CONSTANT)
    Q_PROPERTY(int initialLanguageIndex READ initialLanguageIndex CONSTANT)

public:
    explicit CInitialSetupScreenController(QObject *parent = nullptr);
    CInitialSetupScreenController(const CServiceRegistry &services, QObject *parent = nullptr);

    QStringList availableTranslations() const;
    int initialLanguageIndex() const;

    Q_INVOKABLE void changeLanguage(int languageIndex);
    Q_INVOKABLE void saveSettings(bool simpleMode);
    Q_INVOKABLE void terminateApp();

private:
    CServiceRegistry m_services;
};

// The settings screen's fixed lists and the operations QML cannot do itself.
class CSettingsScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList availableTranslations READ availableTranslations CONSTANT)
    Q_PROPERTY(bool wifiInterfaceChangeSupported READ wifiInterfaceChangeSupported CONSTANT)

public:
    explicit CSettingsScreenController(QObject *parent = nullptr);
    CSettingsScreenController(const CServiceRegistry &services, QObject *parent = nullptr);

    QStringList availableTranslations() const;
    bool wifiInterfaceChangeSupported() const { return true; }

    Q_INVOKABLE QString localeCodeFromIndex(int index) const;
    Q_INVOKABLE int indexFromLocaleCode(const QString &localeCode) const;
    Q_INVOKABLE QStringList queryWifiInterfaces() const;
    // Forgets the last project and closes the open one: it belongs to the work type or the
    // projects folder being left.
    Q_INVOKABLE void resetProjectsInfo();
    Q_INVOKABLE void saveSettings();

private:
    CServiceRegistry m_services;
};

// The overlay-configuration screen's fixed lists: the accepted date formats and one example
// position per coordinate style.
class COverlayConfigScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *dateFormatModel READ dateFormatModel CONSTANT)
    Q_PROPERTY(QStringList coordinateFormatModel READ coordinateFormatModel CONSTANT)

public:
    explicit COverlayConfigScreenController(QObject *parent = nullptr);
    ~COverlayConfigScreenController() override;

    QAbstractListModel *dateFormatModel() const;
    QStringList coordinateFormatModel() const;

    // The row of the first equal pattern, or -1.
    Q_INVOKABLE int queryDateFormatIndex(const QString &dateFormat) const;
    // The pattern of that row, or an empty text for a row outside the model.
    Q_INVOKABLE QString queryDateFormat(int index) const;

private:
    std::unique_ptr<CDateFormatModel> m_dateFormatModel;
};
