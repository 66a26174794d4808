/*
 * Provides one survey project in two forms, as the raw bytes of files in the source tree and as
 * objects built in memory, so that what is read from a file or written to one can be compared with
 * known values. Nothing is shared between calls: each builds its result anew, so a test may change
 * what it gets.
 */
#pragma once

#include "surveyproject.h"
#include "testsupport.h"

#include <QFile>
#include <QTimeZone>

#include <limits>

namespace ProjectTestData {

// The path leads into the source tree, so the tests need that tree when they run.
inline QString fixturePath(const QString &name)
{
    return GvTest::sourceDir() + QStringLiteral("/tests/app/surveyprojects/data/") + name;
}

// A file that can't be opened gives an empty array, just as an empty file does.
inline QByteArray fixture(const QString &name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The project that data/project-v2.xml describes.
inline SurveyProjectPtr mainStreetProject()
{
    // NaN stands for a number that isn't there, such as the position of the second photo. NaN
    // never equals itself, so comparing such fields needs isnan().
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The section names its two ends, MH1 and MH2, while the manhole below carries MH2 as its own
    // name. Name fields that don't apply hold marker texts, which would stand out if they reached
    // a file.
    auto section = std::make_shared<CSurvey>(
        QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")),
        QVector<SurveyPhotoPtr>{std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/a.jpg"), QStringLiteral("crack <3>"),
                                                               16.3725, 48.2082, -0.9876543),
                                std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/b.png"), QString(), nan, nan, nan)},
        QVector<SurveyVideoPtr>{std::make_shared<CSurveyVideo>(QStringLiteral("Videos/v.mp4"), QString()),
                                std::make_shared<CSurveyVideo>(QStringLiteral("Videos/w.mp4"), QStringLiteral("joint"))},
        QStringLiteral("not written"), QStringLiteral("MH1"), QStringLiteral("MH2"), QString(), QStringLiteral("Anna"),
        QString(), QDateTime(QDate(2024, 5, 6), QTime(8, 0), Qt::UTC), 12.5, 1, 1);
    // Here the time has an offset of 7200 seconds, so 10:00 is 08:00 UTC; the section above has a
    // plain UTC time.
    auto manhole = std::make_shared<CSurvey>(
        QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")), QVector<SurveyPhotoPtr>(),
        QVector<SurveyVideoPtr>(), QStringLiteral("MH2"), QStringLiteral("up, not written"),
        QStringLiteral("down, not written"), QStringLiteral("L1"), QString(), QStringLiteral("deep"),
        QDateTime(QDate(2024, 5, 7), QTime(10, 0), Qt::OffsetFromUTC, 7200), nan, 3, 0);
    // The "&" in the name, like the "<3>" in the first photo's text, has to be escaped in XML.
    return std::make_shared<CSurveyProject>(QUuid::fromString(QStringLiteral("0e040499-1277-2820-0008-27e2da893ae2")),
                                            QVector<SurveyPtr>{section, manhole}, QStringLiteral("Main & Side Street"),
                                            QString(), QStringLiteral("de_AT"),
                                            QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC), 2);
}

} // namespace ProjectTestData
