// Number texts shown in and read from the windows.

#include <QTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/tankcfgtypes.h"

namespace {

// Each test sets the separator it needs; this puts the default back.
struct SeparatorScope {
    // The default member initializer runs before the constructor body, so saved holds the
    // separator that was in force before c replaces it.
    char saved = DecimalSeparator;
    explicit SeparatorScope(char c) { DecimalSeparator = c; }
    ~SeparatorScope() { DecimalSeparator = saved; }
};

}  // namespace

class TestNumText : public QObject {
    Q_OBJECT
private slots:
    void trimBlanksDropsControlsAndBlanksAtBothEnds();
    void formatFloatF_data();
    void formatFloatF();
    void formatGeneral_data();
    void formatGeneral();
    void formatFixed();
    void commaSeparator();
    void parseInt_data();
    void parseInt();
    void parseIntErrors_data();
    void parseIntErrors();
    void parseFloat_data();
    void parseFloat();
    void parseFloatErrors_data();
    void parseFloatErrors();
    void generalTextReadsBack();
    void parseSingleStopsWhereAFloatWouldBeInfinite();
};

// precision is the number of significant digits kept and digits the number of decimals shown.
// 3012.345 keeps five digits, 3012.3, then gets a padding zero to show 3012.30.
void TestNumText::formatFloatF_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    QTest::newRow("precision cuts decimals") << 3012.345 << 5 << 2 << "3012.30";
    QTest::newRow("padded decimal") << 2998.6 << 5 << 2 << "2998.60";
    QTest::newRow("integer") << 50.0 << 4 << 2 << "50.00";
    QTest::newRow("negative small") << -0.0625 << 4 << 2 << "-0.06";
    QTest::newRow("one decimal") << 3000.0 << 5 << 1 << "3000.0";
    QTest::newRow("no decimals") << 22000.0 << 8 << 0 << "22000";
    // 123456789 has nine integer digits, more than the eight allowed, so it takes the E form with
    // eight significant digits. 99999.9 rounded to five digits becomes 100000, six digits, and
    // goes to 1E5 the same way.
    QTest::newRow("falls back to exponent") << 123456789.0 << 8 << 0 << "1.2345679E8";
    QTest::newRow("carry past precision") << 99999.9 << 5 << 0 << "1E5";
    QTest::newRow("carry within precision") << 9.996 << 3 << 2 << "10.00";
    // Halves round away from zero for either sign. 2.675 is stored just below the half, so it goes
    // down to 2.67.
    QTest::newRow("half away from zero") << 0.125 << 15 << 2 << "0.13";
    QTest::newRow("negative half") << -0.125 << 15 << 2 << "-0.13";
    QTest::newRow("rounds to zero, no sign") << -0.004 << 15 << 2 << "0.00";
    QTest::newRow("zero") << 0.0 << 5 << 3 << "0.000";
    QTest::newRow("negative zero") << -0.0 << 5 << 1 << "0.0";
    QTest::newRow("binary below half") << 2.675 << 15 << 2 << "2.67";
    QTest::newRow("tiny rounds up") << 0.005 << 15 << 2 << "0.01";
    QTest::newRow("large negative") << -1.5e20 << 15 << 2 << "-1.5E20";
    // Non-finite values print as upper-case words, with a sign for negative infinity.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 5 << 2 << "NAN";
    QTest::newRow("inf") << -std::numeric_limits<double>::infinity() << 5 << 2 << "-INF";
}

void TestNumText::formatFloatF() {
    QFETCH(double, x);
    QFETCH(int, precision);
    QFETCH(int, digits);
    QFETCH(QString, text);
    SeparatorScope sep('.');
    QCOMPARE(QString::fromStdString(FormatFloatF(x, precision, digits)), text);
}

