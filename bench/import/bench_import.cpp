// Times a media import of generated photos and videos (every byte written, nothing sparse) through
// the media-import service: scan in mapping mode, then import; beside `cp -r` of the same folder
// in the same run. Rounds alternate which copy goes first; the page cache is flushed (sync) before
// each copy, and each copy is timed twice: until it returns, and until its data is on the disk.
//
// bench_import [work folder] [megabytes (2048)] [rounds (5)] [card folder]
// A card folder on another file system (/dev/shm) times the copy a real card takes: through the
// buffer, as the kernel cannot copy across file systems.
#include "benchpairs.h"
#include "mediaimport.h"
#include "mediaimportservice.h"
#include "mediascan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

struct Timing
{
    double returnedMs = 0;
    double onDiskMs = 0;
};

class Noise
{
public:
    // Under the xor-shifts in fill() a state of zero would stay zero and give nothing but zero
    // bytes, so the + 1 keeps even seed 0 away from it. The same seed gives the same bytes again.
    explicit Noise(quint64 seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }

    void fill(char *data, qint64 size)
    {
        qint64 i = 0;
        for (; i + 8 <= size; i += 8) {
            m_state ^= m_state << 13;
            m_state ^= m_state >> 7;
            m_state ^= m_state << 17;
            memcpy(data + i, &m_state, 8);
        }
        // The tail takes bytes of the last state without stepping it. With size 11 the loop above
        // wrote bytes 0 to 7, and bytes 8, 9 and 10 take the three lowest bytes of that same
        // state.
        for (; i < size; ++i)
            data[i] = char(m_state >> (8 * (i % 8)));
    }

private:
    quint64 m_state;
};

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length field counts its own four bytes and the four of the type: the 100-byte mvhd payload
// below gets length 108. The type must have at least four characters, as exactly four are read.
QByteArray atom(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// ftyp and moov with a rotated track header, then the header of an mdat of mdatSize bytes.
QByteArray clipHeader(qint64 mdatSize)
{
    // Version, flags and the fields before the matrix, 40 bytes, all zero. With the 36 bytes of
    // the matrix and 8 of width and height the payload is the 84 bytes of a version 0 track
    // header, so a parser finds the matrix at its fixed offset.
    QByteArray tkhd(4 + 20 + 16, '\0');
    // A quarter turn: 0x00010000 is 1 and 0xFFFF0000 is -1 in 16.16 fixed point. The last entry is
    // in 2.30 fixed point, where 0x40000000 is 1.
    for (quint32 value : {0u, 0x00010000u, 0u, 0xFFFF0000u, 0u, 0u, 0u, 0u, 0x40000000u})
        tkhd += be32(value);
    tkhd += be32(1920u << 16) + be32(1080u << 16);
    const QByteArray ftyp = atom("ftyp", QByteArray("isom") + be32(512) + QByteArray("isomiso2avc1mp41"));
    const QByteArray moov = atom("moov", atom("mvhd", QByteArray(100, '\0'))
                                             + atom("trak", atom("tkhd", tkhd) + atom("mdia", QByteArray(24, '\0'))));
    // The payload of mdat is left to the caller. Its length field has 32 bits, so 8 + mdatSize has
    // to stay below 4 GiB; generate() asks for 139 MiB at most.
    return ftyp + moov + be32(quint32(8 + mdatSize)) + QByteArray("mdat");
}

// Here size is the whole file, header included, and the rest is filled with noise. The caller
// lends block as scratch memory, so that one buffer serves all files; its contents are
// overwritten.
bool writeMedia(const QString &path, const QByteArray &header, qint64 size, quint64 seed, QByteArray &block)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    Noise noise(seed);
    qint64 written = 0;
    if (file.write(header) != header.size())
        return false;
    written += header.size();
    while (written < size) {
        const qint64 n = qMin<qint64>(block.size(), size - written);
        noise.fill(block.data(), n);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

// Photos of 2 to 7 MB in camera folders, a few small PNGs, and every twelfth file a clip of 60 to
// 140 MB whose track header is rotated: about one third of the bytes in photos.
qint64 generate(const QString &folder, qint64 totalBytes, int *fileCount)
{
    QByteArray block(int(4 * MiB), Qt::Uninitialized);
    qint64 bytes = 0;
    int photos = 0;
    int clips = 0;
    // The total is checked before each file, so the result can exceed totalBytes by up to one
    // file. A total of zero or less writes nothing and returns 0.
    for (int n = 0; bytes < totalBytes; ++n) {
        QString path;
        QByteArray header;
        qint64 size = 0;
        // photos does not count the current file yet, so photo numbers 1 to 100 go to 100CAM and
        // number 101 starts 101CAM.
        const QString cameraFolder = QStringLiteral("%1/DCIM/%2CAM/").arg(folder).arg(100 + photos / 100);
        // The clip test has to come first, as both conditions can hold: n = 47 gives 47 % 12 = 11
        // and 47 % 20 = 7, and becomes a clip.
        if (n % 12 == 11) {
            ++clips;
            // Sizes vary but repeat from run to run: the first clip has 60 + 37 = 97 MiB, the
            // second 60 + 74 = 134, the third 60 + 111 % 80 = 91.
            const qint64 media = (60 + (clips * 37) % 80) * MiB;
            header = clipHeader(media);
            size = header.size() + media;
            path = QStringLiteral("%1/VIDEO/CLIP%2.MP4").arg(folder).arg(clips, 4, 10, QLatin1Char('0'));
        } else if (n % 20 == 7) {
            ++photos;
            header = QByteArray("\x89PNG\r\n\x1a\n", 8);
            // From 200 KiB to just under 500 KiB; n = 7 gives 204800 + 55433 = 260233 bytes. Only
            // the signature is PNG, the rest is noise.
            size = 200 * 1024 + (n * 7919) % (300 * 1024);
            path = cameraFolder + QStringLiteral("SHOT%1.png").arg(photos, 4, 10, QLatin1Char('0'));
        } else {
            ++photos;
            header = QByteArray("\xFF\xD8\xFF\xE1", 4);
            size = 2 * MiB + (n * 104729) % (5 * MiB);
            path = cameraFolder + QStringLiteral("IMG_%1.JPG").arg(photos, 4, 10, QLatin1Char('0'));
        }
        // A seed of its own for each file keeps the contents different from one another.
        if (!writeMedia(path, header, size, quint64(n) + 1, block))
            return -1;
        bytes += size;
        ++*fileCount;
    }
    return bytes;
}

// The destination must end in a slash, as the folder names are appended directly. Times of -1 mark
// a failed scan or import; after a failed scan *files is left as it was.
Timing timeImport(CMediaImportService &service, const QString &source, const QString &destination, int *files)
{
    Timing timing;
    QDir().mkpath(destination + QStringLiteral("Photos"));
    QDir().mkpath(destination + QStringLiteral("Videos"));
    const std::shared_ptr<CMediaScan> scan =
        service.startScan(source, destination + QStringLiteral("Photos/"), destination + QStringLiteral("Videos/"));
    // Both waits rely on finished being emitted once the loop runs, since the signal is what ends
    // exec().
    QEventLoop loop;
    QObject::connect(scan.get(), &CMediaScan::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (scan->result() != CMediaScan::Success)
        return Timing{-1, -1};

    // Started only after the scan, so neither figure includes the time for scanning.
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<CMediaImport> run = service.startImport(scan->foundFiles(), scan->destFiles());
    QObject::connect(run.get(), &CMediaImport::finished, &loop, &QEventLoop::quit);
    loop.exec();
    timing.returnedMs = timer.nsecsElapsed() / 1e6;
    ::sync();
    timing.onDiskMs = timer.nsecsElapsed() / 1e6;
    *files = run->completedFiles().size();
    if (run->result() != CMediaImport::Success)
        return Timing{-1, -1};
    return timing;
}

// The destination must not exist yet: cp -r would otherwise put the source folder inside it
// instead of copying to that name. The time includes starting the cp process.
Timing timeCopy(const QString &source, const QString &destination)
{
    Timing timing;
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), source, destination});
    timing.returnedMs = timer.nsecsElapsed() / 1e6;
    ::sync();
    timing.onDiskMs = timer.nsecsElapsed() / 1e6;
    return code == 0 ? timing : Timing{-1, -1};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);

    // Declared at this level so that the temporary folder lives until main returns and is deleted
    // then. It stays null when a work folder is given.
    std::unique_ptr<QTemporaryDir> temporary;
    QString work;
    if (args.size() > 1) {
        work = QDir(args.at(1)).absolutePath();
        QDir().mkpath(work);
    } else {
        temporary.reset(new QTemporaryDir);
        work = temporary->path();
    }
    const qint64 megabytes = args.size() > 2 ? args.at(2).toLongLong() : 2048;
    const int rounds = args.size() > 3 ? qMax(1, args.at(3).toInt()) : GvBench::DefaultPairs;

    // The media get a subfolder of their own in the card folder, so that the removal at the end
    // takes that subfolder and not the folder the user named.
    const QString source = args.size() > 4 ? QDir(args.at(4)).absolutePath() + QStringLiteral("/gv-bench-card")
                                           : work + QStringLiteral("/card");
    int fileCount = 0;
    QElapsedTimer timer;
    timer.start();
    const qint64 bytes = generate(source, megabytes * MiB, &fileCount);
    if (bytes < 0) {
        out << "could not write the media into " << work << "\n";
        return 1;
    }
    ::sync();
    out << "generated " << fileCount << " files, " << bytes / MiB << " MiB in " << source << " ("
        << timer.elapsed() / 1000.0 << " s)\n";

    CMediaImportService service;
    GvBench::PairedFigure returned, onDisk;
    for (int round = 0; round < rounds; ++round) {
        const QString importDest = work + QStringLiteral("/import/");
        const QString copyDest = work + QStringLiteral("/copy");
        int imported = 0;
        Timing import;
        Timing copy;
        for (int turn = 0; turn < 2; ++turn) {
            // Each copy starts on an empty destination with nothing of the other left to write back.
            QDir(importDest).removeRecursively();
            QDir(copyDest).removeRecursively();
            ::sync();
            // Turn 0 runs the import when measuredFirst(round) is true and cp when it is false;
            // turn 1 runs the other one.
            if ((turn == 0) == GvBench::measuredFirst(round))
                import = timeImport(service, source, importDest, &imported);
            else
                copy = timeCopy(source, copyDest);
        }
        // A copy that is fast because it left files out must not count, so the number of imported
        // files has to match too. One bad round ends the whole run.
        if (import.returnedMs < 0 || copy.returnedMs < 0 || imported != fileCount) {
            out << "round " << round + 1 << " failed (imported " << imported << " of " << fileCount << ")\n";
            return 1;
        }
        // Megabytes of 10^6 bytes, unlike the MiB of the argument: 2048 MiB are about 2147 MB, and
        // a copy taking 2000 ms runs at about 1074 MB/s.
        const double mb = bytes / 1e6;
        // Rates go in rather than times, so the larger figure is the faster copy.
        returned.add(mb / (import.returnedMs / 1000), mb / (copy.returnedMs / 1000));
        onDisk.add(mb / (import.onDiskMs / 1000), mb / (copy.onDiskMs / 1000));
        // Each arg() fills the lowest-numbered marker left, so %6 takes the last call although it
        // is printed second.
        out << QStringLiteral("pair %1 (%6 first): import %2 MB/s (%3 MB/s to disk), cp -r %4 MB/s (%5 MB/s to disk)\n")
                   .arg(round + 1)
                   .arg(mb / (import.returnedMs / 1000), 0, 'f', 0)
                   .arg(mb / (import.onDiskMs / 1000), 0, 'f', 0)
                   .arg(mb / (copy.returnedMs / 1000), 0, 'f', 0)
                   .arg(mb / (copy.onDiskMs / 1000), 0, 'f', 0)
                   .arg(GvBench::measuredFirst(round) ? QStringLiteral("import") : QStringLiteral("cp -r"));
        out.flush();
    }
    // The folders made by the run go, while a work folder given by the user stays.
    QDir(source).removeRecursively();
    QDir(work + QStringLiteral("/import")).removeRecursively();
    QDir(work + QStringLiteral("/copy")).removeRecursively();
    out << QStringLiteral("medians of %1 alternating pairs: import %2 MB/s, cp -r %3 MB/s, ratio %4; to disk: import "
                          "%5 MB/s, cp -r %6 MB/s, ratio %7 (ratios: median [min-max] of the per-pair ratios; goal "
                          ">= 0.85)\n%8\n")
               .arg(returned.pairs())
               .arg(returned.medianMeasured(), 0, 'f', 0)
               .arg(returned.medianBare(), 0, 'f', 0)
               .arg(returned.ratioText())
               .arg(onDisk.medianMeasured(), 0, 'f', 0)
               .arg(onDisk.medianBare(), 0, 'f', 0)
               .arg(onDisk.ratioText())
               .arg(GvBench::loadAverageText());
    return 0;
}
