// Writes mixed real Markdown (MixedMarkdown.h), as copy_bench opens it, to a file: for the scripts that run
// the whole program on the same kind of text.
//
//     mixed_markdown FILE MEGABYTES [TURN]

#include "MixedMarkdown.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE MEGABYTES [TURN]\n", argv[0]);
        return 2;
    }
    const double megabytes = std::atof(argv[2]);
    const int turn = argc > 3 ? std::atoi(argv[3]) : 0;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (megabytes <= 0 || !file.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray text = mixedmarkdown::article(static_cast<qsizetype>(megabytes * 1024 * 1024), turn);
    return file.write(text) == text.size() ? 0 : 1;
}