// FormatGeneral keeps at most 15 significant digits and drops trailing zeros. It uses fixed
// notation from 0.0001 up to 999999999999999 and the E form outside that range, and negative zero
// prints as 0.
void TestNumText::formatGeneral_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integer") << 22000.0 << "22000";
    QTest::newRow("fraction") << 1.5 << "1.5";
    // 0.1 + 0.2 is 0.30000000000000004 in binary, which prints as 0.3 at 15 digits. A widened
    // float, by contrast, shows its binary error within those 15 digits.
    QTest::newRow("15 digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("rounded to 15") << 2.0 / 3.0 << "0.666666666666667";
    QTest::newRow("float widened") << double(0.89f) << "0.889999985694885";
    QTest::newRow("largest fixed") << 999999999999999.0 << "999999999999999";
    QTest::newRow("1E15") << 1e15 << "1E15";
    QTest::newRow("exponent with fraction") << 1.5e20 << "1.5E20";
    QTest::newRow("many digits") << 123456789012345678.0 << "1.23456789012346E17";
    QTest::newRow("smallest fixed") << 0.0001 << "0.0001";
    QTest::newRow("1E-5") << 0.00001 << "1E-5";
    QTest::newRow("1E-7") << 1e-7 << "1E-7";
    QTest::newRow("negative exponent form") << -2.5e-10 << "-2.5E-10";
    QTest::newRow("negative") << -7.7 << "-7.7";
    // This rounds to 1000000000000000, sixteen integer digits, so it switches to the E form.
    QTest::newRow("round up to exponent") << 999999999999999.9 << "1E15";
}

void TestNumText::formatGeneral() {
    QFETCH(double, x);
    QFETCH(QString, text);
    SeparatorScope sep('.');
    QCOMPARE(QString::fromStdString(FormatGeneral(x)), text);
}

// Plain fixed notation with halves away from zero and no exponent even at 1e20. A negative decimal
// count shows no decimals.
void TestNumText::formatFixed() {
    SeparatorScope sep('.');
    QCOMPARE(FormatFixed(1.005, 2), std::string("1.00"));  // 1.00499999999999989...
    QCOMPARE(FormatFixed(0.0625, 3), std::string("0.063"));
    QCOMPARE(FormatFixed(-0.0625, 3), std::string("-0.063"));
    QCOMPARE(FormatFixed(-0.0004, 3), std::string("0.000"));
    QCOMPARE(FormatFixed(13171.32354, 4), std::string("13171.3235"));
    QCOMPARE(FormatFixed(2.5, 0), std::string("3"));
    QCOMPARE(FormatFixed(-2.5, 0), std::string("-3"));
    QCOMPARE(FormatFixed(1e20, 1), std::string("100000000000000000000.0"));
    QCOMPARE(FormatFixed(7.0, -3), std::string("7"));
}

// With ',' set, every formatter except FloatToFixed writes a comma for the point, and the parsers
// accept either character as the separator.
void TestNumText::commaSeparator() {
    SeparatorScope sep(',');
    QCOMPARE(FormatFixed(1.25, 1), std::string("1,3"));
    QCOMPARE(FormatGeneral(0.89), std::string("0,89"));
    QCOMPARE(FormatGeneral(1.5e20), std::string("1,5E20"));
    QCOMPARE(FormatFloatF(3012.345, 5, 2), std::string("3012,30"));
    QCOMPARE(FloatToFixed(1.5), std::string("   1.500"));

    QCOMPARE(ParseFloat("1,5"), 1.5);
    QCOMPARE(ParseFloat(" -0,25E2 "), -25.0);
    // What FloatToFixed wrote reads back under a comma locale.
    QCOMPARE(ParseFloat(FloatToFixed(1.5)), 1.5);
    // A point is still read with the comma setting in force.
    QCOMPARE(ParseFloat("  -2.500"), -2.5);
    double v = 0;
    QVERIFY(TryParseFloat("3000", v));
    QCOMPARE(v, 3000.0);
    // One separator only, whichever it is.
    QVERIFY(!TryParseFloat("1,5.0", v));
    QVERIFY(!TryParseFloat("1.5,0", v));
    QVERIFY(!TryParseFloat("1.000,5", v));
    // A character that is neither separator throws ConvertError.
    QVERIFY_THROWS_EXCEPTION(ConvertError, ParseFloat("1;5"));
}

