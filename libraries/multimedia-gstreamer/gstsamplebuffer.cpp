/*
 * Gives Qt read access to the pixels of a GStreamer sample in place. Both map calls go through one
 * private step that maps the sample's buffer and records that state, and unmap reverses it. Only
 * one mapping exists at a time, and the pointers handed out hold until unmap.
 */
#include "gstsamplebuffer.h"

namespace Ryn {
namespace GStreamer {

CGstSampleBuffer::CGstSampleBuffer(GstSample *sample, int bytesPerLine)
    : QAbstractPlanarVideoBuffer(NoHandle)
    , m_mapInfo()
    , m_sample(sample)
    , m_bytesPerLine(bytesPerLine)
{
}

CGstSampleBuffer::CGstSampleBuffer(GstSample *sample, const PlaneLayout &layout)
    : QAbstractPlanarVideoBuffer(NoHandle)
    , m_mapInfo()
    , m_sample(sample)
    , m_bytesPerLine(layout.stride[0])
    , m_layout(layout)
{
}

CGstSampleBuffer::~CGstSampleBuffer()
{
    // Unmapping comes first: m_buffer is borrowed from the sample and may die with it.
    unmap();
    if (m_sample)
        gst_mini_object_unref(GST_MINI_OBJECT_CAST(m_sample));
}

QAbstractVideoBuffer::MapMode CGstSampleBuffer::mapMode() const
{
    return m_mapMode;
}

bool CGstSampleBuffer::mapBuffer(MapMode mode)
{
    if (mode != ReadOnly || m_mapMode != NotMapped || !m_sample)
        return false;
    if (!m_buffer)
        m_buffer = gst_sample_get_buffer(m_sample);
    // On failure m_mapMode stays NotMapped, so the destructor does not unmap what was never
    // mapped.
    if (!m_buffer || !gst_buffer_map(m_buffer, &m_mapInfo, GST_MAP_READ))
        return false;
    m_mapMode = ReadOnly;
    return true;
}

uchar *CGstSampleBuffer::map(MapMode mode, int *numBytes, int *bytesPerLine)
{
    if (!mapBuffer(mode))
        return nullptr;
    if (numBytes)
        *numBytes = static_cast<int>(m_mapInfo.size);
    if (bytesPerLine)
        *bytesPerLine = m_bytesPerLine;
    return m_mapInfo.data;
}

int CGstSampleBuffer::map(MapMode mode, int *numBytes, int bytesPerLine[4], uchar *data[4])
{
    // Without a layout one plane is reported, from which Qt works out the others.
    if (m_layout.planeCount <= 0) {
        uchar *bits = map(mode, numBytes, bytesPerLine);
        data[0] = bits;
        return bits ? 1 : 0;
    }
    if (!mapBuffer(mode))
        return 0;
    // A buffer smaller than its stream's layout would let readers run past its end.
    const qint64 size = static_cast<qint64>(m_mapInfo.size);
    // With offset 76800, stride 160 and 120 rows a plane ends at 96000, so the mapping must hold
    // at least that many bytes.
    for (int plane = 0; plane < m_layout.planeCount; ++plane) {
        const qint64 end = qint64(m_layout.offset[plane]) + qint64(m_layout.stride[plane]) * m_layout.rows[plane];
        if (m_layout.offset[plane] < 0 || m_layout.stride[plane] <= 0 || end > size) {
            // Undoes mapBuffer, or later map calls would be refused as already mapped.
            unmap();
            return 0;
        }
    }
    if (numBytes)
        *numBytes = static_cast<int>(size);
    for (int plane = 0; plane < m_layout.planeCount; ++plane) {
        bytesPerLine[plane] = m_layout.stride[plane];
        data[plane] = m_mapInfo.data + m_layout.offset[plane];
    }
    return m_layout.planeCount;
}

void CGstSampleBuffer::unmap()
{
    if (m_mapMode == NotMapped)
        return;
    gst_buffer_unmap(m_buffer, &m_mapInfo);
    m_mapMode = NotMapped;
}

} // namespace GStreamer
} // namespace Ryn
