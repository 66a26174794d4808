#pragma once

#include "rynsystems_global.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QSharedDataPointer>
#include <QString>

namespace Ryn {
namespace Multimedia {

class CImageMetaDataPrivate;

// Metadata that travels with a still-image capture request: comment, time stamp
// and position of the last fix. Implicitly shared; copies compare equal until
// one of them is changed.
class RYNSYSTEMS_EXPORT CImageMetaData
{
    Q_GADGET
    Q_PROPERTY(QString comment READ comment WRITE setComment)
    Q_PROPERTY(QDateTime timeStamp READ timeStamp WRITE setTimeStamp)
    Q_PROPERTY(double altitude READ altitude WRITE setAltitude)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude)

public:
    CImageMetaData();
    CImageMetaData(const CImageMetaData& other);
    CImageMetaData& operator=(const CImageMetaData& other);
    ~CImageMetaData();

    QString comment() const;
    void setComment(const QString& comment);

    QDateTime timeStamp() const;
    void setTimeStamp(const QDateTime& timeStamp);

    double altitude() const;
    void setAltitude(double altitude);
    double latitude() const;
    void setLatitude(double latitude);
    double longitude() const;
    void setLongitude(double longitude);

    // True once any of the three coordinates has been set.
    bool hasValidCoordinates() const;

    // Back to the values of a new object; other owners of the record keep theirs.
    void clear();

    // Identity of the shared record, not equality of the values.
    bool operator==(const CImageMetaData& other) const;
    bool operator!=(const CImageMetaData& other) const { return !(*this == other); }

private:
    QSharedDataPointer<CImageMetaDataPrivate> d;
};

} // namespace Multimedia
} // namespace Ryn

Q_DECLARE_METATYPE(Ryn::Multimedia::CImageMetaData)
