/*
 * Checks that DecodeUtf8Lines splits bytes into lines at CR LF, LF or CR, and refuses the whole
 * input when any of it is not UTF-8. One table holds inputs that must decode, the other those that
 * must not; each test presets the ok flag to the opposite of what it expects, so a flag left unset
 * fails.
 */
#include "core/TextLines.h"

#include <QtTest>

class TestTextLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void invalid_data();
    void invalid();
};

void TestTextLines::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("no break at the end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // Only CR directly followed by LF is one break; in this order an empty line lies between the
    // two.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    // A break ends a line rather than starting one, so four breaks give four lines and no fifth
    // after the last.
    QTest::newRow("empty lines kept") << QByteArray("\r\n\r\na\r\n\r\n") << QStringList{"", "", "a", ""};
    QTest::newRow("one break") << QByteArray("\n") << QStringList{""};
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBFx\r\n") << QStringList{"x"};
    QTest::newRow("second byte-order mark is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringList{QStringLiteral("\uFEFFx")};
    QTest::newRow("Japanese") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\r\n") << QStringList{QStringLiteral("日本")};
    QTest::newRow("outside the BMP") << QByteArray("\xF0\x9F\x98\x80") << QStringList{QStringLiteral("\U0001F600")};
    // The length is given because the constructor would otherwise stop at the NUL.
    QTest::newRow("NUL is a character") << QByteArray("a\0b", 3) << QStringList{QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b')};
}

void TestTextLines::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    bool ok = false;
    QCOMPARE(DecodeUtf8Lines(bytes, &ok), lines);
    QVERIFY(ok);
}

void TestTextLines::invalid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-16 with byte-order mark") << QByteArray("\xFF\xFEx\0\r\0\n\0", 8);
    QTest::newRow("Latin-1") << QByteArray("caf\xE9\r\n");
    // The good first line is not returned either: an error anywhere gives an empty list.
    QTest::newRow("sequence cut at the end") << QByteArray("ok\r\n\xE6\x97");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z");
}

void TestTextLines::invalid()
{
    QFETCH(QByteArray, bytes);
    bool ok = true;
    // An empty file gives an empty list too, so only the flag tells the two apart.
    QCOMPARE(DecodeUtf8Lines(bytes, &ok), QStringList());
    QVERIFY(!ok);
}

QTEST_APPLESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
