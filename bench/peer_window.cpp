// The peer of the whole program for bench/start_to_idle.py: what a Qt author would write instead of a
// document window, started on a file: a status label above a QPlainTextEdit with the comparable colouring and
// the live count of the window benchmarks (MarkdownPeer.h), at the program's first window size, in the family
// and size the window's editor draws its text in by default. It reads the file as the program does (UTF-8,
// its line ends made line feeds) and then runs its event loop as long as it lives.
//
// peer_window FILE

#include "WindowSession.h"

#include "app/AppPrefs.h"
#include "editor/docWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: peer_window FILE\n");
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QFont font(docWindow::fontFamilyInUse(QString::fromLatin1(AppPrefs::textFont.defaultValue)));
    font.setPixelSize(AppPrefs::textSize.defaultValue);
    const QSize size(AppPrefs::defaultWindowSize.defaultWidth, AppPrefs::defaultWindowSize.defaultHeight);
    windowbench::PeerWindow peer(font, size);
    peer.window.setWindowTitle(QFileInfo(file).fileName());
    peer.edit->setPlainText(text);
    peer.status->setText(peer.count->status());
    return app.exec();
}
