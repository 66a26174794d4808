#pragma once

#include "qztranslation_global.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Quelto {
namespace Translation {

// Every visible text of the program, looked up by key and locale from one plain-text table.
class QZTRANSLATION_EXPORT CTranslator : public QObject
{
    Q_OBJECT

public:
    explicit CTranslator(QObject *parent = nullptr);
    ~CTranslator() override;

    // Replaces the whole table with the file's content. False when the file cannot be
    // opened or its header is not valid; the table is then empty.
    bool loadTranslationsFromFile(const QString &fileName);
    void clearData();

    void setCurrentLocale(const QLocale &locale);
    QString currentLocaleId() const { return m_currentLocaleId; }
    QStringList localeIds() const { return m_localeIds; }

    Q_INVOKABLE QString translate(const QString &key, const QString &defaultString) const;
    Q_INVOKABLE QString translate(const QString &key, const QString &defaultString, const QString &localeId) const;
    Q_INVOKABLE QString txt(const QString &className, const QString &objective, const QString &defaultText,
                            const QVariant &parameters = QVariant()) const;
    Q_INVOKABLE QString tip(const QString &className, const QString &objective, const QString &defaultText,
                            const QVariant &parameters = QVariant()) const;
    Q_INVOKABLE QString msg(const QString &className, const QString &objective, const QString &defaultText,
                            const QVariant &parameters = QVariant()) const;
    Q_INVOKABLE QString alt(const QString &className, const QString &objective, const QString &defaultText,
                            const QVariant &parameters = QVariant()) const;

    int translationIndexOfLocale(const QString &localeId) const;

    static void processString(QString &text);
    static void processParameters(QString &text, const QList<QVariant> &parameters);
    static QString parameterToString(const QVariant &value);

    // The locale id that setCurrentLocale would choose; empty when none matches.
    static QString localeIdFor(const QLocale &locale);

    // Bytes read per line at most (line end included); the rest of a longer line is read as a line of its own.
    static constexpr qint64 MaxLineBytes = 4194303;

private:
    QString lookup(const QString &infix, const QString &className, const QString &objective,
                   const QString &defaultText, const QVariant &parameters) const;

    QHash<QString, QStringList *> m_table;
    QString m_currentLocaleId;
    QStringList m_localeIds;
};

} // namespace Translation
} // namespace Quelto
