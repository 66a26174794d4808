#pragma once

#include <QString>

// The file name and percentages a transfer screen shows go back to nothing at the end of a
// transfer; each is announced only when it changes.
struct WebTransferShown
{
    template<typename Object, typename Signal>
    static void reset(QString &fileName, int &fileProgress, int &overallProgress, Object *object, Signal fileNameChanged,
                      Signal fileProgressChanged, Signal overallProgressChanged)
    {
        if (!fileName.isEmpty()) {
            fileName.clear();
            emit(object->*fileNameChanged)();
        }
        if (fileProgress != 0) {
            fileProgress = 0;
            emit(object->*fileProgressChanged)();
        }
        if (overallProgress != 0) {
            overallProgress = 0;
            emit(object->*overallProgressChanged)();
        }
    }
};
