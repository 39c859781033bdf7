/*
 * Checks the helpers that trim text, parse integers, lay out Japanese and make names and messages
 * fit for a log or terminal. Most slots come in pairs: Qt Test calls the _data slot to fill a
 * table of inputs and expected results, then runs its partner once per row, which fetches the
 * columns by name and compares. What a path should look like depends on the platform, which
 * FileSystem::BackslashSeparates tells at run time. The loaded resource module outlives a row, so
 * the slot that loads the English texts has to free them again.
 */
#include "TestSupport.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/LineBreaks.h"

#include <QTextBoundaryFinder>
#include "platform/FileSystem.h"

#include <QtTest>

// Qt Test finds the slots by name through the meta-object, so a table slot must be called exactly
// like its test plus "_data". There is no init or cleanup slot, hence nothing is reset between
// rows unless the test does it itself.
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
    void showNameOfBackslashes_data();
    void showNameOfBackslashes();
    void namesShownApart_data();
    void namesShownApart();
    void trimBytes();
    void countsAndSizes_data();
    void countsAndSizes();
    void japaneseBreaksBetweenWords_data();
    void japaneseBreaksBetweenWords();
    void showText_data();
    void showText();
};

// The limit lies at U+0020: that character and the controls below it are cut from both ends, while
// wider blanks such as U+00A0 and U+3000 count as text.
void TestTextFunctions::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks") << "  jpg,png  " << "jpg,png";
    QTest::newRow("inner blanks stay") << " a b " << "a b";
    // The escape \x01 ends at the letter x, which is no hex digit. The text is thus tab, CR, LF,
    // U+0001, x, U+001F, and the x alone remains.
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

// The rows fix a strict grammar: blanks, one sign, an optional hex prefix, then digits up to the
// very end. Anything else gives the fallback, never the part that could be read.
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
    // Blanks are skipped in front only, and only U+0020: one blank after the digits, or a tab
    // before them, refuses the whole text.
    QTest::newRow("trailing blank") << "42 " << -7;
    QTest::newRow("tab before") << "\t42" << -7;
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0X1f" << 31;
    QTest::newRow("x hex") << "x10" << 16;
    QTest::newRow("X hex") << "X10" << 16;
    QTest::newRow("negative hex") << "-$10" << -16;
    // Hex is read as a 32-bit pattern, so eight F digits are -1. Decimal is held to the signed
    // range instead: 2147483648 is refused although it would fit in 32 bits too.
    QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
    QTest::newRow("hex over 32 bits") << "$100000000" << -7;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int, and the minus would be applied to a wider type.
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
    // These are digits to Unicode but not ASCII digits, and only ASCII ones count.
    QTest::newRow("full-width digits") << QString::fromUtf8("３００") << -7;
}

void TestTextFunctions::strToIntDef()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // No row that parses expects -7, so a refusal cannot be mistaken for a number that was read.
    QCOMPARE(StrToIntDef(text, -7), value);
}

