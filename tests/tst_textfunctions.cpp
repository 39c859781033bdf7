#include "core/TextFunctions.h"

#include <QtTest>

class TestTextFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trim_data();
    void trim();
    void strToIntDef_data();
    void strToIntDef();
};

void TestTextFunctions::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks") << "  jpg,png  " << "jpg,png";
    QTest::newRow("inner blanks stay") << " a b " << "a b";
    QTest::newRow("control characters") << "\t\r\n\x01x\x1f" << "x";
    QTest::newRow("ideographic space stays") << QString::fromUtf8("\u3000x\u3000") << QString::fromUtf8("\u3000x\u3000");
    QTest::newRow("no-break space stays") << QString::fromUtf8("\u00a0x") << QString::fromUtf8("\u00a0x");
    QTest::newRow("only blanks") << " \t " << "";
    QTest::newRow("empty") << "" << "";
}

void TestTextFunctions::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(Trim(text), trimmed);
}

void TestTextFunctions::strToIntDef_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // with fallback -7

    QTest::newRow("decimal") << "300" << 300;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "0010" << 10;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("minus") << "-1" << -1;
    QTest::newRow("leading blanks") << "   42" << 42;
    QTest::newRow("trailing blank") << "42 " << -7;
    QTest::newRow("tab before") << "\t42" << -7;
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0X1f" << 31;
    QTest::newRow("x hex") << "x10" << 16;
    QTest::newRow("X hex") << "X10" << 16;
    QTest::newRow("negative hex") << "-$10" << -16;
    QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
    QTest::newRow("hex over 32 bits") << "$100000000" << -7;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << -7;
    QTest::newRow("too small") << "-2147483649" << -7;
    QTest::newRow("very long") << "99999999999999999999999" << -7;
    QTest::newRow("empty") << "" << -7;
    QTest::newRow("blanks only") << "   " << -7;
    QTest::newRow("sign only") << "-" << -7;
    QTest::newRow("prefix only") << "0x" << -7;
    QTest::newRow("dollar only") << "$" << -7;
    QTest::newRow("word") << "True" << -7;
    QTest::newRow("digits then letters") << "12a" << -7;
    QTest::newRow("decimal point") << "1.5" << -7;
    QTest::newRow("hex digit in decimal") << "1f" << -7;
    QTest::newRow("two signs") << "--1" << -7;
    QTest::newRow("full-width digits") << QString::fromUtf8("３００") << -7;
}

void TestTextFunctions::strToIntDef()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToIntDef(text, -7), value);
}

QTEST_APPLESS_MAIN(TestTextFunctions)
#include "tst_textfunctions.moc"