// ParseInt trims blanks and takes one optional sign, then decimal digits or hex after '$' or '0x'
// in either case. Hex is a 32-bit pattern, so $FFFFFFFF reads as -1, and a sign before the '$'
// negates it.
void TestNumText::parseInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("blanks around") << "  17 \t" << 17;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("minus") << "-300" << -300;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("max") << "2147483647" << 2147483647;
    QTest::newRow("min") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("dollar hex") << "$AB" << 0xAB;
    QTest::newRow("lower hex") << "$ff" << 255;
    QTest::newRow("0x hex") << "0x1F" << 31;
    QTest::newRow("hex pattern") << "$FFFFFFFF" << -1;
    QTest::newRow("negative hex") << "-$10" << -16;
}

// ParseInt and TryParseInt must give the same value for each row.
void TestNumText::parseInt() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ParseInt(text.toStdString()), value);
    int v = 0;
    QVERIFY(TryParseInt(text.toStdString(), v));
    QCOMPARE(v, value);
}

// Rejected forms: blank text, a lone sign, trailing characters, decimals outside int32, a hex
// prefix with no digits or more than 32 bits, a doubled or detached sign, and exponents.
void TestNumText::parseIntErrors_data() {
    QTest::addColumn<QString>("text");
    for (const char* t : {"", "   ", "-", "+", "12a", "1 2", "1.0", "2147483648", "-2147483649", "99999999999999999999",
                          "$", "0x", "$1FFFFFFFF", "$G", "--1", "- 1", "1e3"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestNumText::parseIntErrors() {
    QFETCH(QString, text);
    const std::string s = text.toStdString();
    int v = 1234;
    // On failure TryParseInt leaves its output at 1234, and ParseInt quotes the text in its
    // message.
    QVERIFY(!TryParseInt(s, v));
    QCOMPARE(v, 1234);
    try {
        ParseInt(s);
        QFAIL("no ConvertError");
    } catch (const ConvertError& e) {
        QCOMPARE(std::string(e.what()), "'" + s + "' is not a valid integer value");
    }
}

// ParseFloat trims blanks, takes an optional sign and digits on at least one side of the
// separator, then an optional signed exponent. Underflow reads as 0, and extra mantissa digits
// round.
void TestNumText::parseFloat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "3000" << 3000.0;
    QTest::newRow("fraction") << "0.89" << 0.89;
    QTest::newRow("blanks and sign") << "  -1.5  " << -1.5;
    QTest::newRow("plus") << "+2" << 2.0;
    QTest::newRow("no integer part") << ".5" << 0.5;
    QTest::newRow("no fraction digits") << "5." << 5.0;
    QTest::newRow("exponent") << "1.5E20" << 1.5e20;
    QTest::newRow("lower exponent, sign") << "25e-1" << 2.5;
    QTest::newRow("exponent plus") << "1E+3" << 1000.0;
    QTest::newRow("underflow reads zero") << "1E-400" << 0.0;
    QTest::newRow("long mantissa") << "0.1000000000000000000000000001" << 0.1;
}

void TestNumText::parseFloat() {
    QFETCH(QString, text);
    QFETCH(double, value);
    SeparatorScope sep('.');
    QCOMPARE(ParseFloat(text.toStdString()), value);
}

// Rejected with '.' as the separator: a comma, a second separator, an exponent without digits, hex
// and '$' forms, inf and nan, inner blanks, and values that overflow a double.
void TestNumText::parseFloatErrors_data() {
    QTest::addColumn<QString>("text");
    for (const char* t : {"", " ", ".", "-", "1,5", "1.5.", "1e", "1e+", "e5", "1.5x", "0x10", "$10", "inf", "nan",
                          "1E400", "-1e99999999999", "1 000", "--1"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestNumText::parseFloatErrors() {
    QFETCH(QString, text);
    SeparatorScope sep('.');
    const std::string s = text.toStdString();
    // A failed TryParseFloat keeps 9.5 in its output.
    double v = 9.5;
    QVERIFY(!TryParseFloat(s, v));
    QCOMPARE(v, 9.5);
    try {
        ParseFloat(s);
        QFAIL("no ConvertError");
    } catch (const ConvertError& e) {
        QCOMPARE(std::string(e.what()), "'" + s + "' is not a valid floating point value");
    }
}

void TestNumText::generalTextReadsBack() {
    // What a window shows, the same window must read back (both separators).
    for (char c : {'.', ','}) {
        SeparatorScope sep(c);
        // A value formatted with the separator in force must parse back to exactly the same
        // double.
        for (double x : {0.89, 0.999, 7.7, 22000.0, -1.6, 1.5e20, 2.5e-7, 1234567.125})
            QCOMPARE(ParseFloat(FormatGeneral(x)), x);
    }
}

void TestNumText::parseSingleStopsWhereAFloatWouldBeInfinite() {
    SeparatorScope sep('.');
    // Called with no format, std::to_chars writes the shortest text that reads back as x, so
    // ParseSingle sees that exact double.
    auto exact = [](double x) {  // the shortest text that reads back as x
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
    };
    // Returns the ConvertError message, or "accepted" when ParseSingle throws nothing.
    auto refusal = [](const std::string& s) {
        try {
            ParseSingle(s);
        } catch (const ConvertError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // Half a float step above FLT_MAX rounds to infinity; anything below it rounds to FLT_MAX.
    const double edge = 0x1.ffffffp127;
    // edge is FLT_MAX plus half the top float step: 0x1.ffffffp127 against FLT_MAX's
    // 0x1.fffffep127. The double just below edge still narrows to FLT_MAX, as checked below.
    const double below = std::nextafter(edge, 0.0);
    // Each of these values and its negation must parse to itself and fit in a float, up to the
    // double just below edge.
    for (double x : {double(FLT_MAX), std::nextafter(double(FLT_MAX), edge), below, 1e-50, 0.0, 3000.0}) {
        for (double v : {x, -x}) {
            QCOMPARE(ParseSingle(exact(v)), v);
            QVERIFY(FitsSingle(v) && std::isfinite(float(v)));
        }
    }
    QCOMPARE(float(below), FLT_MAX);
    // The 15-digit text of FLT_MAX, 3.40282346638529E38, lies slightly above FLT_MAX but below
    // edge, so it is accepted.
    QCOMPARE(ParseSingle(FormatGeneral(FLT_MAX)), 3.40282346638529e38);  // as the windows show it
    // From edge upward a float would become infinite, so each value is refused with the range
    // message, quoting the text as given.
    for (double x : {edge, std::nextafter(edge, HUGE_VAL), 1e39, 3.4e39, DBL_MAX}) {
        for (double v : {x, -x}) {
            QVERIFY(!FitsSingle(v) && std::isinf(float(v)));
            QCOMPARE(refusal(exact(v)),
                     "'" + exact(v) + "' is too large: numbers must lie between about -3.4E38 and 3.4E38");
        }
    }
    // With '.' in force the comma text is a format error, reported before any range check. 1e309
    // overflows a double, so it is a format error rather than a range one.
    QCOMPARE(refusal(" 3,4E39"), std::string("' 3,4E39' is not a valid floating point value"));
    QCOMPARE(refusal("1e309"), std::string("'1e309' is not a valid floating point value"));
    QVERIFY(!FitsSingle(HUGE_VAL) && !FitsSingle(-HUGE_VAL) && !FitsSingle(std::nan("")));
    // With ',' in force the same text parses as 3.4E39 and then fails the range check. The blanks
    // stay in the quoted text.
    SeparatorScope comma(',');
    QCOMPARE(refusal(" 3,4E39 "),
             std::string("' 3,4E39 ' is too large: numbers must lie between about -3.4E38 and 3.4E38"));
}

// Control characters such as tab, CR, LF, NUL and 0x01, and blanks, are stripped at both ends.
// Inner blanks stay.
void TestNumText::trimBlanksDropsControlsAndBlanksAtBothEnds() {
    QCOMPARE(TrimBlanks(" \t012345\r\n"), std::string("012345"));
    QCOMPARE(TrimBlanks("a b"), std::string("a b"));
    QCOMPARE(TrimBlanks(std::string("\0x\x01", 3)), std::string("x"));
    QCOMPARE(TrimBlanks("   "), std::string());
    // Bytes above 0x7F are letters of the code page, not blanks.
    QCOMPARE(TrimBlanks("\xC0 "), std::string("\xC0"));
}

QTEST_APPLESS_MAIN(TestNumText)
#include "tst_numtext.moc"