void TestTextFunctions::showName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("/home/a b/c.txt") << "/home/a b/c.txt";
    QTest::newRow("Japanese") << QByteArray("/tmp/\xE5\x86\x99\xE7\x9C\x9F") << QString::fromUtf8("/tmp/写真");
    // E9 would open a three-byte sequence, but the dot after it is no continuation byte. Only E9
    // is escaped, and the dot must survive.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9.txt") << "caf\\xE9.txt";
    QTest::newRow("line feed") << QByteArray("a\nb") << "a\\nb";
    QTest::newRow("carriage return and tab") << QByteArray("a\r\tb") << "a\\r\\tb";
    QTest::newRow("other control") << QByteArray("a\x01\x1F\x7F") << "a\\x01\\x1F\\x7F";
    // Each byte of an unfinished sequence gets its own escape, so no byte is lost from the log.
    QTest::newRow("cut sequence") << QByteArray("x\xE5\x86") << "x\\xE5\\x86";
    // A lax decoder would turn C0 AF into U+002F, a slash that is not in the name. The next two
    // rows are alike: ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\\xC0\\xAF";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\\xED\\xA0\\x80";
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80";
    QTest::newRow("valid around invalid") << QByteArray("\xC3\xA9\xFF\xC3\xA9") << QString::fromUtf8("é\\xFFé");
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x93\xB7") << QString::fromUtf8("📷");
    QTest::newRow("a forged log line") << QByteArray("x\r\n2024-01-01 00:00:00 Deleted: /etc")
                                       << "x\\r\\n2024-01-01 00:00:00 Deleted: /etc";
    // The literal is split after \x85 because a hex escape takes every hex digit that follows and
    // would swallow "2024". Other rows below are split for the same reason.
    QTest::newRow("NEL forges a line") << QByteArray("x\xC2\x85" "2024-01-01 00:00:00 Deleted: /etc")
                                       << "x\\u{0085}2024-01-01 00:00:00 Deleted: /etc";
    QTest::newRow("first and last C1 control") << QByteArray("\xC2\x80\xC2\x9F") << "\\u{0080}\\u{009F}";
    QTest::newRow("no-break space stays") << QByteArray("a\xC2\xA0" "b") << QString::fromUtf8("a\u00A0b");
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8" "b") << "a\\u{2028}b";
    QTest::newRow("paragraph separator") << QByteArray("a\xE2\x80\xA9" "b") << "a\\u{2029}b";
    QTest::newRow("right-to-left override") << QByteArray("invoice\xE2\x80\xAE" "fdp.exe")
                                            << "invoice\\u{202E}fdp.exe";
    QTest::newRow("marks") << QByteArray("\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C") << "\\u{200E}\\u{200F}\\u{061C}";
    QTest::newRow("embeddings") << QByteArray("\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD")
                                << "\\u{202A}\\u{202B}\\u{202C}\\u{202D}";
    QTest::newRow("isolates") << QByteArray("\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9")
                              << "\\u{2066}\\u{2067}\\u{2068}\\u{2069}";
    // The neighbours of the escaped ranges are shown as they are.
    QTest::newRow("neighbours stay") << QByteArray("\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B")
                                     << QString::fromUtf8("\u2010\u2027\u202F\u2065\u206A\u061B");
    QTest::newRow("escaped among Japanese") << QByteArray("\xE5\x86\x99\xE2\x80\xAE\xE7\x9C\x9F")
                                            << QString::fromUtf8("写\\u{202E}真");
}

// Every name is shown on one line, and every byte that is not valid UTF-8 text can be told.
void TestTextFunctions::showName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // Windows shows a path with its own separator.
    if (FileSystem::BackslashSeparates())
        shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // ShowName takes the bytes of a name, not a QString, since a decoded string would already have
    // lost the invalid ones.
    QCOMPARE(ShowName(bytes), shown);
    // Nothing that ends a line or turns its reading order is ever shown as itself.
    for (const QChar ch : ShowName(bytes)) {
        // Looking at single UTF-16 units is enough, as every character refused here lies below the
        // surrogates. Of the characters that turn the reading order only two are looked for; the
        // exact comparison above covers the others.
        const char16_t code = ch.unicode();
        QVERIFY2(code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F) && code != 0x2028 && code != 0x2029
                     && code != 0x202E && code != 0x2066,
                 qPrintable(QString::number(code, 16)));
    }
}

// Each pair sets a name against another that spells out an escape or holds one more backslash.
// They stay apart only because a backslash in a name is doubled.
void TestTextFunctions::namesShownApart_data()
{
    QTest::addColumn<QByteArray>("one");
    QTest::addColumn<QByteArray>("other");
    // The line feed is shown as one backslash and n, the spelled-out name as two backslashes and
    // n. Without the doubling both would read the same.
    QTest::newRow("line feed, backslash and n") << QByteArray("a\nb") << QByteArray("a\\nb");
    QTest::newRow("carriage return, backslash and r") << QByteArray("a\rb") << QByteArray("a\\rb");
    QTest::newRow("a byte, its escape") << QByteArray("caf\xE9") << QByteArray("caf\\xE9");
    QTest::newRow("NEL, its escape") << QByteArray("\xC2\x85") << QByteArray("\\u{0085}");
    QTest::newRow("RLO, its escape") << QByteArray("\xE2\x80\xAE") << QByteArray("\\u{202E}");
    QTest::newRow("a backslash, two") << QByteArray("\\n") << QByteArray("\\\\n");
}

