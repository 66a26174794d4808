#pragma once

// A project as an inspector's tablet holds it after months of work, for the benches of the project
// store and the survey gallery: surveys of 40 photos and 10 videos, filed from the camera (their
// records carry the camera file they came from, downloaded) but for every tenth photo, which the
// tablet took.

#include "surveyproject.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace GvBench {

constexpr int PhotosPerSurvey = 40;
constexpr int VideosPerSurvey = 10;

inline QString generatedMediaName(const char *folder, int survey, int item, const char *suffix)
{
    return QStringLiteral("%1/2024-05-06_10-%2_%3.%4")
        .arg(QLatin1String(folder))
        .arg(survey, 4, 10, QLatin1Char('0'))
        .arg(item, 4, 10, QLatin1Char('0'))
        .arg(QLatin1String(suffix));
}

// The camera file a generated medium came from: the camera's own numbering, which starts again
// after 9999, and a survey a day.
inline CCameraOrigin generatedOrigin(int survey, int item, bool video)
{
    const int number = (survey * (PhotosPerSurvey + VideosPerSurvey) + item) % 10000;
    const QDateTime taken(QDate(2019, 1, 1).addDays(survey), QTime(10, 0).addSecs(item * 30));
    return CCameraOrigin{QStringLiteral("%1_%2.%3")
                             .arg(video ? QLatin1String("MOV") : QLatin1String("IMG"))
                             .arg(number, 4, 10, QLatin1Char('0'))
                             .arg(video ? QLatin1String("MP4") : QLatin1String("JPG")),
                         video ? 48211000 + item : 2457000 + item,
                         taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
}

// At least one survey; cameraOrigins false gives the bare records of a tablet without a camera.
inline SurveyProjectPtr generatedProject(int media, bool cameraOrigins = true)
{
    auto project = std::make_shared<CSurveyProject>(QStringLiteral("Bench"), QStringLiteral("en_US"), 1);
    const int surveys = qMax(1, media / (PhotosPerSurvey + VideosPerSurvey));
    for (int s = 0; s < surveys; ++s) {
        auto survey = std::make_shared<CSurvey>();
        survey->setType(s % 10 == 0 ? ProjectTypes::SurveyTypeManhole : ProjectTypes::SurveyTypeSection);
        survey->setManholeName(QStringLiteral("MH%1").arg(s));
        survey->setUpstreamManhole(QStringLiteral("MH%1").arg(s));
        survey->setDownstreamManhole(QStringLiteral("MH%1").arg(s + 1));
        survey->setOperatorName(QStringLiteral("Operator"));
        survey->setInspectedLength(12.5 + s);
        survey->setComment(s % 3 == 0 ? QStringLiteral("Root intrusion at joint") : QString());
        for (int p = 0; p < PhotosPerSurvey; ++p) {
            auto photo = std::make_shared<CSurveyPhoto>(generatedMediaName("Photos", s, p, "jpg"),
                                                        p % 2 ? QStringLiteral("Crack, 2 o'clock") : QString(),
                                                        16.3725 + p * 1e-5, 48.2082, 171.5);
            if (cameraOrigins && p % 10 != 9)
                photo->setCameraOrigin(generatedOrigin(s, p, false));
            survey->addPhoto(photo);
        }
        for (int v = 0; v < VideosPerSurvey; ++v) {
            auto video = std::make_shared<CSurveyVideo>(generatedMediaName("Videos", s, v, "mp4"), QString());
            if (cameraOrigins)
                video->setCameraOrigin(generatedOrigin(s, PhotosPerSurvey + v, true));
            survey->addVideo(video);
        }
        project->addSurvey(survey);
    }
    return project;
}

} // namespace GvBench
