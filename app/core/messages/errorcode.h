#pragma once

#include <QMetaObject>
#include <QString>
#include <QtGlobal>

#include <functional>

class QAbstractItemModel;
class QObject;

namespace Quelto {
namespace Translation {
class CTranslator;
}
} // namespace Quelto

// Translation context of the program's message tables.
extern const QString TranslationHelperContext; // "Halvorstead.Peerscope.App.TranslationHelper"

// Error categories: an error code shown to the user is (category << 16) | value.
enum ErrorCategory : quint32 {
    ErrorCategoryStreaming = 1,
    ErrorCategoryCommunication = 2,
    ErrorCategorySoftwareUpdate = 3,
    ErrorCategoryRecording = 4,
    ErrorCategoryWeb = 5,
    ErrorCategoryProjects = 6,
    ErrorCategoryMediaDownload = 7,
    ErrorCategoryDrawingTemplates = 8,
    ErrorCategoryMediaImport = 9,
    ErrorCategoryApplication = 10,
};

// The translators the message texts come from; not owned. The UI engine publishes its
// translator while it exists; without one the English default texts are used.
void setErrorCodeTranslator(Quelto::Translation::CTranslator *translator);
void setMessageTranslator(Quelto::Translation::CTranslator *translator);
Quelto::Translation::CTranslator *errorCodeTranslator();
Quelto::Translation::CTranslator *messageTranslator();

// Said by the UI engine each time it has given the translators a locale (and QLocale its default):
// texts built earlier are built again.
void announceLanguageChange();
// Texts built once and shown later follow the language: onChange runs in receiver's context at each
// announceLanguageChange(), for as long as receiver lives.
QMetaObject::Connection followLanguage(QObject *receiver, const std::function<void()> &onChange);
// A model whose data() translates or formats: every row is shown afresh.
QMetaObject::Connection followLanguage(QAbstractItemModel *model);

// Message-kind text of the context for key, or defaultText without a published translator.
QString translatedErrorMessage(const QString &key, const QString &defaultText);
// Text-kind lookup through the term translator.
QString translatedTermText(const QString &key, const QString &defaultText);

// "\n\nError Code: 0x" (translated) followed by code in upper-case hexadecimal.
QString errorCodeText(quint32 code);
// message + errorCodeText((category << 16) | value); an empty message stays empty.
QString appendErrorCode(const QString &message, quint32 category, quint32 value);
