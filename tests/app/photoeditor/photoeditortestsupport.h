#pragma once

#include "testsupport.h"
#include "uiqmlresources.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <QVector>


namespace PhotoEditorTest {

// The two Roboto faces from the program's resources, as the UI engine registers them.
inline bool registerRobotoFonts()
{
    gvInitUiQmlResources();
    const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Regular.ttf"));
    const int bold = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Bold.ttf"));
    return regular >= 0 && bold >= 0;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every value of the JPEG's quantization tables (DQT segments); all 1 at quality 100.
inline QVector<int> jpegQuantizationValues(const QByteArray &jpeg)
{
    QVector<int> values;
    int i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg.at(i)) == 0xFF) {
        const uchar marker = uchar(jpeg.at(i + 1));
        const int length = (uchar(jpeg.at(i + 2)) << 8) | uchar(jpeg.at(i + 3));
        if (marker == 0xDA) // start of scan: the tables come before it
            break;
        if (marker == 0xDB) {
            int p = i + 4;
            const int end = i + 2 + length;
            while (p < end) {
                const bool sixteenBit = (uchar(jpeg.at(p)) >> 4) != 0;
                ++p;
                for (int k = 0; k < 64 && p < end; ++k) {
                    values.append(sixteenBit ? (uchar(jpeg.at(p)) << 8) | uchar(jpeg.at(p + 1)) : uchar(jpeg.at(p)));
                    p += sixteenBit ? 2 : 1;
                }
            }
        }
        i += 2 + length;
    }
    return values;
}

// A photo-like picture: smooth gradients with some texture, no flat areas.
inline QImage generatedPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255) / width;
            const int g = (y * 255) / height;
            const int b = 128 + ((x / 7 + y / 11) % 32) * 3;
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// The largest difference of any colour channel between two pixels.
inline int channelDifference(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
}

struct ImageDifference
{
    double mean = 0;        // mean of the per-pixel largest channel difference
    double outliers = 0;    // share of pixels whose difference exceeds the limit
};

inline ImageDifference compareImages(const QImage &a, const QImage &b, const QRect &area, int limit)
{
    ImageDifference result;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    qint64 over = 0;
    qint64 count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const QRgb *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int d = channelDifference(l[x], r[x]);
            sum += d;
            if (d > limit)
                ++over;
            ++count;
        }
    }
    if (count > 0) {
        result.mean = double(sum) / count;
        result.outliers = double(over) / count;
    }
    return result;
}

// The names in folder, hidden files and temporaries included.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace PhotoEditorTest
