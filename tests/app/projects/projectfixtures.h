#pragma once

// Projects on disk as a tablet in use holds them: for the suites that start the whole application.

#include "manholexml.h"
#include "projectxml.h"
#include "surveyproject.h"
#include "testsupport.h"

#include <QDir>
#include <QGeoCoordinate>

namespace ProjectFixtures {

// A project with surveys and photos under root, with a manhole list around position.
inline bool writeProject(const QString &root, const QString &name, const QVector<SurveyPtr> &surveys,
                         const ManholeList &manholes, int photoCount)
{
    const QString folder = root + sanitizeDirectoryName(name);
    if (!createMediaDirectories(folder))
        return false;
    auto project = std::make_shared<CSurveyProject>(name, QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric);
    project->setSurveys(surveys);
    for (int i = 0; i < photoCount; ++i) {
        if (!GvTest::writeFile(folder + QStringLiteral("Photos/p%1.jpg").arg(i), QByteArray(200 * 1024, 'p')))
            return false;
    }
    CProjectXmlWriter writer;
    if (!writer.write(project, folder + ProjectFileName))
        return false;
    return manholes.isEmpty() || writeManholeFile(manholes, folder);
}

inline SurveyPtr section(const QString &upstream, const QString &downstream, double length)
{
    auto survey = std::make_shared<CSurvey>();
    survey->setUpstreamManhole(upstream);
    survey->setDownstreamManhole(downstream);
    survey->setInspectedLength(length);
    survey->setOperatorName(QStringLiteral("Anna Berger"));
    return survey;
}

inline SurveyPtr manholeSurvey(const QString &name)
{
    auto survey = std::make_shared<CSurvey>();
    survey->setType(ProjectTypes::SurveyTypeManhole);
    survey->setManholeName(name);
    survey->setComment(QStringLiteral("Cover cracked"));
    return survey;
}

// Manholes at the given distances north-east of position, one without a position.
inline ManholeList manholesAround(const QGeoCoordinate &position)
{
    return {CGeoManhole(QStringLiteral("MH-103"), position.atDistanceAndAzimuth(86, 120)),
            CGeoManhole(QStringLiteral("MH-101"), position.atDistanceAndAzimuth(14, 30)),
            CGeoManhole(QStringLiteral("MH-104"), QGeoCoordinate()),
            CGeoManhole(QStringLiteral("MH-102"), position.atDistanceAndAzimuth(42, 250))};
}

} // namespace ProjectFixtures
