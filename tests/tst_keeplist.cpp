/*
 * Checks how a text naming file extensions becomes a list of entries, and how a text of several
 * lines becomes one line with the same meaning. Functions ending in _data fill a table, and Qt
 * Test runs the function of the matching name once per row. The parser replaces the contents of
 * the list it is given, so two tests start from a list that already holds something. The one-line
 * test feeds the original text and the shortened line through the same parser and expects equal
 * lists. The tests share no state, so their order does not matter.
 */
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
    void oneLine_data();
    void oneLine();
};

void TestKeepList::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    // Keeping jpg keeps its aliases, right after it.
    const QStringList jpg{"jpg", "jpeg", "jpe", "jfif"};

    // Everyday lists.
    QTest::newRow("default") << "jpg,png,webp" << jpg + QStringList{"png", "webp"};
    // The blanks and leading dots go, letters become small, the empty fields vanish, and the
    // second jpg adds nothing. That leaves jpg with its three aliases, then png and webp.
    QTest::newRow("capitals, blanks, dots, empties, repeats")
        << " JPG , .Png,..webp,,jpg," << jpg + QStringList{"png", "webp"};
    QTest::newRow("single") << "jpg" << jpg;

    // Nothing to keep.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("commas only") << ",,," << QStringList{};
    QTest::newRow("blank field") << " , " << QStringList{};
    QTest::newRow("one dot") << "." << QStringList{};
    QTest::newRow("dots only") << "..." << QStringList{};
    QTest::newRow("dots and blanks") << " . , .. " << QStringList{};
    QTest::newRow("separators only") << QString::fromUtf8(" ;\n\t\u3000\uff0c\u3001;") << QStringList{};

    // Commas, semicolons, blanks and line breaks all separate; what is left of a field is
    // trimmed of code points up to U+0020.
    QTest::newRow("blank separates") << "jpg png" << jpg + QStringList{"png"};
    QTest::newRow("semicolon separates") << "png;gif" << QStringList{"png", "gif"};
    QTest::newRow("pasted lines") << "jpg\npng\nwebp\n" << jpg + QStringList{"png", "webp"};
    QTest::newRow("pasted lines, CR LF") << "png\r\nwebp\r\n" << QStringList{"png", "webp"};
    QTest::newRow("tabs and blanks") << "\tpng \t gif  " << QStringList{"png", "gif"};
    QTest::newRow("full-width comma and semicolon") << QString::fromUtf8("png\uff0cgif\uff1bbmp")
                                                    << QStringList{"png", "gif", "bmp"};
    QTest::newRow("ideographic comma") << QString::fromUtf8("png\u3001gif") << QStringList{"png", "gif"};
    QTest::newRow("ideographic space separates") << QString::fromUtf8("png,\u3000gif") << QStringList{"png", "gif"};
    QTest::newRow("no-break space separates") << QString::fromUtf8("\u00a0png") << QStringList{"png"};
    // The blank splits first, so the dot is a field of its own and becomes empty once its leading
    // dot is removed.
    QTest::newRow("dot then blank") << ". png" << QStringList{"png"};
    QTest::newRow("dot and blank, then the same") << ". png,png" << QStringList{"png"};
    // These characters do not separate, they are trimmed from the ends of a field. The escape \x01
    // ends where it does because p is not a hexadecimal digit; a letter from a to f there would be
    // read as part of it.
    QTest::newRow("control characters trimmed") << "\x01png\x1f,gif" << QStringList{"png", "gif"};
    QTest::newRow("inner dot stays") << "tar.gz" << QStringList{"tar.gz"};
    QTest::newRow("leading dot of a double extension") << ".tar.gz" << QStringList{"tar.gz"};
    QTest::newRow("trailing dot stays") << "png." << QStringList{"png."};
    QTest::newRow("blank then dots") << "  ..png" << QStringList{"png"};

    // Aliases: keeping one keeps all, whichever is named.
    QTest::newRow("jpeg keeps jpg") << "jpeg" << QStringList{"jpeg", "jpg", "jpe", "jfif"};
    QTest::newRow("JFIF keeps the others") << "png,.JFIF" << QStringList{"png", "jfif", "jpg", "jpeg", "jpe"};
    QTest::newRow("tif and tiff") << "tiff" << QStringList{"tiff", "tif"};
    QTest::newRow("heic and heif") << "heic" << QStringList{"heic", "heif"};
    QTest::newRow("htm and html") << "html" << QStringList{"html", "htm"};
    // Naming jpg has already added jpeg, so the later jpeg changes nothing and gif follows the
    // four aliases.
    QTest::newRow("an alias named later is no repeat") << "jpg,gif,jpeg" << jpg + QStringList{"gif"};
    QTest::newRow("no alias for a near name") << "jpgx,tifs" << QStringList{"jpgx", "tifs"};

    // Quoting: separators inside quotes do not split.
    QTest::newRow("quoted first field") << "\"png,gif\",bmp" << QStringList{"png,gif", "bmp"};
    QTest::newRow("quoted later field") << "bmp,\"png,gif\"" << QStringList{"bmp", "png,gif"};
    QTest::newRow("quoted blank") << "\"tar gz\" png" << QStringList{"tar gz", "png"};
    QTest::newRow("doubled quote stands for one") << "\"a\"\"b\",c" << QStringList{"a\"b", "c"};
    QTest::newRow("text after the closing quote is a field") << "\"png\"gif,bmp"
                                                             << QStringList{"png", "gif", "bmp"};
    QTest::newRow("blank after the closing quote") << "\"png\" ,gif" << QStringList{"png", "gif"};
    QTest::newRow("unclosed quote takes the rest") << "gif,\"png,bmp" << QStringList{"gif", "png,bmp"};
    // The doubled quote is read as one character and does not close the field, which therefore
    // runs to the end of the text, comma included.
    QTest::newRow("unclosed quote with a doubled quote") << "\"a\"\"b,c" << QStringList{"a\"b,c"};
    QTest::newRow("lone quote") << "\"" << QStringList{};
    QTest::newRow("empty quoted field") << "\"\",png" << QStringList{"png"};
    // The first quote opens, the middle two stand for one character, and the last one closes.
    QTest::newRow("quoted doubled quote only") << "\"\"\"\"" << QStringList{"\""};
    // A quote opens a quoted field at the start of a field and nowhere else.
    QTest::newRow("quote inside a field is a character") << "pn\"g,gif" << QStringList{"pn\"g", "gif"};
    QTest::newRow("quotes inside fields do not join them") << "a\"b,c\"d" << QStringList{"a\"b", "c\"d"};
    QTest::newRow("quote after a blank quotes") << " \"png,gif\"" << QStringList{"png,gif"};
    // Trimming happens after the quotes are taken off, and the blanks inside them do not split.
    QTest::newRow("quoted field is trimmed") << "\" PNG \",gif" << QStringList{"png", "gif"};
    QTest::newRow("quoted field loses its dots") << "\"..png\"" << QStringList{"png"};
    QTest::newRow("quoted trailing comma") << "\"png\"," << QStringList{"png"};

    // Lower case for every letter; repeats compared without regard to case.
    QTest::newRow("full-width letters") << QString::fromUtf8("ＰＮＧ") << QStringList{QString::fromUtf8("ｐｎｇ")};
    QTest::newRow("accented and Greek") << QString::fromUtf8("ÄÖ,ΣΑ") << QStringList{QString::fromUtf8("äö"), QString::fromUtf8("σα")};
    // A QString holds this letter as two UTF-16 units, so lowering one unit at a time would leave
    // it unchanged.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\U00010400") << QStringList{QString::fromUtf8("\U00010428")};
    QTest::newRow("repeats in any case") << "JPG,jpg,Jpg" << jpg;
    QTest::newRow("first occurrence keeps its place") << "png,gif,png,bmp,gif" << QStringList{"png", "gif", "bmp"};
    QTest::newRow("repeats after cleaning") << ".png, png,..PNG,\"png\"" << QStringList{"png"};
    // Both letters are already lower case and differ as characters. They match only under case
    // folding, which maps the final form to the ordinary one.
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
    // jpg must not survive the call, and the old png must not make the new one count as a repeat.
    QStringList list{"old", "jpg", "png"};
    ParseKeepList("PNG,gif", list);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(list, (QStringList{"png", "gif"}));
    ParseKeepList("webp", list);
    QCOMPARE(list, QStringList{"webp"});
    ParseKeepList("", list);
    QVERIFY(list.isEmpty());
}

