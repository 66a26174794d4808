#pragma once

// What every bench needs to pair a measured side with its bare baseline fairly: the side that runs
// first alternates from pair to pair (a warm cache or a busy neighbour favours neither), and the
// figure is the median of the per-pair ratios with their spread, never a ratio of two medians that
// may come from different pairs.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace GvBench {

// At least this many pairs unless the caller asks for fewer by hand.
const int DefaultPairs = 5;

// True when the measured side (not the bare one) runs first in this pair: the bare side starts.
inline bool measuredFirst(int pair)
{
    return pair % 2 == 1;
}

// The median; for an even count the mean of the two middle values. 0 for none.
inline double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

// The figures of both sides, one pair at a time, and their ratio within each pair.
class PairedFigure
{
public:
    // Drops a pair with a side that gave no figure (negative) or a baseline of zero.
    void add(double measured, double bare)
    {
        if (!std::isfinite(measured) || !std::isfinite(bare) || measured < 0 || bare <= 0)
            return;
        m_measured << measured;
        m_bare << bare;
        m_ratios << measured / bare;
    }
    int pairs() const { return m_ratios.size(); }
    const QVector<double> &ratios() const { return m_ratios; }
    double medianMeasured() const { return median(m_measured); }
    double medianBare() const { return median(m_bare); }
    double medianRatio() const { return median(m_ratios); }
    double minRatio() const { return m_ratios.isEmpty() ? 0 : *std::min_element(m_ratios.begin(), m_ratios.end()); }
    double maxRatio() const { return m_ratios.isEmpty() ? 0 : *std::max_element(m_ratios.begin(), m_ratios.end()); }
    // "1.04 [0.97-1.12]"
    QString ratioText() const
    {
        if (m_ratios.isEmpty())
            return QStringLiteral("(no data)");
        return QStringLiteral("%1 [%2-%3]")
            .arg(medianRatio(), 0, 'f', 2)
            .arg(minRatio(), 0, 'f', 2)
            .arg(maxRatio(), 0, 'f', 2);
    }

private:
    QVector<double> m_measured;
    QVector<double> m_bare;
    QVector<double> m_ratios;
};

// "load average 3.12 2.80 2.41", or empty where the system does not tell: the figures of a busy
// machine are read beside it.
inline QString loadAverageText()
{
    double load[3] = {0, 0, 0};
    FILE *file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return QString();
    const int read = std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]);
    std::fclose(file);
    if (read != 3)
        return QString();
    return QStringLiteral("load average %1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

// Seconds until everything written into the file system that holds the folder is on the disk.
// A download that reports its files only once they are synced did more than one that leaves them in
// the page cache; the bare side's time takes this to match. Negative when it failed.
inline double syncSeconds(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const bool synced = ::syncfs(fd) == 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    ::close(fd);
    return synced ? seconds : -1;
}

} // namespace GvBench
