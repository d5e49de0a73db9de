#pragma once

// Korean text for the benchmarks, made from a seed: no Korean article ships in bench/data, and a text
// made anew for every iteration is one neither the engine nor its peer has measured before.

#include <QByteArray>
#include <QString>

#include <iterator>
#include <random>

namespace koreantext {

inline int below(std::mt19937& random, int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

// Sentences of common Korean words, a blank between words as Korean is written: nouns with their
// particles, adverbs, verbs and adjectives in the forms that join clauses (a comma after some) and in the
// forms that end a sentence, a number with its counter now and then, and a word in quotation marks or
// brackets.
inline QString sentences(int length, std::mt19937& random) {
    static const char* const nouns[] = {
        "사람이",     "사람들은", "우리는",   "나는",       "그는",     "그녀는",   "학생들이", "선생님께서",
        "친구와",     "가족과",   "아이들이", "회사에서",   "학교에서", "집에서",   "도시의",   "나라의",
        "세계에서",   "시간이",   "시간을",   "오늘은",     "내일은",   "어제는",   "아침에",   "저녁에",
        "주말에는",   "문제를",   "문제가",   "방법을",     "생각을",   "이야기를", "말을",     "글을",
        "책을",       "문서를",   "파일을",   "프로그램을", "컴퓨터로", "화면에",   "문장이",   "단어를",
        "편집기에서", "기사를",   "내용을",   "결과가",     "결과를",   "이유는",   "의미를",   "경험을",
        "사회의",     "경제가",   "정부는",   "역사를",     "문화와",   "음식을",   "물을",     "길을",
        "마음이",     "얼굴을",   "소리가",   "일이",       "일을",     "돈을",     "정보를",   "기술이",
        "연구를",     "자료를",   "질문에",   "대답을",     "관계가",   "변화가",   "환경을",   "건강을",
        "계획을",     "목표를",   "작업을",   "버전이",     "기능을",
    };
    static const char* const adverbs[] = {"정말", "아주", "매우",   "조금",   "다시",   "함께",   "먼저",
                                          "이미", "아직", "항상",   "가끔",   "빨리",   "천천히", "모두",
                                          "특히", "결국", "그래서", "그러나", "하지만", "또한",   "그리고"};
    static const char* const joining[] = {
        "보고",     "하고",     "만들어",   "읽으며",   "쓰면서", "생각하면", "가지고",
        "알고",     "보았지만", "했는데",   "있어서",   "없으면", "되면",     "말하자면",
        "시작했고", "끝나자",   "바뀌면서", "사용하여", "찾아서", "고쳤으나",
    };
    static const char* const ending[] = {
        "했습니다",   "합니다",     "있습니다",   "없습니다", "됩니다",       "보입니다",
        "생각합니다", "알았다",     "했다",       "한다",     "있다",         "없다",
        "되었다",     "좋아요",     "싶어요",     "같아요",   "만들었습니다", "사용합니다",
        "중요하다",   "필요합니다", "어렵습니다", "쉽습니다", "바뀌었다",     "시작된다",
    };
    static const char* const counters[] = {"년", "월", "일", "개", "명", "번", "시간", "퍼센트", "쪽", "줄"};
    static const char* const quoted[] = {"“편집기”", "‘문서’", "(참고)", "“다음”", "(예를 들면)", "「기사」"};
    auto pick = [&random](const auto& list) {
        return QString::fromUtf8(list[below(random, static_cast<int>(std::size(list)))]);
    };
    QString text;
    text.reserve(length + 64);
    while (text.size() < length) {
        const int clauses = 1 + below(random, 3);
        for (int c = 0; c < clauses; ++c) {
            const int words = 2 + below(random, 5);
            for (int w = 0; w < words; ++w) {
                const int kind = below(random, 12);
                if (kind == 0)
                    text += QString::number(1 + below(random, 2024)) + pick(counters);
                else if (kind == 1)
                    text += pick(quoted);
                else if (kind <= 3)
                    text += pick(adverbs);
                else
                    text += pick(nouns);
                text += QLatin1Char(' ');
            }
            if (c + 1 < clauses) {
                text += pick(joining);
                text += below(random, 2) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
            }
        }
        text += pick(ending);
        text += below(random, 8) == 0 ? QStringLiteral("? ") : QStringLiteral(". ");
    }
    text.truncate(length);
    return text;
}

// An article of `paragraphs` paragraphs of such sentences, each `length` UTF-16 units long, a blank line
// between them, as a file holds it.
inline QByteArray article(int paragraphs, int length, unsigned seed) {
    std::mt19937 random(seed);
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            text += QStringLiteral("\n\n");
        text += sentences(length, random).trimmed();
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace koreantext
