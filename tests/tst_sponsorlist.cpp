/*
 * Checks two functions, DecodeUtf8Lines and ChooseSponsorLine, against tables of raw bytes. Qt
 * Test runs each _data slot first, then calls the slot of the same name once per row, which
 * fetches its columns by name. The first table fixes which bytes decode and where lines break; the
 * second builds on the same rules and adds the choice of a line by a number and its split at a
 * comma. The rows share no state, so they can be added or reordered freely.
 */
#include "core/TextLines.h"
#include "sponsor/SponsorList.h"

#include <QtTest>

// The downloaded sponsored-link list as bytes: decoding, lines, the drawn line and its
// split into text and link.
class TestSponsorList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeUtf8Lines_data();
    void decodeUtf8Lines();
    void chooseSponsorLine_data();
    void chooseSponsorLine();
};

// Rows with ok false expect an empty list even where earlier lines are valid: "a\n\x80" must not
// yield "a".
void TestSponsorList::decodeUtf8Lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("lines");

    const QStringList ab{"a", "b"};
    QTest::newRow("empty") << QByteArray() << true << QStringList();
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << true << QStringList();
    QTest::newRow("one line, no break") << QByteArray("a") << true << QStringList{"a"};
    QTest::newRow("one line, LF") << QByteArray("a\n") << true << QStringList{"a"};
    QTest::newRow("one line, CR") << QByteArray("a\r") << true << QStringList{"a"};
    QTest::newRow("one line, CRLF") << QByteArray("a\r\n") << true << QStringList{"a"};
    QTest::newRow("LF") << QByteArray("a\nb") << true << ab;
    QTest::newRow("CR") << QByteArray("a\rb") << true << ab;
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << true << ab;
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\rc\nd") << true << QStringList{"a", "b", "c", "d"};
    // A break ends a line rather than separating two, so one break alone gives one empty line, and
    // "a\r\n\r\n" gives "a" and "" with nothing after them.
    QTest::newRow("a break only") << QByteArray("\n") << true << QStringList{""};
    QTest::newRow("empty line between, LF") << QByteArray("a\n\nb") << true << QStringList{"a", "", "b"};
    QTest::newRow("empty line between, CR") << QByteArray("a\r\rb") << true << QStringList{"a", "", "b"};
    // Only CR followed by LF counts as a single break. In the reverse order each ends a line,
    // which leaves an empty one between a and b.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << true << QStringList{"a", "", "b"};
    QTest::newRow("empty last line") << QByteArray("a\r\n\r\n") << true << QStringList{"a", ""};
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the a would become part of \xBF.
    QTest::newRow("mark, then lines") << QByteArray("\xEF\xBB\xBF" "a\r\nb") << true << ab;
    QTest::newRow("second mark stays") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << true
                                       << QStringList{QStringLiteral("\uFEFFa")};
    QTest::newRow("mark inside stays") << QByteArray("a\xEF\xBB\xBF") << true << QStringList{QStringLiteral("a\uFEFF")};
    QTest::newRow("Japanese") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\n\xF0\x9F\x98\x80") << true
                              << QStringList{QStringLiteral("日本"), QStringLiteral("\U0001F600")};
    // The explicit length 3 is needed, since a QByteArray made from a plain C string stops at the
    // NUL.
    QTest::newRow("NUL is a character") << QByteArray("a\0b", 3) << true << QStringList{QString::fromUtf8("a\0b", 3)};

    QTest::newRow("lone continuation byte") << QByteArray("a\n\x80") << false << QStringList();
    QTest::newRow("FF byte") << QByteArray("\xFF" "a,b") << false << QStringList();
    // C0 AF would give 0x2F, a slash, if its bits were simply unpacked; UTF-8 allows only the
    // shortest form.
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << false << QStringList();
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false << QStringList();
    // These bytes would unpack to U+D800, a surrogate, and those of the next row to U+110000, one
    // past the last code point.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QStringList();
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << QStringList();
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80") << false << QStringList();
    QTest::newRow("sequence cut at the end") << QByteArray("a,b\nc\xE2\x82") << false << QStringList();
    QTest::newRow("sequence cut by a break") << QByteArray("a\xE2\x82\nb") << false << QStringList();
    QTest::newRow("mark cut short") << QByteArray("\xEF\xBB") << false << QStringList();
    QTest::newRow("invalid after the mark") << QByteArray("\xEF\xBB\xBF\xC3") << false << QStringList();
}

void TestSponsorList::decodeUtf8Lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QStringList, lines);

    // Starts as the opposite of the expected value, so a call that never sets the flag fails the
    // second comparison.
    bool decoded = !ok;
    QCOMPARE(DecodeUtf8Lines(bytes, &decoded), lines);
    QCOMPARE(decoded, ok);
}

