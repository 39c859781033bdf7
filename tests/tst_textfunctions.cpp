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
    void showName_data();
    void showName();
    void trimBytes();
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

void TestTextFunctions::showName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("/home/a b/c.txt") << "/home/a b/c.txt";
    QTest::newRow("Japanese") << QByteArray("/tmp/\xE5\x86\x99\xE7\x9C\x9F") << QString::fromUtf8("/tmp/写真");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9.txt") << "caf\\xE9.txt";
    QTest::newRow("line feed") << QByteArray("a\nb") << "a\\nb";
    QTest::newRow("carriage return and tab") << QByteArray("a\r\tb") << "a\\r\\tb";
    QTest::newRow("other control") << QByteArray("a\x01\x1F\x7F") << "a\\x01\\x1F\\x7F";
    QTest::newRow("cut sequence") << QByteArray("x\xE5\x86") << "x\\xE5\\x86";
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\\xC0\\xAF";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\\xED\\xA0\\x80";
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80";
    QTest::newRow("valid around invalid") << QByteArray("\xC3\xA9\xFF\xC3\xA9") << QString::fromUtf8("é\\xFFé");
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x93\xB7") << QString::fromUtf8("📷");
    QTest::newRow("a forged log line") << QByteArray("x\r\n2024-01-01 00:00:00 Deleted: /etc")
                                       << "x\\r\\n2024-01-01 00:00:00 Deleted: /etc";
}

// Every name is shown on one line, and every byte that is not valid UTF-8 text can be told.
void TestTextFunctions::showName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShowName(bytes), shown);
    QVERIFY(!ShowName(bytes).contains(QLatin1Char('\n')) && !ShowName(bytes).contains(QLatin1Char('\r')));
}

void TestTextFunctions::trimBytes()
{
    QCOMPARE(TrimBytes("  /a b/caf\xE9 \t\n"), QByteArray("/a b/caf\xE9"));
    QCOMPARE(TrimBytes("\xE3\x80\x80x"), QByteArray("\xE3\x80\x80x")); // the ideographic space stays
    QCOMPARE(TrimBytes(" \x01 "), QByteArray());
}

QTEST_APPLESS_MAIN(TestTextFunctions)
#include "tst_textfunctions.moc"