// Two different names never look alike in the log.
void TestTextFunctions::namesShownApart()
{
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    // Every second name in the table holds a backslash, so all present rows are skipped where it
    // separates folders. A row without one would still run there.
    if (FileSystem::BackslashSeparates() && other.contains('\\'))
        QSKIP("on Windows a backslash separates folders, and no name made through Windows holds a control "
              "character or a byte outside UTF-16: the two are not both names there");
    QVERIFY2(ShowName(one) != ShowName(other), qPrintable(ShowName(one)));
}

// The byte version must not decode: a lone E9 is not UTF-8 and has to come through unchanged, as
// must the blank inside the path.
void TestTextFunctions::trimBytes()
{
    QCOMPARE(TrimBytes("  /a b/caf\xE9 \t\n"), QByteArray("/a b/caf\xE9"));
    QCOMPARE(TrimBytes("\xE3\x80\x80x"), QByteArray("\xE3\x80\x80x")); // the ideographic space stays
    // A null and an empty QByteArray compare equal, so either is accepted when nothing is left.
    QCOMPARE(TrimBytes(" \x01 "), QByteArray());
}

// Rows with english false rely on the texts used when no module is loaded, which are Japanese.
// Only the unit below 1000 differs between the languages.
void TestTextFunctions::countsAndSizes_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("size");
    QTest::newRow("bytes in Japanese") << false << qint64(184) << "184" << "184 バイト";
    QTest::newRow("bytes in English") << true << qint64(184) << "184" << "184 bytes";
    QTest::newRow("one byte") << true << qint64(1) << "1" << "1 byte";
    // Follows rows in English, so it also fails if their module is still loaded.
    QTest::newRow("none") << false << qint64(0) << "0" << "0 バイト";
    // 1000 is the first value with a larger unit and a group separator; a binary kilobyte would
    // start at 1024.
    QTest::newRow("kilobytes") << false << qint64(1000) << "1,000" << "1.0 kB";
    QTest::newRow("megabytes") << false << qint64(8200000) << "8,200,000" << "8.2 MB";
    QTest::newRow("in English too") << true << qint64(8200000) << "8,200,000" << "8.2 MB";
}

// Counts in groups of three; sizes in decimal units, and below a kilobyte in the
// language's own word ("バイト" in a Japanese text, never "bytes").
void TestTextFunctions::countsAndSizes()
{
    QFETCH(bool, english);
    QFETCH(qint64, value);
    QFETCH(QString, count);
    QFETCH(QString, size);
    if (english)
        QVERIFY(LoadResourceModule(BuiltEnglishModule()));
    QCOMPARE(CountText(value), count);
    QCOMPARE(SizeText(value), size);
    // SizeText gets no language, it uses whatever module is loaded. Freeing it here gives the next
    // row the Japanese words back.
    FreeResourceModule();
}

// The pieces of a row, joined, must give its text again, blanks included: a blank belongs to the
// piece before it, since a line breaks after it.
void TestTextFunctions::japaneseBreaksBetweenWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces"); // what lies between the places a line may break
    QTest::newRow("the question")
        << "次の拡張子以外のファイルを全て削除しますか？" << QStringList{"次の", "拡張子以外の", "ファイルを", "全て", "削除しますか？"};
    QTest::newRow("katakana stays whole")
        << "編集用マスターとサイドカー" << QStringList{"編集用マスターと", "サイドカー"};
    QTest::newRow("after punctuation, and ごみ箱 whole")
        << "削除せずにごみ箱に移動、元に戻す" << QStringList{"削除せずに", "ごみ箱に", "移動、", "元に", "戻す"};
    // An opening bracket stays with the word after it and a closing one with the word before it.
    // The particle left between bracket and word is a piece of its own.
    QTest::newRow("around brackets") << "「元に戻す」でごみ箱から" << QStringList{"「元に", "戻す」", "で", "ごみ箱から"};
    QTest::newRow("at spaces") << "残る: 7 個" << QStringList{"残る: ", "7 ", "個"};
    QTest::newRow("no Japanese: unchanged") << "To delete: 5 files" << QStringList{"To ", "delete: ", "5 ", "files"};
}

