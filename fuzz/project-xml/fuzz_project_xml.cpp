// Feeds arbitrary bytes to the project.xml reader in both modes. Whatever it accepts must survive
// being saved and read again: a project that opens but cannot be reopened after a save is lost.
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
    return 0;
}
