#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVector>

class QFontMetricsF;

// The distance ruler of the inspection screen's status bar (QML "DistanceScale").
class CDistanceScaleItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double minimumRange READ minimumRange WRITE setMinimumRange NOTIFY minimumRangeChanged)
    Q_PROPERTY(double maximumRange READ maximumRange WRITE setMaximumRange NOTIFY maximumRangeChanged)
    Q_PROPERTY(double textTickRange READ textTickRange WRITE setTextTickRange NOTIFY textTickRangeChanged)
    Q_PROPERTY(double tickRange READ tickRange WRITE setTickRange NOTIFY tickRangeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY unitChanged)

public:
    static constexpr double LineWidth = 2.0;
    static constexpr double TickLength = 8.0;

    struct Label
    {
        QRectF box;
        int alignment = 0;
        QString text;
    };
    struct Layout
    {
        QLineF baseline;
        QVector<QLine> ticks; // the last one is the end tick
        QVector<Label> labels;
    };

    explicit CDistanceScaleItem(QQuickItem *parent = nullptr);

    double minimumRange() const { return m_minimumRange; }
    void setMinimumRange(double value);
    double maximumRange() const { return m_maximumRange; }
    void setMaximumRange(double value);
    double textTickRange() const { return m_textTickRange; }
    void setTextTickRange(double value);
    double tickRange() const { return m_tickRange; }
    void setTickRange(double value);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QString unit() const { return m_unit; }
    void setUnit(const QString &unit);

    // What paint draws into rect. Never loops endlessly: a zero, negative or not finite width,
    // range or step draws only what can be drawn, and at most one tick or label per pixel.
    Layout layout(const QRectF &rect, const QFontMetricsF &metrics) const;

    void paint(QPainter *painter) override;

signals:
    void minimumRangeChanged();
    void maximumRangeChanged();
    void tickRangeChanged();
    void textTickRangeChanged();
    void colorChanged();
    void fontChanged();
    void unitChanged();

private:
    double m_minimumRange = 0.0;
    double m_maximumRange = 0.0;
    double m_textTickRange = 10.0;
    double m_tickRange = 5.0;
    QColor m_color = Qt::white;
    QFont m_font;
    QString m_unit;
};