// Qt may break a line between any two kana or kanji; the text as laid out breaks only
// between words (after a phrase's particles), at spaces and around punctuation.
void TestTextFunctions::japaneseBreaksBetweenWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    const QString laidOut = KeepWordsWhole(text);
    QString visible = laidOut;
    // U+2060 is the word joiner: it has no width and forbids a line break on either side.
    visible.remove(QChar(0x2060));
    QCOMPARE(visible, text); // nothing but zero-width joiners added
    // The places Qt may break the laid-out text, told in the text's own positions.
    QStringList found;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, laidOut);
    qsizetype from = 0;
    // The end of the text is a boundary too, so the last piece is appended like the others. After
    // it toNextBoundary gives -1, which ends the loop.
    for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary()) {
        // The joiners before the boundary are taken off to get a position in the plain text. With
        // one joiner between 次 and の, a boundary at 3 becomes 2, and the piece is "次の".
        const qsizetype position = laidOut.left(at).remove(QChar(0x2060)).size();
        found.append(text.mid(from, position - from));
        from = position;
    }
    // Comparing the whole list catches a missing break as well as one too many.
    QCOMPARE(found, pieces);
}

void TestTextFunctions::showNameOfBackslashes_data()
{
    // Where a name may hold a backslash (Linux), it is escaped, so that "\\n" in a name is
    // never read as a line feed; on Windows it is the separator, which no name holds, and
    // is shown as it is.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inAName");
    QTest::addColumn<QString>("asSeparator");
    QTest::newRow("backslash") << QByteArray("a\\b") << "a\\\\b" << "a\\b";
    QTest::newRow("backslash and n") << QByteArray("a\\nb") << "a\\\\nb" << "a\\nb";
    // As a separator the backslash stays single and the escape of E9 brings its own, giving two in
    // a row. In a name it is doubled first, giving three.
    QTest::newRow("backslash before a byte") << QByteArray("\\\xE9") << "\\\\\\xE9" << "\\\\xE9";
    QTest::newRow("Windows path") << QByteArray("C:\\photos\\a.jpg") << "C:\\\\photos\\\\a.jpg" << "C:\\photos\\a.jpg";
}

// Both results stand in the row and the platform picks one, so the table is the same everywhere.
void TestTextFunctions::showNameOfBackslashes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inAName);
    QFETCH(QString, asSeparator);
    QCOMPARE(ShowName(bytes), FileSystem::BackslashSeparates() ? asSeparator : inAName);
}

// A text bound for a terminal keeps its lines and its names' escapes, and loses every
// control that could move the cursor, recolour, retitle, fill the clipboard or start a line.
void TestTextFunctions::showText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Unlike ShowName, ShowText leaves a backslash single. Names in the text are escaped already,
    // and doubling would spoil their escapes.
    QTest::newRow("plain lines stay") << "a\n\tb \\x41 写真" << "a\n\tb \\x41 写真";
    // Only the ESC is replaced. Without it a terminal takes the rest of the sequence for ordinary
    // text.
    QTest::newRow("colour") << "ext: \x1b[31mred\x1b[0m" << "ext: \\x1B[31mred\\x1B[0m";
    QTest::newRow("window title") << "\x1b]0;owned\x07" << "\\x1B]0;owned\\x07";
    QTest::newRow("clipboard, OSC 52") << "\x1b]52;c;cm0gLXJmIH4=\x1b\\" << "\\x1B]52;c;cm0gLXJmIH4=\\x1B\\";
    QTest::newRow("carriage return over a line") << "to delete: 9\rto delete: 0" << "to delete: 9\\rto delete: 0";
    QTest::newRow("backspace, delete") << "a\bb\x7f" << "a\\x08b\\x7F";
    QTest::newRow("C1 CSI, next line") << QString::fromUtf8("a\u009b31mb\u0085c") << "a\\u{009B}31mb\\u{0085}c";
    QTest::newRow("separators, bidi") << QString::fromUtf8("a\u2028b\u202Ec") << "a\\u{2028}b\\u{202E}c";
}

void TestTextFunctions::showText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ShowText(text), shown);
}

// Gives the tests a QCoreApplication but no GUI, so they run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTextFunctions)
#include "tst_textfunctions.moc"
