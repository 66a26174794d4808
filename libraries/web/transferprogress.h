#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <tuple>

namespace Quelto {
namespace Web {

// Per cent of whole that part is, cut to an integer and kept within 0 to 100; 100 for nothing to
// transfer. A total that is not known must be handled by the caller: it is never divided by.
inline int percentOf(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 100;
    return static_cast<int>(qBound<double>(0.0, double(part) * 100.0 / double(whole), 100.0));
}

// Lets a progress report through only when it says something new. A transfer of megabytes arrives in
// thousands of pieces, and every report crosses two threads to reach the screen.
class ProgressReports
{
public:
    bool fileChanged(const QString &file, int percent)
    {
        const auto found = m_filePercent.constFind(file);
        if (found != m_filePercent.constEnd() && found.value() == percent)
            return false;
        m_filePercent.insert(file, percent);
        return true;
    }
    void forgetFile(const QString &file) { m_filePercent.remove(file); }
    bool totalChanged(int filesCompleted, int filesTotal, int percent, const QStringList &currentFiles)
    {
        const auto total = std::make_tuple(filesCompleted, filesTotal, percent, currentFiles);
        if (m_totalReported && total == m_total)
            return false;
        m_total = total;
        m_totalReported = true;
        return true;
    }

private:
    QHash<QString, int> m_filePercent;
    std::tuple<int, int, int, QStringList> m_total;
    bool m_totalReported = false;
};

} // namespace Web
} // namespace Quelto
