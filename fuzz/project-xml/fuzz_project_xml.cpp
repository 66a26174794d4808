// Feeds arbitrary bytes to the project.xml reader in both modes. Whatever it accepts must survive
// being saved and read again: a project that opens but cannot be reopened after a save is lost, and
// a photo that forgets which camera file it came from is downloaded a second time.
#include "projectxml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CProjectXmlReader reader;
    reader.readData(bytes, true);
    const SurveyProjectPtr project = reader.readData(bytes, false);
    if (!project)
        return 0;
    for (const SurveyPtr &survey : project->surveys()) {
        for (const SurveyPhotoPtr &photo : survey->photos()) {
            if (!isProjectMediaPath(photo->path()))
                abort();
        }
        for (const SurveyVideoPtr &video : survey->videos()) {
            if (!isProjectMediaPath(video->path()))
                abort();
        }
    }
    CProjectXmlWriter writer;
    const QByteArray written = writer.toByteArray(project);
    CProjectXmlReader again;
    const SurveyProjectPtr reread = again.readData(written, false);
    if (!reread || again.error() != ProjectTypes::ProjectErrorNone || reread->surveys().size() != project->surveys().size())
        abort();
    // Where a medium came from on the camera decides whether its camera file counts as on the
    // tablet: a save must keep it as read.
    for (int s = 0; s < project->surveys().size(); ++s) {
        const QVector<SurveyPhotoPtr> before = project->surveys().at(s)->photos();
        const QVector<SurveyPhotoPtr> after = reread->surveys().at(s)->photos();
        if (before.size() != after.size())
            abort();
        for (int p = 0; p < before.size(); ++p) {
            if (before.at(p)->cameraOrigin() != after.at(p)->cameraOrigin())
                abort();
        }
    }
    return 0;
}
