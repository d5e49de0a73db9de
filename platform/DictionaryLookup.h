#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Looking a word up in the desktop's dictionary program. The program is searched for on every question,
// so one installed while the editor runs is found, and none is assumed: without one there is no lookup.
// The word travels as one argument of its own, never through a shell.
class DictionaryLookup {
public:
    // The absolute path of the executable of that name, or the empty text when there is none.
    using FindProgram = std::function<QString(const QString& name)>;
    // Starts the program with the arguments, without waiting for it; false when it could not start.
    using StartProgram = std::function<bool(const QString& program, const QStringList& arguments)>;

    DictionaryLookup(FindProgram find, StartProgram start);

    // The programs on the search path, started detached.
    static DictionaryLookup desktop();

    // Whether a dictionary program is there to ask now.
    bool available() const;
    // Opens the dictionary program on the word; false when there is none or it did not start.
    bool lookUp(const QString& word) const;

private:
    struct Found {
        QString program;
        QStringList arguments;
    };
    // The first known dictionary program found, with the arguments that look `word` up.
    Found find(const QString& word) const;

    FindProgram findProgram;
    StartProgram startProgram;
};
