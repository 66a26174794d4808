#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The licence screen's controller: the program's own licence and those of the libraries it uses,
// read once from the program's resources. Both lists always have one entry per licence, in the same
// order; a text that cannot be read is empty.
class CLicenseScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList licenseNames READ licenseNames CONSTANT)
    Q_PROPERTY(QStringList licenseTexts READ licenseTexts CONSTANT)

public:
    explicit CLicenseScreenController(QObject *parent = nullptr);

    QStringList licenseNames() const { return m_licenseNames; }
    QStringList licenseTexts() const { return m_licenseTexts; }

    // The whole text of a resource or file as UTF-8; empty when it cannot be opened.
    static QString readLicenseText(const QString &path);

private:
    QStringList m_licenseNames;
    QStringList m_licenseTexts;
};
