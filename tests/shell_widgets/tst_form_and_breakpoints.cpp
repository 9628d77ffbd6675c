/*
 * Checks the width limits, the range names, the required-text input and the capitalizing helper
 * with Qt Test. A slot ending in _data fills a table, and Qt Test then runs the slot of the same
 * name once per row, which reads the columns back by name and type. The tests share no state, so
 * they can run in any order or one at a time. The class stays local to this .cpp and leaves it as
 * a plain QObject through the factory at the end.
 */
#include <memory>
#include "shell_widgets_tests.h"
#include "utils/breakpoints.h"
#include "utils/extensions.h"
#include "utils/form_inputs.h"

#include <QTest>

using namespace quillion;

class TestFormAndBreakpoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void widthClasses_data();
    void widthClasses();
    void namedRanges_data();
    void namedRanges();
    void rangeComparisons();
    void stringInputValidation_data();
    void stringInputValidation();
    void copyWith();
    void capitalizeFirst_data();
    void capitalizeFirst();
};

// The rows sit on both sides of the limits at 600 and 900, and one class is true in each row, so
// neither a gap nor an overlap there can pass.
void TestFormAndBreakpoints::widthClasses_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("medium");
    QTest::addColumn<bool>("large");
    QTest::newRow("0") << 0 << true << false << false;
    QTest::newRow("599") << 599 << true << false << false;
    QTest::newRow("600") << 600 << false << true << false;
    QTest::newRow("899") << 899 << false << true << false;
    QTest::newRow("900") << 900 << false << false << true;
    QTest::newRow("2500") << 2500 << false << false << true;
}

void TestFormAndBreakpoints::widthClasses()
{
    QFETCH(int, width);
    QFETCH(bool, small);
    QFETCH(bool, medium);
    QFETCH(bool, large);
    QCOMPARE(isSmallScreen(width), small);
    QCOMPARE(isMediumScreen(width), medium);
    QCOMPARE(isLargeScreen(width), large);
}

void TestFormAndBreakpoints::namedRanges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "MOBILE";
    QTest::newRow("480") << 480 << "MOBILE";
    QTest::newRow("500") << 500 << "MOBILE";
    QTest::newRow("501") << 501 << "TABLET";
    QTest::newRow("900") << 900 << "TABLET";
    QTest::newRow("901") << 901 << "DESKTOP";
    QTest::newRow("1000") << 1000 << "DESKTOP";
    QTest::newRow("1200") << 1200 << "DESKTOP";
    // Widths from 1201 to 1920 lie between DESKTOP and 4K and belong to no range, which the empty
    // name stands for.
    QTest::newRow("1201") << 1201 << "";
    QTest::newRow("1500") << 1500 << "";
    QTest::newRow("1920") << 1920 << "";
    QTest::newRow("1921") << 1921 << "4K";
    QTest::newRow("5000") << 5000 << "4K";
}

void TestFormAndBreakpoints::namedRanges()
{
    QFETCH(int, width);
    QFETCH(QString, name);
    QCOMPARE(breakpointName(width), name);
    // The expected name doubles as a flag: 1200 must give a range, 1201 an empty optional.
    QCOMPARE(breakpointOf(width).has_value(), !name.isEmpty());
}

void TestFormAndBreakpoints::rangeComparisons()
{
    // Dialogs turn into boxes above "MOBILE".
    QVERIFY(!isLargerThan(BreakpointNames::mobile, 500));
    // Larger means past the inclusive upper end of the range, so 500 is still MOBILE and 501 is
    // the first width beyond it.
    QVERIFY(isLargerThan(BreakpointNames::mobile, 501));
    QVERIFY(isSmallerThan(BreakpointNames::tablet, 500));
    QVERIFY(!isSmallerThan(BreakpointNames::tablet, 501));
    QVERIFY(!isLargerThan(BreakpointNames::fourK, 100000)); // unbounded
    // An unknown name compares as false, even at a width beyond the named limits.
    QVERIFY(!isLargerThan(QStringLiteral("NOPE"), 100000));
}

void TestFormAndBreakpoints::stringInputValidation_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected"); // empty: valid
    QTest::newRow("required, empty") << "" << true << "Message" << "Message is required";
    // A null string counts as missing just like an empty one, and the label is put in front of the
    // message.
    QTest::newRow("required, null") << QString() << true << "E-mail address" << "E-mail address is required";
    QTest::newRow("required, blank counts as filled") << " " << true << "Message" << "";
    QTest::newRow("required, filled") << "hello" << true << "Message" << "";
    QTest::newRow("optional, empty") << "" << false << "Message" << "";
    QTest::newRow("optional, filled") << "x" << false << "Message" << "";
}

void TestFormAndBreakpoints::stringInputValidation()
{
    QFETCH(QString, value);
    QFETCH(bool, required);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    const StringInput input(value, required);
    QCOMPARE(input.isValid(), expected.isEmpty());
    const std::optional<QString> message = input.formValidator(label);
    QCOMPARE(message.has_value(), !expected.isEmpty());
    // Valid rows have no message, so the optional is read only when it holds one.
    if (message)
        QCOMPARE(*message, expected);
    // The input's own error text is fixed; the label enters only through formValidator().
    if (!expected.isEmpty())
        QCOMPARE(input.error()->message, QStringLiteral("This field is required"));
}

void TestFormAndBreakpoints::copyWith()
{
    const StringInput fresh(QString(), true);
    QVERIFY(fresh.isPristine());
    QCOMPARE(fresh.copyWith(QString()), fresh); // unchanged value: the same input
    QVERIFY(fresh.copyWith(QString()).isPristine());

    const StringInput typed = fresh.copyWith(QStringLiteral("a"));
    QVERIFY(!typed.isPristine());
    QVERIFY(typed.isRequired());
    QCOMPARE(typed.value(), QStringLiteral("a"));
    QVERIFY(typed.isValid());

    // Erasing brings back the empty value but not the pristine state, and the required flag
    // survives both copies.
    const StringInput erased = typed.copyWith(QString());
    QVERIFY(!erased.isPristine());
    QCOMPARE(*erased.formValidator(QStringLiteral("Name")), QStringLiteral("Name is required"));
    QVERIFY(!(erased == fresh)); // same value, but touched
}

void TestFormAndBreakpoints::capitalizeFirst_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("word") << "iron" << "Iron";
    QTest::newRow("rest unchanged") << "vitamin bTwelve" << "Vitamin bTwelve";
    QTest::newRow("already") << "Zinc" << "Zinc";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("digit") << "5-htp" << "5-htp";
    // The hex escape ends at the l because that is no hex digit; a letter from a to f there would
    // be read as part of it.
    QTest::newRow("accent") << QString::fromUtf8("\xc3\xa9lan") << QString::fromUtf8("\xc3\x89lan");
    QTest::newRow("one letter") << "a" << "A";
}

void TestFormAndBreakpoints::capitalizeFirst()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The leading :: is needed, as the plain name would find this class's own slot, which takes no
    // argument.
    QCOMPARE(::capitalizeFirst(in), out);
}

std::unique_ptr<QObject> makeFormAndBreakpointTests()
{
    return std::make_unique<TestFormAndBreakpoints>();
}

#include "tst_form_and_breakpoints.moc"
