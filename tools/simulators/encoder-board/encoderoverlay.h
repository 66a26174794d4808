#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace Gv {
namespace Simulators {

// The JSON board's overlay: text and picture objects under handles the board hands out, and the
// overlay's on/off state. Commands arrive as the objects of a request's "commands" array.
class EncoderOverlay
{
public:
    // The "result" codes the board answers with; only 0 means success.
    enum Result {
        ResultOk = 0,
        ResultUnknownCommand = 1,
        ResultBadParams = 2,
        ResultUnknownHandle = 3,
        ResultFailed = 4, // the fault switch that fails every command
    };

    struct Text
    {
        qint64 handle = 0;
        int x = 0;
        int y = 0;
        int z = 0;
        QString font;
        int fontSize = 0;
        QString textColor;
        QString backgroundColor;
        bool visible = false;
        QString text;
    };

    struct Image
    {
        qint64 handle = 0;
        int x = 0;
        int y = 0;
        int z = 0;
        bool visible = false;
        QString fillColor;
        int width = 0;  // of the PNG as sent
        int height = 0;
        int pngBytes = 0;
    };

    // Runs one command and returns the board's result object for it: {"result": 0} and, after a
    // create, "handle"; a failure carries an "error" text as well.
    QJsonObject execute(const QJsonValue &command);

    bool isEnabled() const { return m_enabled; }
    QList<Text> texts() const { return m_texts.values(); }
    QList<Image> images() const { return m_images.values(); }
    // Forgets every object and switches the overlay off, as a board that powers up.
    void reset();
    // Takes every picture away (a board whose clear removes them too).
    void clearPictures() { m_images.clear(); }
    // The handle the next object gets after a reset (1 unless set): boards hand out 64-bit handles.
    void setFirstHandle(qint64 handle) { m_firstHandle = handle; }
    // The handle of the object the last successful create made; 0 before any.
    qint64 lastCreatedHandle() const { return m_lastCreatedHandle; }

    // {"enabled", "texts": [...], "images": [...]}. Each text also names the row and column it
    // stands on in a frame of that height (-1 when it is off the grid).
    QJsonObject toJson(int frameHeight) const;

    static QJsonObject failure(Result result, const QString &error);

private:
    qint64 m_firstHandle = 1;
    qint64 m_nextHandle = 1;
    qint64 m_lastCreatedHandle = 0;
    QMap<qint64, Text> m_texts;
    QMap<qint64, Image> m_images;
    bool m_enabled = false;
};

} // namespace Simulators
} // namespace Gv
