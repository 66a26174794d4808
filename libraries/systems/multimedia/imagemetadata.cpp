/*
 * Keeps a capture's comment, time and position in one reference-counted record that copies share.
 * Getters read through a const pointer and leave it shared; setters use the non-const one, which
 * first gives the object its own record if others hold it. Equality compares record addresses, so
 * two new objects differ.
 */
#include "multimedia/imagemetadata.h"

#include <limits>

namespace Ryn {
namespace Multimedia {

class CImageMetaDataPrivate : public QSharedData
{
public:
    QString comment;
    QDateTime timeStamp;
    // NaN marks a coordinate not yet set, since 0 is a real position.
    double altitude = std::numeric_limits<double>::quiet_NaN();
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double longitude = std::numeric_limits<double>::quiet_NaN();
    bool hasValidCoordinates = false;
};

CImageMetaData::CImageMetaData()
    : d(new CImageMetaDataPrivate)
{
}

// Defaulted here, where the private class is complete: QSharedDataPointer needs the full type to
// copy or delete it.
CImageMetaData::CImageMetaData(const CImageMetaData& other) = default;
CImageMetaData& CImageMetaData::operator=(const CImageMetaData& other) = default;
CImageMetaData::~CImageMetaData() = default;

QString CImageMetaData::comment() const
{
    return d->comment;
}

void CImageMetaData::setComment(const QString& comment)
{
    d->comment = comment;
}

QDateTime CImageMetaData::timeStamp() const
{
    return d->timeStamp;
}

void CImageMetaData::setTimeStamp(const QDateTime& timeStamp)
{
    d->timeStamp = timeStamp;
}

double CImageMetaData::altitude() const
{
    return d->altitude;
}

void CImageMetaData::setAltitude(double altitude)
{
    // Even an unchanged value detaches a shared record: after b = a, b.setAltitude(a.altitude())
    // leaves a != b.
    d->altitude = altitude;
    d->hasValidCoordinates = true;
}

double CImageMetaData::latitude() const
{
    return d->latitude;
}

void CImageMetaData::setLatitude(double latitude)
{
    d->latitude = latitude;
    d->hasValidCoordinates = true;
}

double CImageMetaData::longitude() const
{
    return d->longitude;
}

void CImageMetaData::setLongitude(double longitude)
{
    d->longitude = longitude;
    d->hasValidCoordinates = true;
}

bool CImageMetaData::hasValidCoordinates() const
{
    return d->hasValidCoordinates;
}

void CImageMetaData::clear()
{
    // Assigning a fresh record detaches from the other owners.
    d = new CImageMetaDataPrivate;
}

bool CImageMetaData::operator==(const CImageMetaData& other) const
{
    return d.constData() == other.d.constData();
}

} // namespace Multimedia
} // namespace Ryn
