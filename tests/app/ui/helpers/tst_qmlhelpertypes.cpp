/*
 * Runs Qt Test checks on helper types offered to QML: a row selection model, two input validators,
 * a model data accessor, an object list, a distance scale, a rounded rectangle and the
 * registration of such types. Functions ending in _data fill a table, and Qt Test calls the
 * function of the same name once per row, which reads its values with QFETCH. Each test builds its
 * own objects and counts their signals with QSignalSpy, so tests share no objects. The QML type
 * registration is the exception: it is process-wide, done once in registeredTypes(), and
 * settingsEnumsVisibleToQml(), declared after it, relies on it.
 */
#include "helpers/baseselectionmodel.h"
#include "helpers/qmlhelpertypes.h"
#include "helpers/distancescaleitem.h"
#include "helpers/qmlmodeldataaccessor.h"
#include "helpers/rectangleitem.h"
#include "helpers/validators.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <limits>

namespace {

// Smallest concrete selection model: the base class does the selecting, and this class supplies
// the number of rows and the rows that may not be selected. Both are fixed at construction, so
// every signal a test counts comes from a selection call and not from changing rows.
class RowsModel : public CBaseSelectionModel
{
public:
    // With the default empty set every row may be selected.
    explicit RowsModel(int rows, QSet<int> unselectable = {})
        : m_rows(rows)
        , m_unselectable(std::move(unselectable))
    {
    }
    // The parent is ignored, because the rows form a flat list.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return m_rows; }

protected:
    QSet<int> unselectableRows() const override { return m_unselectable; }

private:
    int m_rows;
    QSet<int> m_unselectable;
};

// Reduces a layout to the x position of its ticks, in layout order, so that one comparison covers
// their number, order and place. x1 is enough for a tick that stands upright.
QVector<int> tickXs(const CDistanceScaleItem::Layout &layout)
{
    QVector<int> xs;
    for (const QLine &tick : layout.ticks)
        xs << tick.x1();
    return xs;
}

} // namespace

