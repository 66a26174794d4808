/*
 * Loads a table of translated texts from a UTF-8 file and looks texts up by key and locale. The
 * first line names the locale columns, and each later line holds a key followed by its texts. A
 * lookup finds the column of the locale id, then the row of the key, and falls back to the
 * caller's default text when either is missing. Escapes in a found text are expanded first, and
 * numbered placeholders are filled in afterwards. Loading replaces the whole table, while the
 * current locale is kept separately and survives a reload.
 */
#include "translator.h"

#include <QDateTime>
#include <QFile>

#include <memory>

namespace Quelto {
namespace Translation {

namespace {

// Ties a language and country pair to the id that heads its column; the id must be spelled exactly
// as in the file's first line.
struct LocaleEntry
{
    const char *id;
    QLocale::Language language;
    QLocale::Country country;
};

// Searched in this order; the first entry whose language and country match wins.
const LocaleEntry kLocaleTable[] = {
    {"ENG_USA", QLocale::English, QLocale::UnitedStates},
    {"DAN_DK", QLocale::Danish, QLocale::Denmark},
    {"DEU_A", QLocale::German, QLocale::Austria},
    {"DEU_CH", QLocale::SwissGerman, QLocale::Switzerland},
    {"DEU_D", QLocale::German, QLocale::Germany},
    {"ENG_AUS", QLocale::English, QLocale::Australia},
    {"ENG_UK", QLocale::English, QLocale::UnitedKingdom},
    {"FRA_CH", QLocale::French, QLocale::Switzerland},
    {"FRA_F", QLocale::French, QLocale::France},
    {"ITA_I", QLocale::Italian, QLocale::Italy},
    {"JPN_J", QLocale::Japanese, QLocale::Japan},
    {"NLD_NL", QLocale::Dutch, QLocale::Netherlands},
    {"SPA_E", QLocale::Spanish, QLocale::Spain},
    {"ZHO_RC", QLocale::Chinese, QLocale::China},
    {"SWE_S", QLocale::Swedish, QLocale::Sweden},
    {"NOR_N", QLocale::NorwegianBokmal, QLocale::Norway},
    {"FIN_FIN", QLocale::Finnish, QLocale::Finland},
    {"RUS_RUS", QLocale::Russian, QLocale::RussianFederation},
    {"POR_P", QLocale::Portuguese, QLocale::Portugal},
    {"POL_PL", QLocale::Polish, QLocale::Poland},
    {"HUN_H", QLocale::Hungarian, QLocale::Hungary},
    {"SLK_SK", QLocale::Slovak, QLocale::Slovakia},
    {"CES_CZ", QLocale::Czech, QLocale::CzechRepublic},
    {"SLV_SLO", QLocale::Slovenian, QLocale::Slovenia},
    {"HRV_HR", QLocale::Croatian, QLocale::Croatia},
    {"TUR_TR", QLocale::Turkish, QLocale::Turkey},
};

// There is no way to quote this character, so no key or text can contain it.
const QChar kColumnSeparator(0x2194); // LEFT RIGHT ARROW
const QChar kByteOrderMark(0xFEFF);

// Reads one line through the buffer, strips trailing CR and LF, decodes UTF-8 and splits it.
QStringList readColumns(QFile &file, char *buffer)
{
    // readLine stores at most one byte less than the size it is given and ends the data with a
    // zero byte, hence the extra byte. A line has to fit in MaxLineBytes with its line ending, or
    // its remainder comes back from the next call as a separate line.
    qint64 length = file.readLine(buffer, CTranslator::MaxLineBytes + 1);
    // A negative length means nothing was read. It is treated as an empty line, which splits into
    // a list with one empty string.
    if (length < 0)
        length = 0;
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        --length;
    return QString::fromUtf8(buffer, static_cast<int>(length)).split(kColumnSeparator, Qt::KeepEmptyParts);
}

} // namespace

CTranslator::CTranslator(QObject *parent)
    : QObject(parent)
{
}

CTranslator::~CTranslator()
{
    clearData();
}

void CTranslator::clearData()
{
    // The table holds raw pointers to rows it owns, so the rows must be deleted before the
    // pointers are dropped.
    qDeleteAll(m_table);
    m_table.clear();
    m_localeIds.clear();
}

bool CTranslator::loadTranslationsFromFile(const QString &fileName)
{
    // The old data goes first, so a failed load leaves an empty table in which lookups return
    // their default text, not the previous translations.
    clearData();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        clearData();
        return false;
    }

    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(MaxLineBytes + 1)]);

    QStringList header = readColumns(file, buffer.get());
    // Editors on some systems start UTF-8 files with a byte-order mark; it is not part of "Keys".
    if (!header.isEmpty() && header.first().startsWith(kByteOrderMark))
        header.first().remove(0, 1);
    if (header.isEmpty() || header.first() != QLatin1String("Keys")) {
        clearData();
        return false;
    }
    // The heading of the key column is removed here just as the key is taken off each row below,
    // so both lists share one index. With the header Keys, ENG_USA, DEU_D, the id DEU_D has index
    // 1, and index 1 of a row is its German text.
    header.removeFirst();
    m_localeIds = header;

    while (!file.atEnd()) {
        QStringList columns = readColumns(file, buffer.get());
        const QString key = columns.isEmpty() ? QString() : columns.takeFirst();
        // Blank lines and lines that start with the separator have no key and are skipped.
        if (key.isEmpty())
            continue;
        auto *row = new QStringList(std::move(columns));
        auto it = m_table.find(key);
        // When a key occurs twice the later line wins, and the earlier row has to be deleted
        // because nothing else owns it.
        if (it != m_table.end()) {
            delete it.value();
            it.value() = row;
        } else {
            m_table.insert(key, row);
        }
    }
    return true;
}

