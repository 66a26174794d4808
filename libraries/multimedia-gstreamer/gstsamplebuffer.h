#pragma once

#include <gst/gst.h>

#include "ryngstmultimedia_global.h"

#include <QAbstractVideoBuffer>

namespace Ryn {
namespace GStreamer {

// Presents the buffer of one GStreamer sample to Qt without copying. Owns one reference to the
// sample, released when the last QVideoFrame over it goes away.
//
// Built with a plane layout, the buffer hands Qt the exact address and stride of every plane, so
// streams whose planes are padded (odd heights, aligned chroma rows) are not shown skewed; built
// with a luma stride only, Qt derives the planes itself.
class RYNGSTMULTIMEDIA_EXPORT CGstSampleBuffer : public QAbstractPlanarVideoBuffer
{
public:
    struct PlaneLayout
    {
        int planeCount = 0;
        int offset[3] = {0, 0, 0};
        int stride[3] = {0, 0, 0};
        // Rows of each plane, used to check that the mapped buffer holds every plane.
        int rows[3] = {0, 0, 0};
    };

    // Takes over the caller's reference to sample.
    CGstSampleBuffer(GstSample *sample, int bytesPerLine);
    CGstSampleBuffer(GstSample *sample, const PlaneLayout &layout);
    ~CGstSampleBuffer() override;

    CGstSampleBuffer(const CGstSampleBuffer &) = delete;
    CGstSampleBuffer &operator=(const CGstSampleBuffer &) = delete;

    // The sample shown, still owned by this buffer; for reading its time stamps and metadata.
    GstSample *sample() const { return m_sample; }

    MapMode mapMode() const override;
    // Read-only mapping only, and only while not mapped; anything else gives null.
    uchar *map(MapMode mode, int *numBytes, int *bytesPerLine) override;
    int map(MapMode mode, int *numBytes, int bytesPerLine[4], uchar *data[4]) override;
    void unmap() override;

private:
    bool mapBuffer(MapMode mode);

    GstMapInfo m_mapInfo;
    GstSample *m_sample = nullptr;
    GstBuffer *m_buffer = nullptr;
    int m_bytesPerLine = 0;
    MapMode m_mapMode = NotMapped;
    PlaneLayout m_layout;
};

} // namespace GStreamer
} // namespace Ryn
