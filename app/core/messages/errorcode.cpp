/*
 * Looks up message texts through two published translators and tells dependants when the language
 * changes. The lookups fall back to the caller's default text while no translator is set. A single
 * relay object carries the change signal, so receivers can connect before a translator exists and
 * stay connected when it is replaced. Error texts are put together from a translated label and a
 * hexadecimal code.
 */
#include "messages/errorcode.h"

#include "translator.h"

#include <QAbstractItemModel>
#include <QAtomicPointer>
#include <QCoreApplication>

using Quelto::Translation::CTranslator;

const QString TranslationHelperContext = QStringLiteral("Halvorstead.Peerscope.App.TranslationHelper");

namespace {
// Null until published. The release store pairs with the acquire load, so a thread that sees the
// pointer also sees the finished translator. Neither pointer keeps its translator alive: the
// publisher must set null before deleting it.
QAtomicPointer<CTranslator> s_errorCodeTranslator;
QAtomicPointer<CTranslator> s_messageTranslator;

// Tells what follows the language that it changed; what follows may be made before the translator
// is published (the services are).
class LanguageRelay : public QObject
{
    Q_OBJECT

signals:
    void languageChanged();
};

LanguageRelay *languageRelay()
{
    // Never deleted: models may be destroyed after the last translator, at any time.
    static LanguageRelay *const relay = [] {
        auto *made = new LanguageRelay;
        // The first caller may be on a thread that ends later, so the relay moves to the
        // application's thread. Without an application object it stays where it was made.
        if (QCoreApplication *application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return relay;
}
} // namespace

void setErrorCodeTranslator(CTranslator *translator)
{
    s_errorCodeTranslator.storeRelease(translator);
}

void setMessageTranslator(CTranslator *translator)
{
    s_messageTranslator.storeRelease(translator);
}

CTranslator *errorCodeTranslator()
{
    return s_errorCodeTranslator.loadAcquire();
}

CTranslator *messageTranslator()
{
    return s_messageTranslator.loadAcquire();
}

void announceLanguageChange()
{
    emit languageRelay()->languageChanged();
}

QMetaObject::Connection followLanguage(QObject *receiver, const std::function<void()> &onChange)
{
    if (!receiver)
        return QMetaObject::Connection();
    // With receiver as context, an announcement from another thread is queued to the receiver's
    // thread, which needs a running event loop to get it.
    return QObject::connect(languageRelay(), &LanguageRelay::languageChanged, receiver, onChange);
}

QMetaObject::Connection followLanguage(QAbstractItemModel *model)
{
    // Capturing the bare pointer is sound because the model is also the receiver: the connection
    // ends with it.
    return followLanguage(model, [model] {
        const int rows = model->rowCount();
        const int columns = model->columnCount();
        // An empty model has no valid corner indexes to report. With 3 rows and 1 column the range
        // is (0, 0) to (2, 0), and the empty role list means that any role may have changed.
        if (rows > 0 && columns > 0)
            emit model->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1), {});
    });
}

QString translatedErrorMessage(const QString &key, const QString &defaultText)
{
    const CTranslator *translator = errorCodeTranslator();
    if (!translator)
        return defaultText;
    return translator->msg(TranslationHelperContext, key, defaultText, QVariant());
}

QString translatedTermText(const QString &key, const QString &defaultText)
{
    const CTranslator *translator = messageTranslator();
    if (!translator)
        return defaultText;
    return translator->txt(TranslationHelperContext, key, defaultText, QVariant());
}

QString errorCodeText(quint32 code)
{
    return translatedErrorMessage(QStringLiteral("ErrorCode"), QStringLiteral("\n\nError Code: 0x")) +
           QString::number(code, 16).toUpper();
}

QString appendErrorCode(const QString &message, quint32 category, quint32 value)
{
    if (message.isEmpty())
        return message;
    // The value must fit in 16 bits, or it would run into the category: category 4 with value 0x2A
    // gives 4002A.
    return message + errorCodeText((category << 16) | value);
}

#include "errorcode.moc"
