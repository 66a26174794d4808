// Feeds arbitrary bytes to the translation-table loader, then looks up what it found.
#include "translator.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryFile file;
    static bool opened = file.open();
    if (!opened)
        return 0;
    // The same temporary file serves every run, so it is emptied first; otherwise a shorter input
    // would keep the tail of a longer one.
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    // The loader gets only the file name, so bytes still in this object's write buffer would be
    // missing from what it reads.
    file.flush();

    Quelto::Translation::CTranslator translator;
    if (translator.loadTranslationsFromFile(file.fileName())) {
        translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        const QStringList ids = translator.localeIds();
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(qMin<size_t>(size, 64)));
        for (const QString &id : ids)
            translator.translate(text, text, id);
        translator.txt(text, text, text, QVariantList{1, 2.5, text});
    }
    // Latin-1 turns each byte into one character, so invalid UTF-8 also arrives unreplaced, and
    // this runs even when loading failed.
    QString parameters = QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<int>(qMin<size_t>(size, 256)));
    // The first value is itself placeholder text, so substitution that rescans its own output
    // would meet {0} again.
    Quelto::Translation::CTranslator::processParameters(parameters, {QStringLiteral("{0}"), 7});
    return 0;
}
