#include "engine/KeepList.h"

#include <QtTest>

class TestKeepList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void replacesWhatTheListHeld();
    void textTakenFromTheListItself();
};

void TestKeepList::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    // Everyday lists.
    QTest::newRow("default") << "jpg,png,webp" << QStringList{"jpg", "png", "webp"};
    QTest::newRow("capitals, blanks, dots, empties, repeats")
        << " JPG , .Png,..webp,,jpg," << QStringList{"jpg", "png", "webp"};
    QTest::newRow("single") << "jpg" << QStringList{"jpg"};

    // Nothing to keep.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("commas only") << ",,," << QStringList{};
    QTest::newRow("blank field") << " , " << QStringList{};
    QTest::newRow("one dot") << "." << QStringList{};
    QTest::newRow("dots only") << "..." << QStringList{};
    QTest::newRow("dots and blanks") << " . , .. " << QStringList{};

    // Only the comma separates; only code points up to U+0020 are trimmed.
    QTest::newRow("blank does not separate") << "jpg png" << QStringList{"jpg png"};
    QTest::newRow("semicolon does not separate") << "jpg;png" << QStringList{"jpg;png"};
    QTest::newRow("dot then blank keeps the blank") << ". jpg" << QStringList{" jpg"};
    QTest::newRow("dot then tab keeps the tab") << ".\tjpg" << QStringList{"\tjpg"};
    QTest::newRow("blank-dot entry differs from plain") << ". jpg,jpg" << QStringList{" jpg", "jpg"};
    QTest::newRow("ideographic space stays") << QString::fromUtf8("jpg,\u3000png")
                                             << QStringList{"jpg", QString::fromUtf8("\u3000png")};
    QTest::newRow("ideographic space at the end stays") << QString::fromUtf8("png\u3000 ")
                                                        << QStringList{QString::fromUtf8("png\u3000")};
    QTest::newRow("no-break space stays") << QString::fromUtf8("\u00a0jpg") << QStringList{QString::fromUtf8("\u00a0jpg")};
    QTest::newRow("control characters trimmed") << "\tjpg\r\n,\x01png\x1f" << QStringList{"jpg", "png"};
    QTest::newRow("inner dot stays") << "tar.gz" << QStringList{"tar.gz"};
    QTest::newRow("leading dot of a double extension") << ".tar.gz" << QStringList{"tar.gz"};
    QTest::newRow("trailing dot stays") << "jpg." << QStringList{"jpg."};
    QTest::newRow("blank then dots") << "  ..jpg" << QStringList{"jpg"};

    // Quoting.
    QTest::newRow("quoted first field") << "\"jpg,png\",gif" << QStringList{"jpg,png", "gif"};
    QTest::newRow("quoted later field") << "gif,\"jpg,png\"" << QStringList{"gif", "jpg,png"};
    QTest::newRow("doubled quote stands for one") << "\"a\"\"b\",c" << QStringList{"a\"b", "c"};
    QTest::newRow("text after the closing quote is a field") << "\"jpg\"png,gif"
                                                             << QStringList{"jpg", "png", "gif"};
    QTest::newRow("blank after the closing quote") << "\"jpg\" ,png" << QStringList{"jpg", "png"};
    QTest::newRow("unclosed quote takes the rest") << "gif,\"jpg,png" << QStringList{"gif", "jpg,png"};
    QTest::newRow("unclosed quote with a doubled quote") << "\"a\"\"b,c" << QStringList{"a\"b,c"};
    QTest::newRow("lone quote") << "\"" << QStringList{};
    QTest::newRow("empty quoted field") << "\"\",jpg" << QStringList{"jpg"};
    QTest::newRow("quoted doubled quote only") << "\"\"\"\"" << QStringList{"\""};
    QTest::newRow("quote inside a field is a character") << "jp\"g,png" << QStringList{"jp\"g", "png"};
    QTest::newRow("quotes inside fields do not join them") << "a\"b,c\"d" << QStringList{"a\"b", "c\"d"};
    QTest::newRow("quote after a blank does not quote") << " \"jpg,png\"" << QStringList{"\"jpg", "png\""};
    QTest::newRow("quoted field is trimmed") << "\" JPG \",png" << QStringList{"jpg", "png"};
    QTest::newRow("quoted field loses its dots") << "\"..jpg\"" << QStringList{"jpg"};
    QTest::newRow("quoted trailing comma") << "\"jpg\"," << QStringList{"jpg"};

    // Lower case for every letter; repeats compared without regard to case.
    QTest::newRow("full-width letters") << QString::fromUtf8("ＪＰＧ") << QStringList{QString::fromUtf8("ｊｐｇ")};
    QTest::newRow("accented and Greek") << QString::fromUtf8("ÄÖ,ΣΑ") << QStringList{QString::fromUtf8("äö"), QString::fromUtf8("σα")};
    QTest::newRow("outside the BMP") << QString::fromUtf8("\U00010400") << QStringList{QString::fromUtf8("\U00010428")};
    QTest::newRow("repeats in any case") << "JPG,jpg,Jpg" << QStringList{"jpg"};
    QTest::newRow("first occurrence keeps its place") << "png,jpg,png,gif,jpg" << QStringList{"png", "jpg", "gif"};
    QTest::newRow("repeats after cleaning") << ".jpg, jpg,..JPG,\"jpg\"" << QStringList{"jpg"};
    QTest::newRow("final sigma equals sigma") << QString::fromUtf8("σ,ς") << QStringList{QString::fromUtf8("σ")};
}

void TestKeepList::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QStringList list;
    ParseKeepList(text, list);
    QCOMPARE(list, entries);
}

void TestKeepList::replacesWhatTheListHeld()
{
    QStringList list{"old", "jpg", "png"};
    ParseKeepList("PNG,gif", list);
    QCOMPARE(list, (QStringList{"png", "gif"}));
    ParseKeepList("webp", list);
    QCOMPARE(list, QStringList{"webp"});
    ParseKeepList("", list);
    QVERIFY(list.isEmpty());
}

// Clearing the list must not pull the text away from under the parser.
void TestKeepList::textTakenFromTheListItself()
{
    QStringList list{QStringLiteral("bmp,").repeated(200) + QStringLiteral("JPG")};
    ParseKeepList(list.at(0), list);
    QCOMPARE(list, (QStringList{"bmp", "jpg"}));
}

QTEST_APPLESS_MAIN(TestKeepList)
#include "tst_keeplist.moc"
