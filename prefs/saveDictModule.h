#pragma once

#include "prefs/PrefValue.h"

#include <QByteArray>
#include <QString>

#include <memory>

class dtClass;
namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

// The file layer of the preferences store: a dictionary of tagged values to an indented XML file and back,
// through the registry of value codecs, with the code of the last outcome.
//
// Codes of lastError():
//   0  no error
//   1  loading: no file was given, the file does not exist or cannot be opened
//   2  saving: no file was given, or the file cannot be opened or written (the old file is left as it was)
//   3  there is no XML document: none was built for saving, or none could be created for loading
//   4  loading: the file is not well-formed XML (an empty file included)
namespace saveDictModule {

// Makes the codec registry. The other operations make it on first use; calling it again changes nothing.
void init();
// The codec for a value, or nullptr when its type has none (nothing).
const dtClass* returnDatatype(const PrefValue& value);
// The first codec of the registry with that element name, ignoring letter case, or nullptr.
const dtClass* returnDatatype(const QString& elementName);

// Writes the dictionary into the file, replacing it atomically: the file is either the old one or the new
// one, never a part. An entry whose value cannot be written is left out; the other entries are saved. The
// file is written as a regular file only its owner may read (AtomicSave::writePrivateFile).
bool saveXMLfile(const std::shared_ptr<PrefDictionary>& dictionary, const QString& file);
// The dictionary read from the file, or nullptr. A well-formed file whose root is not "dictionary" gives an
// empty dictionary.
// In another user's folders it is read as FileIO::openToRead reads.
std::shared_ptr<PrefDictionary> loadXMLfile(const QString& file);
// As loadXMLfile, for the file open as `fd` (read from its start); a descriptor that is not open reads as a
// file that could not be read.
std::shared_ptr<PrefDictionary> loadXMLfile(int fd);
// As loadXMLfile, for the file's bytes already in memory.
std::shared_ptr<PrefDictionary> loadXMLdata(const QByteArray& data);

// A new document holding the dictionary as its root element; without a root when the conversion gave up.
std::unique_ptr<pugi::xml_document> returnAsXML(const std::shared_ptr<PrefDictionary>& dictionary);
// Appends the "dictionary" element for the dictionary to parent; an empty node when it gave up.
pugi::xml_node returnAsXMLNode(const std::shared_ptr<PrefDictionary>& dictionary, pugi::xml_node& parent);

// The document as the file holds it: the declaration, then one tag per line, two blanks of indentation per
// level of "array" and "dictionary" nesting, "\n" between lines and none after the last. Texts are written
// as they are (lines inside a text are not indented), so they read back unchanged.
QByteArray prettyXMLText(const pugi::xml_document& document);
// Writes prettyXMLText of the document into the file, atomically, as a private regular file.
bool savePrettyXMLfile(const pugi::xml_document& document, const QString& file);
// Two blanks per count; nothing for a count of 0 or less.
QString pad(int count);

int lastError();
// After a save that failed with code 2 while writing, the platform's reason ("No space left on device");
// empty after every other outcome.
QString lastErrorMsg();

} // namespace saveDictModule
