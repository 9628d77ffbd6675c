#pragma once

#include <QByteArrayView>
#include <QList>

// One body per fuzzed parser, shared by the libFuzzer executables and the test
// that replays their findings, so both always run the same code. A broken
// promise of the code under test (not just a crash) aborts with a message.
namespace fuzztargets {

using Body = void (*)(QByteArrayView input);

struct Target {
    const char *name; // also the folder name of its seeds and regression cases
    Body run;
};

// Line 1: search query; the rest: a stored topic body. Parse, highlight, fix.
void htmlPrepare(QByteArrayView input);
// The bytes as a body for the search index's text extraction.
void visibleText(QByteArrayView input);
// Byte 0: annotation type and occurrence; line 1 after it: selected text; the rest: body.
void annotations(QByteArrayView input);
// Byte 0: render options; byte 1: slice size; the rest: prepared HTML.
void renderAdapter(QByteArrayView input);
// The bytes as the language list file.
void languageList(QByteArrayView input);

const QList<Target> &all();

} // namespace fuzztargets
