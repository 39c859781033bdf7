#include "platform/LineBreaks.h"

#include <QList>

namespace {

enum class Script { Other, Hiragana, Katakana, Kanji, Opening, Closing };

Script ScriptOf(char16_t c)
{
    if ((c >= 0x3041 && c <= 0x309F))
        return Script::Hiragana;
    if ((c >= 0x30A0 && c <= 0x30FF && c != 0x30FB) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return Script::Katakana;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005
        || c == 0x3006 || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return Script::Kanji; // and the full-width letters and digits, which read as one word with them
    switch (c) {
    case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3008: case 0x300A: case 0xFF08: case 0xFF3B:
        return Script::Opening;
    case 0x3001: case 0x3002: case 0x300D: case 0x300F: case 0x3011: case 0x3015: case 0x3009: case 0x300B:
    case 0xFF09: case 0xFF3D: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF01: case 0xFF1F: case 0x30FB:
    case 0x2026:
        return Script::Closing;
    }
    return Script::Other;
}

bool IsJapanese(Script script)
{
    return script == Script::Hiragana || script == Script::Katakana || script == Script::Kanji;
}

// Words that mix hiragana into kanji and would otherwise break where their hiragana ends.
constexpr const char16_t* WholeWords[] = {u"ごみ箱"};

} // namespace

QString KeepWordsWhole(QStringView text)
{
    constexpr QChar Joiner(0x2060);
    // Where a whole word covers a character and the next, no break between them; before
    // one, a break may come.
    QList<bool> inWord(text.size(), false);
    QList<bool> wordStarts(text.size() + 1, false);
    for (const char16_t* word : WholeWords) {
        const QStringView w(word);
        for (qsizetype at = text.indexOf(w); at >= 0; at = text.indexOf(w, at + 1)) {
            wordStarts[at] = true;
            for (qsizetype i = at; i + 1 < at + w.size(); ++i)
                inWord[i] = true;
        }
    }
    QString result;
    result.reserve(text.size() + text.size() / 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text[i]);
        if (i + 1 == text.size())
            break;
        const Script here = ScriptOf(text[i].unicode());
        const Script next = ScriptOf(text[i + 1].unicode());
        if (!IsJapanese(here) && !IsJapanese(next))
            continue; // no Japanese on either side: Qt's own rules
        if (text[i].isSpace() || text[i + 1].isSpace() || here == Script::Closing || next == Script::Opening)
            continue; // a break may come here
        const bool phraseEnds = here == Script::Hiragana && next != Script::Hiragana && next != Script::Closing
            && text[i + 1] != QChar(0x30FC);
        if ((phraseEnds || wordStarts[i + 1]) && !inWord[i])
            continue;
        result.append(Joiner);
    }
    return result;
}