void TestSponsorList::chooseSponsorLine_data()
{
    QTest::addColumn<QByteArray>("body");
    // The rows write 0u rather than 0 because the value's type must match the column's.
    QTest::addColumn<quint32>("draw");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");

    const QString shop = QStringLiteral("https://shop.example/");
    QTest::newRow("one line, draw 0") << QByteArray("Sale,https://shop.example/") << 0u << true << "Sale" << shop;
    QTest::newRow("one line, any draw") << QByteArray("Sale,https://shop.example/\r\n") << 32767u << true << "Sale" << shop;
    // Space, tab and the control character \x01 go from both ends of each part, while the space
    // inside "Sale now" stays.
    QTest::newRow("blanks around the comma")
        << QByteArray(" \tSale now \t , \x01https://shop.example/ \r\n") << 0u << true << "Sale now" << shop;
    // The first comma splits the line; later ones belong to the link.
    QTest::newRow("further commas in the link")
        << QByteArray("Sale,https://shop.example/?a=1,2,3") << 0u << true << "Sale" << "https://shop.example/?a=1,2,3";
    QTest::newRow("header-like line is a line") << QByteArray("text,link\nSale,https://shop.example/") << 0u << true
                                                << "text" << "link";
    QTest::newRow("quotes have no meaning") << QByteArray("\"Big, sale\",\"https://shop.example/\"") << 0u << true
                                            << "\"Big" << "sale\",\"https://shop.example/\"";
    QTest::newRow("mark not in the text") << QByteArray("\xEF\xBB\xBFSale,https://shop.example/") << 0u << true
                                          << "Sale" << shop;

    // Three lines under each kind of break: draw 4 takes the second line.
    QTest::newRow("CR LF") << QByteArray("A,a\r\nB,b\r\nC,c\r\n") << 4u << true << "B" << "b";
    QTest::newRow("lone LF") << QByteArray("A,a\nB,b\nC,c\n") << 4u << true << "B" << "b";
    QTest::newRow("lone CR") << QByteArray("A,a\rB,b\rC,c\r") << 4u << true << "B" << "b";
    // 32767 = 3 * 10922 + 1, so the index is 1, the second line.
    QTest::newRow("draw 32767 modulo 3") << QByteArray("A,a\nB,b\nC,c") << 32767u << true << "B" << "b";
    // Draw 2 of two lines is the first; a third, empty line at the end would be drawn instead.
    QTest::newRow("final break adds no line") << QByteArray("A,a\r\nB,b\r\n") << 2u << true << "A" << "a";
    QTest::newRow("no final break") << QByteArray("A,a\r\nB,b") << 2u << true << "A" << "a";

    QTest::newRow("invalid UTF-8 in the drawn line") << QByteArray("A,a\nB,\xFF") << 1u << false << "" << "";
    // Draw 0 picks the valid "A,a", yet the result is a failure: the whole body must decode before
    // a line counts.
    QTest::newRow("invalid UTF-8 in another line") << QByteArray("A,a\nB,\xC0\x80") << 0u << false << "" << "";
    QTest::newRow("invalid UTF-8 after the last break") << QByteArray("A,a\n\xE2\x82") << 0u << false << "" << "";
    QTest::newRow("empty body") << QByteArray() << 0u << false << "" << "";
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << 0u << false << "" << "";
    // The comma is required only of the drawn line: draw 1 fails here, and draw 0 on the same body
    // succeeds in the next row.
    QTest::newRow("drawn line without a comma") << QByteArray("A,a\nno comma") << 1u << false << "" << "";
    QTest::newRow("the other line is usable") << QByteArray("A,a\nno comma") << 0u << true << "A" << "a";
    // An empty line is counted and can be drawn: 1 modulo 3 lands on it, and it fails instead of
    // passing the draw on to a neighbour.
    QTest::newRow("drawn empty line") << QByteArray("A,a\n\nC,c") << 1u << false << "" << "";
    QTest::newRow("line of blanks") << QByteArray("   \t") << 0u << false << "" << "";
    // Either part may be empty as long as the comma is there.
    QTest::newRow("line starting with a comma") << QByteArray(",https://shop.example/") << 0u << true << "" << shop;
    QTest::newRow("nothing after the comma") << QByteArray("Sale,  ") << 0u << true << "Sale" << "";
    // U+3000 and U+00A0 survive at the ends, so QString::trimmed(), which strips Unicode spaces as
    // well, would break this row.
    QTest::newRow("ideographic space kept")
        << QByteArray("\xE3\x80\x80Sale\xE3\x80\x80 , https://shop.example/\xC2\xA0") << 0u << true
        << QStringLiteral("\u3000Sale\u3000") << QStringLiteral("https://shop.example/\u00A0");
    QTest::newRow("Japanese text") << QByteArray("[PR] \xE6\x97\xA5\xE6\x9C\xAC,https://shop.example/") << 0u << true
                                   << QStringLiteral("[PR] 日本") << shop;
}

void TestSponsorList::chooseSponsorLine()
{
    QFETCH(QByteArray, body);
    QFETCH(quint32, draw);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, link);

    // A preset that no row expects shows whether a successful call really wrote both results, even
    // when the expected text or link is empty. After a failed call they are not compared.
    QString gotText = QStringLiteral("untouched");
    QString gotLink = QStringLiteral("untouched");
    QCOMPARE(ChooseSponsorLine(body, draw, gotText, gotLink), ok);
    if (ok) {
        QCOMPARE(gotText, text);
        QCOMPARE(gotLink, link);
    }
}

// No application object is created, so the code tested here has to work without one.
QTEST_APPLESS_MAIN(TestSponsorList)
#include "tst_sponsorlist.moc"