// Clearing the list must not pull the text away from under the parser.
void TestKeepList::textTakenFromTheListItself()
{
    // at(0) gives a reference to the string inside the list that the call is about to refill. The
    // text is 803 characters long and folds down to two entries.
    QStringList list{QStringLiteral("bmp,").repeated(200) + QStringLiteral("PNG")};
    ParseKeepList(list.at(0), list);
    QCOMPARE(list, (QStringList{"bmp", "png"}));
}

void TestKeepList::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    // Without a line break even the outer blanks stay; in the rows below, lines are trimmed before
    // they are joined.
    QTest::newRow("no line break: as it is") << " jpg ; png  " << " jpg ; png  ";
    QTest::newRow("pasted lines") << "jpg\npng\nwebp\n" << "jpg,png,webp";
    QTest::newRow("CR LF and blank lines") << "\r\njpg\r\n\r\n  png \r\n" << "jpg,png";
    // The comma already there serves as the separator, so no second one is added. The next row
    // shows the same for a separator that starts a line.
    QTest::newRow("a line ending in a comma") << "jpg,\npng" << "jpg,png";
    QTest::newRow("a line starting with a semicolon") << "jpg\n;png" << "jpg;png";
    QTest::newRow("blanks inside a line stay") << "jpg png\nwebp" << "jpg png,webp";
    QTest::newRow("paragraph separator") << QString::fromUtf8("jpg\u2029png") << "jpg,png";
    QTest::newRow("only line breaks") << "\n\r\n" << "";
}

// One line that keeps what the lines kept.
void TestKeepList::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(KeepListOneLine(text), line);
    QStringList fromLines, fromLine;
    ParseKeepList(text, fromLines);
    ParseKeepList(line, fromLine);
    // Guards the meaning and not just the spelling: a joined line could look right and still parse
    // differently.
    QCOMPARE(fromLine, fromLines);
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestKeepList)
#include "tst_keeplist.moc"
