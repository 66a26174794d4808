/*
 * Finds the key of the inspection screen for a type of camera system by searching a fixed table
 * row by row; several types can share one screen.
 */
#include "inspectionscreens.h"

#include <QVector>

namespace {

using Ryn::CommunicationTypes;

struct InspectionScreenRow
{
    CommunicationTypes::SystemFamily family;
    QVector<CommunicationTypes::SystemType> types;
    const char *screenKey;
};

const QVector<InspectionScreenRow> &inspectionScreenTable()
{
    // Built on the first call and kept for the life of the process, so the reference returned
    // stays valid.
    static const QVector<InspectionScreenRow> table = {
        {CommunicationTypes::SystemFamilyPeerscope,
         {CommunicationTypes::SystemTypeYQA, CommunicationTypes::SystemTypeYQB, CommunicationTypes::SystemTypeYQB2},
         "YQInspectionScreen"},
        {CommunicationTypes::SystemFamilyBurrowhelm, {CommunicationTypes::SystemTypeBurrowhelm}, "BHInspectionScreen"},
        {CommunicationTypes::SystemFamilyKestro, {CommunicationTypes::SystemTypeKestro}, "KestroInspectionScreen"},
        {CommunicationTypes::SystemFamilyRillcam, {CommunicationTypes::SystemTypeRillcam}, "XWInspectionScreen"},
    };
    return table;
}

} // namespace

QString inspectionScreenKey(CommunicationTypes::SystemType type)
{
    for (const InspectionScreenRow &row : inspectionScreenTable()) {
        // The first row that lists the type wins: SystemTypeYQB2 is the third type of the first
        // row and gives "YQInspectionScreen".
        if (row.types.contains(type))
            return QString::fromLatin1(row.screenKey);
    }
    return QString();
}
