/*
 * Feeds the photo editor's views from two flat list models, one handing out the drawing objects
 * themselves and one pairing colours with display names. A single colour table is the source of
 * both colour lists: photoEditorColors() and photoEditorColorNames() walk it in the same order, so
 * row n of one belongs to row n of the other when both go to setColors(). For another language
 * only the names are fetched again and passed to setNames(), which keeps rows and colours in
 * place.
 */
#include "drawingobjectmodels.h"

#include "photoeditorservices.h"

namespace {

constexpr Qt::ItemFlags ItemFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;

struct ColorEntry
{
    const char *color;
    const char *key;
    const char *name;
};

// translation-table: Txt Halvorstead.Peerscope.App.PhotoEditorScreen
const ColorEntry EditorColors[] = {
    {"#00000000", "ColorNone", "None"},
    {"#FFFFFF", "ColorWhite", "White"},
    {"#FFFF00", "ColorYellow", "Yellow"},
    {"#FF8000", "ColorOrange", "Orange"},
    {"#FF0000", "ColorRed", "Red"},
    {"#A349A4", "ColorPurple", "Purple"},
    {"#00FFFF", "ColorCyan", "Cyan"},
    {"#00FF00", "ColorGreen", "Green"},
    {"#000080", "ColorBlue", "Blue"},
    {"#000000", "ColorBlack", "Black"},
};

} // namespace

QVector<QColor> photoEditorColors()
{
    // The lambda runs on the first call only; later calls return a cheap, implicitly shared copy.
    static const QVector<QColor> colors = [] {
        QVector<QColor> built;
        for (const ColorEntry &entry : EditorColors) {
            QColor color;
            // Eight digits are read as alpha first, so "#00000000" is fully transparent, while the
            // six-digit entries come out opaque.
            color.setNamedColor(QString::fromLatin1(entry.color));
            built.append(color);
        }
        return built;
    }();
    return colors;
}

QVector<QString> photoEditorColorNames()
{
    // Built anew on each call, unlike the colours, because the texts depend on the language.
    QVector<QString> names;
    for (const ColorEntry &entry : EditorColors)
        names.append(photoEditorText(QString::fromLatin1(entry.key), QString::fromLatin1(entry.name)));
    return names;
}

CDrawingObjectModel::CDrawingObjectModel(QObject *parent)
    : CAbstractListModel(parent)
{
}

QVariant CDrawingObjectModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_items.size() || role != RoleObject)
        return QVariant();
    // The raw pointer does not keep the object alive; the shared pointer in m_items does.
    return QVariant::fromValue(static_cast<QObject *>(m_items.at(row).get()));
}

Qt::ItemFlags CDrawingObjectModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return ItemFlags;
}

QHash<int, QByteArray> CDrawingObjectModel::roleNames() const
{
    return {{RoleObject, QByteArrayLiteral("modelData_Object")}};
}

CColorModel::CColorModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int CColorModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return m_colors.size();
}

QVariant CColorModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_colors.size())
        return QVariant();
    if (role == RoleColor)
        return m_colors.at(row);
    // value() yields an empty name when there are fewer names than colours, where at() would be
    // out of range.
    if (role == RoleName)
        return m_names.value(row);
    return QVariant();
}

Qt::ItemFlags CColorModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return ItemFlags;
}

QHash<int, QByteArray> CColorModel::roleNames() const
{
    return {{RoleColor, QByteArrayLiteral("modelData_Color")}, {RoleName, QByteArrayLiteral("modelData_Name")}};
}

void CColorModel::setColors(const QVector<QColor> &colors, const QVector<QString> &names)
{
    beginResetModel();
    m_colors = colors;
    m_names = names;
    endResetModel();
}

void CColorModel::setNames(const QVector<QString> &names)
{
    if (names == m_names)
        return;
    m_names = names;
    // An empty model has no valid index to announce. With ten colours the range is rows 0 to 9.
    if (!m_colors.isEmpty())
        emit dataChanged(index(0), index(m_colors.size() - 1), {RoleName});
}