class TestQmlHelperTypes : public QObject
{
    Q_OBJECT

private slots:
    void selectionByRole()
    {
        // Three rows, none of them barred. 256 equals Qt::UserRole, the first role Qt leaves to
        // applications, and it is the single role this model names for QML.
        RowsModel model(3);
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "modelData_Selected"}}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &CBaseSelectionModel::selectionCountChanged);
        // Selecting row 1 through the role must emit dataChanged once and selectionCountChanged
        // once. The refused calls further down are measured against these two counts.
        QVERIFY(model.setData(model.index(1), true, 256));
        QCOMPARE(model.data(model.index(1), 256), QVariant(true));
        QCOMPARE(model.data(model.index(0), 256), QVariant(false));
        QCOMPARE(changed.count(), 1);
        // Argument 0 of dataChanged is the top-left index, here the row that was just selected.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(count.count(), 1);
        // Same state, wrong role, row out of range: false, nothing emitted.
        QVERIFY(!model.setData(model.index(1), true, 256));
        QVERIFY(!model.setData(model.index(0), true, Qt::DisplayRole));
        // Row 5 lies past the three rows, so the write has to fail without adding to the
        // selection. The count of 1 at the end confirms it.
        QVERIFY(!model.setData(model.index(5), true, 256));
        QVERIFY(!model.data(model.index(5), 256).isValid());
        QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(model.selectionCount(), 1);
        // Reads the count by property name, the way QML does, so a getter that works in C++ but is
        // not exposed as a property would fail here.
        QCOMPARE(model.property("selectionCount").toInt(), 1);
    }

    // The flag given to deselectRow() and clearSelection() decides whether dataChanged is emitted.
    // selectionCountChanged goes out either way, provided that something was really deselected.
    void deselectAndClear()
    {
        RowsModel model(3);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &CBaseSelectionModel::selectionCountChanged);
        model.deselectRow(2, true); // not selected: nothing
        // Neither count can be negative, so a sum of 0 means that both signals stayed silent.
        QCOMPARE(changed.count() + count.count(), 0);

        model.setSelectedRows({0, 2});
        QCOMPARE(changed.count(), 1);
        // Argument 1 is the bottom-right index. A single signal has to reach down to row 2, the
        // highest selected row, instead of one signal per row.
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        model.setSelectedRows({0, 2}); // same set: notified anyway
        QCOMPARE(changed.count(), 2);

        model.deselectRow(2, false);
        QCOMPARE(changed.count(), 2);
        // Two calls of setSelectedRows() and one deselectRow() make three count signals, while
        // dataChanged stays at 2 because the flag was false.
        QCOMPARE(count.count(), 3);
        model.clearSelection(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(count.count(), 4);
        model.clearSelection(true); // empty: nothing
        QCOMPARE(count.count(), 4);
        model.setSelectedRows({1});
        model.selectNone();
        // The count was 2 before; selecting row 1 and then selectNone() add one each. So
        // selectNone() does notify the views, like clearSelection(true).
        QCOMPARE(changed.count(), 4);
        QCOMPARE(model.selectionCount(), 0);
    }

    void selectAll()
    {
        // Row 0 is barred, so selecting everything must give rows 1 and 2, reported by one signal
        // for the whole set rather than one for each row.
        RowsModel model(3, {0});
        QSignalSpy count(&model, &CBaseSelectionModel::selectionCountChanged);
        model.selectAll();
        QCOMPARE(model.selectedRows(), (QSet<int>{1, 2}));
        QCOMPARE(count.count(), 1);
        model.selectAll(); // all selectable rows already selected
        QCOMPARE(count.count(), 1);

        // Without rows the selection is empty before and after, so there is no change to report.
        RowsModel empty(0);
        QSignalSpy none(&empty, &CBaseSelectionModel::selectionCountChanged);
        empty.selectAll();
        QCOMPARE(none.count(), 0);
    }

    void validators()
    {
        CDoubleValidator doubles;
        doubles.setBottom(1.0);
        doubles.setTop(5.0);
        doubles.setNotation(QDoubleValidator::StandardNotation);
        // validate() takes the text and the cursor position by non-const reference, so both must
        // be variables. They are reused for all calls below.
        int pos = 0;
        QString input;
        // The input is still empty here. A plain QDoubleValidator answers Intermediate to an empty
        // text, whereas this class accepts it, so a field may be left blank.
        QCOMPARE(doubles.validate(input, pos), QValidator::Acceptable);
        input = QStringLiteral("3");
        QCOMPARE(doubles.validate(input, pos), QValidator::Acceptable);
        input = QStringLiteral("x");
        QCOMPARE(doubles.validate(input, pos), QValidator::Invalid);

        InputValueProxyValidator names;
        QSignalSpy type(&names, &InputValueProxyValidator::validationTypeChanged);
        QSignalSpy failed(&names, &InputValueProxyValidator::validationFailed);
        input = QStringLiteral("a<b");
        QCOMPARE(names.validate(input, pos), QValidator::Acceptable); // no validation yet
        names.setValidationType(InputValueProxyValidator::ProjectNameValidation);
        // The same text that was accepted a moment ago is now refused because of its angle
        // bracket, and the refusal is reported once through validationFailed.
        QCOMPARE(names.validate(input, pos), QValidator::Invalid);
        QCOMPARE(failed.count(), 1);
        // Digits, blanks, a slash and a letter outside ASCII are all allowed in a project name.
        input = QStringLiteral("Main Street 7 / ä");
        QCOMPARE(names.validate(input, pos), QValidator::Acceptable);
        // Setting the type it already has still emits the signal, hence a count of 2 after two
        // calls. Compare the radius of the rectangle item below, which stays silent on an equal
        // value.
        names.setValidationType(InputValueProxyValidator::ProjectNameValidation);
        QCOMPARE(type.count(), 2);
        // Back to no validation: the pattern stays.
        names.setValidationType(InputValueProxyValidator::NoValidation);
        input = QStringLiteral("&");
        // The ampersand is refused by the pattern left over from the project name. A validator
        // that never had another type takes such characters, as the first check on "a<b" shows.
        QCOMPARE(names.validate(input, pos), QValidator::Invalid);
        QCOMPARE(type.count(), 3);
    }

    // A project name is also its folder's name, which a file system bounds in bytes (UTF-8), not in
    // characters: a name of few characters of several bytes each is refused as well.
    void projectNameFitsItsFolder_data()
    {
        // The rows fix the limit at 244 bytes: 244 pass and 245 do not. Characters of one to four
        // bytes approach it from both sides, so counting characters or UTF-16 units instead of
        // bytes would fail some rows.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        const QString a = QStringLiteral("a");
        const QString umlaut = QString(QChar(0x00E4));                 // two bytes
        const QString han = QString(QChar(0x6F22));                    // three bytes
        // Such a character takes a surrogate pair, so 61 of them have a QString size of 122 but
        // 244 bytes in UTF-8.
        const QString pipe = QString::fromUcs4(U"\U0001F6B0");         // four bytes, two UTF-16 units
        QTest::newRow("304 characters, as one was typed") << a.repeated(304) << false;
        QTest::newRow("244 bytes") << a.repeated(244) << true;
        QTest::newRow("245 bytes") << a.repeated(245) << false;
        QTest::newRow("122 two-byte characters") << umlaut.repeated(122) << true;
        QTest::newRow("123 two-byte characters, 246 bytes") << umlaut.repeated(123) << false;
        // Three-byte characters cannot hit the limit exactly: 81 make 243 bytes and 82 make 246.
        QTest::newRow("81 three-byte characters") << han.repeated(81) << true;
        QTest::newRow("82 three-byte characters, 246 bytes") << han.repeated(82) << false;
        QTest::newRow("61 four-byte characters") << pipe.repeated(61) << true;
        QTest::newRow("62 four-byte characters, 248 bytes") << pipe.repeated(62) << false;
        // The accented capital takes two bytes and the other eleven characters of the prefix one
        // each, together 13; 77 times 3 adds 231, which makes 244.
        QTest::newRow("mixed, 244 bytes") << (QStringLiteral("Élan Avenue ") + han.repeated(77)) << true;
        // Blanks at the ends count: a rename keeps them in the folder's name.
        QTest::newRow("244 bytes and a blank") << (a.repeated(244) + QLatin1Char(' ')) << false;
    }

    // Besides the verdict this checks which signal tells the reason: a name that is too long emits
    // nameTooLong and leaves validationFailed silent, so the user interface can show a message of
    // its own for it.
    void projectNameFitsItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, fits);
        InputValueProxyValidator names;
        names.setValidationType(InputValueProxyValidator::ProjectNameValidation);
        QSignalSpy tooLong(&names, &InputValueProxyValidator::nameTooLong);
        QSignalSpy failed(&names, &InputValueProxyValidator::validationFailed);
        // The cursor stands behind the last character, as it does after typing.
        int pos = name.size();
        QString input = name;
        QCOMPARE(names.validate(input, pos), fits ? QValidator::Acceptable : QValidator::Invalid);
        QCOMPARE(tooLong.count(), fits ? 0 : 1);
        QCOMPARE(failed.count(), 0);
        // Any text may be as long as it is without the project name's validation.
        InputValueProxyValidator any;
        QCOMPARE(any.validate(input, pos), QValidator::Acceptable);
    }

    // What keeps a text from being taken, and what the field does with it: refused at the key
    // (Invalid), kept but not taken (Intermediate), or taken.
    void problemOfText_data()
    {
        using V = InputValueProxyValidator;
        // Enum values travel as int, so the columns need no metatype registration; problemOfText()
        // casts the type back.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("state");
        const int name = V::ProjectNameValidation;
        const int web = V::WebAddressValidation;
        QTest::newRow("name") << name << "Main Street" << int(V::NoProblem) << int(QValidator::Acceptable);
        // An empty name has no problem to report and yet is not taken. Intermediate lets the user
        // clear the field and type a new name.
        QTest::newRow("name, empty") << name << "" << int(V::NoProblem) << int(QValidator::Intermediate);
        // Blanks alone differ from an empty text: they are kept in the field too, but with a
        // problem that can be shown.
        QTest::newRow("name, spaces only") << name << "   " << int(V::BlankName) << int(QValidator::Intermediate);
        // Blanks at the ends are no problem as long as something else is there.
        QTest::newRow("name, blanks around") << name << " Site 4 " << int(V::NoProblem) << int(QValidator::Acceptable);
        QTest::newRow("name, forbidden") << name << "A&B" << int(V::ForbiddenCharacter) << int(QValidator::Invalid);
        // 245 characters of one byte each are one byte over the limit.
        QTest::newRow("name, too long") << name << QString(245, QLatin1Char('a')) << int(V::NameTooLong)
                                        << int(QValidator::Invalid);
        QTest::newRow("web, https") << web << "https://tile.openstreetmap.org/" << int(V::NoProblem)
                                    << int(QValidator::Acceptable);
        QTest::newRow("web, http with port") << web << "http://127.0.0.1:8080/tiles/" << int(V::NoProblem)
                                             << int(QValidator::Acceptable);
        // The scheme is recognised whatever its case.
        QTest::newRow("web, capital scheme") << web << "HTTPS://tiles.example.org/" << int(V::NoProblem)
                                             << int(QValidator::Acceptable);
        QTest::newRow("web, two words") << web << "tiles local" << int(V::NotWebAddress) << int(QValidator::Intermediate);
        QTest::newRow("web, empty") << web << "" << int(V::NotWebAddress) << int(QValidator::Intermediate);
        QTest::newRow("web, no server") << web << "https://" << int(V::NotWebAddress) << int(QValidator::Intermediate);
        QTest::newRow("web, no scheme") << web << "tiles.example.org/" << int(V::NotWebAddress)
                                        << int(QValidator::Intermediate);
        // A well-formed address is not enough: the scheme has to be http or https.
        QTest::newRow("web, file") << web << "file:///tiles/" << int(V::NotWebAddress) << int(QValidator::Intermediate);
        QTest::newRow("web, blank inside") << web << "https://tiles example.org/" << int(V::NotWebAddress)
                                           << int(QValidator::Intermediate);
        // The ampersand is forbidden in a project name but separates the values of a query here,
        // so the name's character rule must not reach web addresses.
        QTest::newRow("web, ampersand in the query") << web << "https://tiles.example.org/?a=1&b=2"
                                                     << int(V::NoProblem) << int(QValidator::Acceptable);
        QTest::newRow("any text, spaces only") << int(V::NoValidation) << "   " << int(V::NoProblem)
                                               << int(QValidator::Acceptable);
    }

    // Asks problemOf() and validate() separately about the same text, since the field acts on the
    // state while a message is chosen from the problem; both have to fit together.
    void problemOfText()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, problem);
        QFETCH(int, state);
        InputValueProxyValidator validator;
        validator.setValidationType(InputValueProxyValidator::ValidationType(type));
        QCOMPARE(int(validator.problemOf(text)), problem);
        int pos = text.size();
        QString input = text;
        QCOMPARE(int(validator.validate(input, pos)), state);
        // validate() could change the text through its reference. It must hand it back as typed,
        // blanks included.
        QCOMPARE(input, text);
    }

    void modelDataAccessor()
    {
        // Declared before the accessor, so the model is destroyed after it and the accessor's
        // pointer stays valid throughout.
        QStringListModel model({QStringLiteral("a"), QStringLiteral("b")});
        CQmlModelDataAccessor accessor;
        QSignalSpy changed(&accessor, &CQmlModelDataAccessor::modelChanged);
        // Without a model the answer is an invalid QVariant, not a crash.
        QVERIFY(!accessor.data(0, 0, "display").isValid());
        accessor.setModel(&model);
        // The same model again is no change, so the signal count stays at 1.
        accessor.setModel(&model);
        QCOMPARE(changed.count(), 1);
        // Roles are given by name, because QML does not know their numbers. "display" is Qt's
        // default name for Qt::DisplayRole.
        QCOMPARE(accessor.data(1, 0, "display"), QVariant(QStringLiteral("b")));
        // An unknown role name and, below, a row past the two existing ones both give an invalid
        // value.
        QVERIFY(!accessor.data(1, 0, "nosuchrole").isValid());
        QVERIFY(!accessor.data(7, 0, "display").isValid());
        // Taking the model away brings back the initial state.
        accessor.setModel(nullptr);
        QVERIFY(!accessor.data(0, 0, "display").isValid());
    }

    void qmlObjectList()
    {
        CQmlObject holder;
        // The list property carries function pointers that expect the property itself as their
        // first argument. The test calls them directly, as the QML engine does.
        QQmlListProperty<QObject> list = holder.data();
        // On the heap, so that it can be deleted while it is still in the list.
        auto *first = new QObject;
        QObject second;
        list.append(&list, first);
        list.append(&list, first);
        list.append(&list, &second);
        // Three appends, but the first object came twice and is held once, so the second object
        // sits at index 1.
        QCOMPARE(list.count(&list), 2);
        QCOMPARE(list.at(&list, 1), &second);
        delete first;
        // The list drops an object that is destroyed elsewhere, so no dangling pointer is left for
        // QML to read.
        QCOMPARE(list.count(&list), 1);
        // One object is left, and it lives on the stack: clearing has to forget it, not delete it.
        list.clear(&list);
        QCOMPARE(list.count(&list), 0);
    }

    // Works through one layout in numbers: 0 to 20 over 600 pixels, a tick every 5 and a label
    // every 10.
    void distanceScaleLayout()
    {
        CDistanceScaleItem scale;
        scale.setMaximumRange(20.0);
        scale.setTickRange(5.0);
        scale.setTextTickRange(10.0);
        scale.setUnit(QStringLiteral("m"));
        const QFontMetricsF metrics(scale.font());
        const auto layout = scale.layout(QRectF(0, 0, 600, 40), metrics);
        // The line runs from 1 to 599, so 598 pixels stand for 20 units and four steps take 149.5
        // each. The second tick falls on 150.5 and is cut to 150, the fourth on 449.5 and is cut
        // to 449.
        QCOMPARE(tickXs(layout), (QVector<int>{1, 150, 300, 449, 599}));
        // A tick that carries a label is 8 pixels long, one between labels 4.
        QCOMPARE(layout.ticks.at(0).y2() - layout.ticks.at(0).y1(), 8);
        QCOMPARE(layout.ticks.at(1).y2() - layout.ticks.at(1).y1(), 4);
        QCOMPARE(layout.baseline, QLineF(1, 1, 599, 1));
        QCOMPARE(layout.labels.size(), 3);
        QCOMPARE(layout.labels.at(0).text, QStringLiteral("0m"));
        QCOMPARE(layout.labels.at(1).text, QStringLiteral("10m"));
        QCOMPARE(layout.labels.at(2).text, QStringLiteral("20m"));
        // The outer labels are aligned to the edges of the item, so their text is not cut off
        // there; the one between them is centred.
        QCOMPARE(layout.labels.at(0).alignment, int(Qt::AlignLeft));
        QCOMPARE(layout.labels.at(0).box.left(), 0.0);
        QCOMPARE(layout.labels.at(1).alignment, int(Qt::AlignHCenter));
        // Half of the 598 usable pixels is 299, so the box is centred one pixel to the left of its
        // tick at 300.
        QCOMPARE(layout.labels.at(1).box.center().x(), 299.0);
        QCOMPARE(layout.labels.at(2).alignment, int(Qt::AlignRight));
        QCOMPARE(layout.labels.at(2).box.right(), 600.0);
        QCOMPARE(layout.labels.at(0).box.top(), 12.0);
    }

    // No unit and no steps are set, so the texts are bare numbers at the default label step of 10.
    void distanceScaleLabelsFollowTheRange_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("from zero") << 0.0 << 20.0 << QStringList({"0", "10", "20"});
        QTest::newRow("from ten") << 10.0 << 30.0 << QStringList({"10", "20", "30"});
        // A maximum below the minimum makes the scale count down.
        QTest::newRow("reversed") << 20.0 << 0.0 << QStringList({"20", "10", "0"});
        QTest::newRow("equal") << 5.0 << 5.0 << QStringList({"5"});
        // The values are -0.4, 9.6 and 19.6. The first must read "0" and not "-0".
        QTest::newRow("not whole, rounded") << -0.4 << 19.6 << QStringList({"0", "10", "20"});
        // The number exceeds what a 64-bit integer holds, about 9.2e18, so the text cannot be made
        // by way of one. A step of 10 is also far too small for this range, which leaves the first
        // label.
        QTest::newRow("beyond 64 bits") << 1e20 << 2e20 << QStringList({"100000000000000000000"});
        QTest::newRow("infinite") << 0.0 << std::numeric_limits<double>::infinity() << QStringList({"0"});
    }

    void distanceScaleLabelsFollowTheRange()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QStringList, labels);
        CDistanceScaleItem scale;
        scale.setMinimumRange(minimum);
        scale.setMaximumRange(maximum);
        QStringList texts;
        for (const auto &label : scale.layout(QRectF(0, 0, 600, 40), QFontMetricsF(scale.font())).labels)
            texts << label.text;
        QCOMPARE(texts, labels);
    }

    void distanceScaleNeverLoops_data()
    {
        // Extreme widths and ranges, each with the number of ticks and labels expected at the
        // default steps of 5 and 10. Reaching the comparison at all is part of the check, since a
        // loop over the steps could run practically forever.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("labels");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero width") << 0.0 << 0.0 << 20.0 << 0 << 0;
        // The line starts at 1 and ends one pixel before the right edge, so a width of 1 leaves no
        // length to divide.
        QTest::newRow("narrower than the line") << 1.0 << 0.0 << 20.0 << 0 << 0;
        QTest::newRow("negative width") << -50.0 << 0.0 << 20.0 << 0 << 0;
        QTest::newRow("equal range") << 600.0 << 5.0 << 5.0 << 1 << 1;
        QTest::newRow("reversed range") << 600.0 << 20.0 << 0.0 << 5 << 3;
        // A tick every 5 would mean 200 billion of them. The layout falls back to one tick and one
        // label.
        QTest::newRow("huge range") << 600.0 << 0.0 << 1e12 << 1 << 1;
        QTest::newRow("infinite range") << 600.0 << 0.0 << inf << 1 << 1;
        // NaN gives no position at all, so even the single tick is left out.
        QTest::newRow("NaN range") << 600.0 << 0.0 << nan << 0 << 0;
        QTest::newRow("infinite width") << inf << 0.0 << 20.0 << 0 << 0;
    }

    void distanceScaleNeverLoops()
    {
        QFETCH(double, width);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(int, ticks);
        QFETCH(int, labels);
        CDistanceScaleItem scale;
        scale.setMinimumRange(minimum);
        scale.setMaximumRange(maximum);
        const auto layout = scale.layout(QRectF(0, 0, width, 40), QFontMetricsF(scale.font()));
        QCOMPARE(layout.ticks.size(), ticks);
        QCOMPARE(layout.labels.size(), labels);
    }

    void distanceScaleIgnoresNonPositiveSteps()
    {
        CDistanceScaleItem scale;
        QSignalSpy text(&scale, &CDistanceScaleItem::textTickRangeChanged);
        QSignalSpy tick(&scale, &CDistanceScaleItem::tickRangeChanged);
        scale.setTextTickRange(0.0);
        scale.setTextTickRange(-1.0);
        scale.setTickRange(0.0);
        scale.setTickRange(-5.0);
        // NaN compares false with everything, so a plain test for "less than or equal to zero"
        // would let it through.
        scale.setTickRange(std::numeric_limits<double>::quiet_NaN());
        // 10 and 5 are the defaults, still in place after all the refused values.
        QCOMPARE(scale.textTickRange(), 10.0);
        QCOMPARE(scale.tickRange(), 5.0);
        QCOMPARE(text.count() + tick.count(), 0);
        // A valid step is still taken after the refusals.
        scale.setTickRange(2.5);
        QCOMPARE(tick.count(), 1);
    }

    // An empty item draws nothing; a range far beyond its pixels draws its baseline, its end tick and
    // the one label that fits, instead of a tick per step.
    void distanceScalePaintsWithoutHanging()
    {
        // Counts the pixels that are not fully transparent, which works as a measure of drawing
        // because the image starts out transparent.
        auto drawnPixels = [](const QImage &image) {
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    drawn += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
            return drawn;
        };
        CDistanceScaleItem scale;
        scale.setWidth(0);
        scale.setHeight(0);
        QImage image(300, 30, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined content, so it must be filled before its pixels are counted.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read and before a second
            // painter opens on the same image.
            QPainter painter(&image);
            scale.paint(&painter);
        }
        QCOMPARE(drawnPixels(image), 0);

        scale.setWidth(300);
        scale.setHeight(30);
        scale.setMaximumRange(1e15);
        const auto layout = scale.layout(QRectF(0, 0, 300, 30), QFontMetricsF(scale.font()));
        QCOMPARE(layout.ticks.size(), 1);
        QCOMPARE(layout.labels.size(), 1);
        QCOMPARE(layout.labels.first().text, QStringLiteral("0"));
        {
            QPainter painter(&image);
            // The first pass left the image transparent, so the pixels counted next come from this
            // call alone. The line is about 298 pixels long, and the bound of 290 leaves some
            // slack at its ends.
            scale.paint(&painter);
        }
        // At least the baseline across the width.
        QVERIFY(drawnPixels(image) >= 290);
    }

    void roundedRectangleCorners()
    {
        CRectangleItem item;
        QSignalSpy radius(&item, &CRectangleItem::radiusChanged);
        item.setRadius(10);
        item.setRadius(10);
        QCOMPARE(radius.count(), 1);
        item.setColor(Qt::red);
        // Three corners are made square and the top left one stays rounded, so one picture shows
        // both kinds.
        item.setRoundedTopRightCorner(false);
        item.setRoundedBottomLeftCorner(false);
        item.setRoundedBottomRightCorner(false);
        // The item is as large as the image, so its corners are the image's corner pixels.
        item.setSize(QSizeF(50, 40));
        QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        // The painter is still in scope, so it is ended by hand before the pixels are read.
        painter.end();
        // With a radius of 10 the arc's centre is at (10, 10), about 13.4 pixels from the middle
        // of this pixel, which therefore stays empty.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // rounded
        // Compared with opaque red, so a square corner must be filled completely and not just
        // blended at the edge.
        QCOMPARE(image.pixel(49, 0), QColor(Qt::red).rgba());
        QCOMPARE(image.pixel(0, 39), QColor(Qt::red).rgba());
        QCOMPARE(image.pixel(49, 39), QColor(Qt::red).rgba());
        QCOMPARE(image.pixel(25, 20), QColor(Qt::red).rgba());
    }

    void registeredTypes_data()
    {
        QTest::addColumn<QString>("import");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("creatable");
        // The nested object loads only if the type has a default property that takes child
        // objects.
        QTest::newRow("QmlObject") << "Gullyvane.Utils" << "QmlObject { QtObject {} }" << true;
        QTest::newRow("QmlModelDataAccessor") << "Gullyvane.Utils" << "QmlModelDataAccessor {}" << true;
        QTest::newRow("DoubleValidatorEx") << "Gullyvane.Utils" << "DoubleValidatorEx { bottom: 1 }" << true;
        // Rows with false are types that QML knows by name but may not create; their instances
        // reach QML as context properties.
        QTest::newRow("FileSystemHelper") << "Gullyvane.Utils" << "FileSystemHelper {}" << false;
        QTest::newRow("RoundedRectangle") << "CustomControls" << "RoundedRectangle { radius: 4 }" << true;
        QTest::newRow("DistanceScale") << "CustomControls" << "DistanceScale { tickRange: 2 }" << true;
        QTest::newRow("InputValueProxyValidator")
            << "InputValueProxyValidator"
            << "InputValueProxyValidator { validationType: InputValueProxyValidator.ProjectNameValidation }" << true;
        QTest::newRow("Settings") << "Application" << "Settings {}" << false;
        QTest::newRow("AppRuntimeData") << "Application" << "AppRuntimeData {}" << false;
    }

    void registeredTypes()
    {
        QFETCH(QString, import);
        QFETCH(QString, type);
        QFETCH(bool, creatable);
        static bool registered = false;
        // The function runs once per row, but the types need registering once per process, so the
        // flag is static.
        if (!registered) {
            registerQmlHelperTypes();
            registered = true;
        }
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Builds a small document such as "import QtQuick 2.15", "import CustomControls 1.0" and
        // "DistanceScale { tickRange: 2 }". A property missing from the type would make the
        // creation fail as well.
        component.setData(QString(QStringLiteral("import QtQuick 2.15\nimport ") + import + QStringLiteral(" 1.0\n") + type)
                              .toUtf8(),
                          QUrl());
        // create() returns null on an error. The pointer is declared after the engine, so the
        // object is deleted first.
        QScopedPointer<QObject> object(component.create());
        QCOMPARE(bool(object), creatable);
        // A failure for some other reason, such as a misspelt import, must not pass as "not
        // creatable", so the text of the error is checked too.
        if (!creatable)
            QVERIFY(component.errorString().contains(QStringLiteral("context property")));
    }

    // Registers nothing itself: the types are there because registeredTypes() has run before it.
    void settingsEnumsVisibleToQml()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Settings cannot be created from QML, but its enum values can be read through the type
        // name.
        component.setData("import QtQuick 2.15\nimport Application 1.0\n"
                          "QtObject { property int a: Settings.WorkWithCustomDirectories;"
                          " property int b: Settings.PhotoFileFormatJPEG }",
                          QUrl());
        QScopedPointer<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // Pins the numbers behind the two names, so reordering either enum shows up here.
        QCOMPARE(object->property("a").toInt(), 3);
        QCOMPARE(object->property("b").toInt(), 1);
    }
};

// Font metrics and Quick items need a GUI application, which this macro creates.
QTEST_MAIN(TestQmlHelperTypes)
#include "tst_qmlhelpertypes.moc"