QString CTranslator::localeIdFor(const QLocale &locale)
{
    for (const LocaleEntry &entry : kLocaleTable) {
        // Both parts must match, with no fallback to the language alone: French in Canada has no
        // entry and gives a null string, although French in France is listed.
        if (entry.country == locale.country() && entry.language == locale.language())
            return QString::fromLatin1(entry.id);
    }
    return QString();
}

void CTranslator::setCurrentLocale(const QLocale &locale)
{
    m_currentLocaleId = localeIdFor(locale);
}

int CTranslator::translationIndexOfLocale(const QString &localeId) const
{
    return m_localeIds.indexOf(localeId);
}

QString CTranslator::translate(const QString &key, const QString &defaultString, const QString &localeId) const
{
    const int column = translationIndexOfLocale(localeId);
    if (column < 0)
        return defaultString;
    const QStringList *row = m_table.value(key, nullptr);
    // A row may have fewer columns than the header, so the index has to be checked against this
    // row before it is used.
    if (!row || column >= row->size())
        return defaultString;
    QString value = row->at(column);
    // An empty cell counts as not translated.
    if (value.isEmpty())
        value = defaultString;
    processString(value);
    return value;
}

QString CTranslator::translate(const QString &key, const QString &defaultString) const
{
    return translate(key, defaultString, m_currentLocaleId);
}

QString CTranslator::lookup(const QString &infix, const QString &className, const QString &objective,
                            const QString &defaultText, const QVariant &parameters) const
{
    // The key is joined from three parts, so Main, .Txt. and Ok look up Main.Txt.Ok.
    QString text = translate(className + infix + objective, defaultText);
    // An invalid variant leaves placeholders untouched. A single value must be wrapped in a list,
    // since a bare int converts to an empty list and {0} would then stay in the text.
    if (parameters.isValid())
        processParameters(text, parameters.value<QVariantList>());
    return text;
}

QString CTranslator::txt(const QString &className, const QString &objective, const QString &defaultText,
                         const QVariant &parameters) const
{
    return lookup(QStringLiteral(".Txt."), className, objective, defaultText, parameters);
}

QString CTranslator::tip(const QString &className, const QString &objective, const QString &defaultText,
                         const QVariant &parameters) const
{
    return lookup(QStringLiteral(".Tip."), className, objective, defaultText, parameters);
}

QString CTranslator::msg(const QString &className, const QString &objective, const QString &defaultText,
                         const QVariant &parameters) const
{
    return lookup(QStringLiteral(".Msg."), className, objective, defaultText, parameters);
}

QString CTranslator::alt(const QString &className, const QString &objective, const QString &defaultText,
                         const QVariant &parameters) const
{
    return lookup(QStringLiteral(".Alt."), className, objective, defaultText, parameters);
}

void CTranslator::processString(QString &text)
{
    // Each entry takes one line of the file, so line breaks are written as a backslash and an n.
    // This runs before parameters are inserted, which keeps an inserted path such as C:\new
    // intact.
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
}

void CTranslator::processParameters(QString &text, const QList<QVariant> &parameters)
{
    int p = text.indexOf(QLatin1Char('{'));
    while (p >= 0) {
        if (p == text.size() - 1)
            return;
        const int close = text.indexOf(QLatin1Char('}'), p + 1);
        if (close < 0)
            return;
        bool ok = false;
        const int n = text.midRef(p + 1, close - p - 1).toInt(&ok, 10);
        // The first placeholder that is not a valid index ends the work and leaves the rest as it
        // is: {x} {0} stays unchanged.
        if (!ok || n < 0 || n >= parameters.size())
            return;
        const QString inserted = parameterToString(parameters.at(n));
        text.replace(p, close - p + 1, inserted);
        // The search resumes behind the inserted text, so braces inside a value are not expanded
        // again. With the values 2 and 10, Page {0} of {1} is replaced at position 5, resumes at
        // 6, finds the next brace at 10 and ends as Page 2 of 10.
        p = text.indexOf(QLatin1Char('{'), p + inserted.size());
    }
}

QString CTranslator::parameterToString(const QVariant &value)
{
    // This is the application's default locale, not the one chosen through setCurrentLocale, so
    // number and date formats follow the former.
    const QLocale locale;
    switch (value.userType()) {
    case QMetaType::Int:
        return locale.toString(static_cast<qlonglong>(value.toInt()));
    case QMetaType::LongLong:
        return locale.toString(value.toLongLong());
    case QMetaType::ULongLong:
        return locale.toString(value.toULongLong());
    case QMetaType::Double:
        // Six significant digits are kept, so 3.14159265 is shown as 3.14159 where the decimal
        // sign is a point.
        return locale.toString(value.toDouble(), 'g', 6);
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::LongFormat);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), QLocale::LongFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::LongFormat);
    default:
        // Types without a case, such as unsigned int and bool, are converted without locale
        // formatting.
        return value.toString();
    }
}

} // namespace Translation
} // namespace Quelto
