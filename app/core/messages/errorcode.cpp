#include "messages/errorcode.h"

#include "translator.h"

#include <QAtomicPointer>

using Quelto::Translation::CTranslator;

const QString TranslationHelperContext = QStringLiteral("Halvorstead.Peerscope.App.TranslationHelper");

namespace {
QAtomicPointer<CTranslator> s_errorCodeTranslator;
QAtomicPointer<CTranslator> s_messageTranslator;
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
    return message + errorCodeText((category << 16) | value);
}
