#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillion::features {

// The text a reader sees in a topic body: tags, attribute values, comments,
// scripts and styles left out, entities decoded, runs of white space as one
// space, and a line break between blocks so words of two cells or paragraphs
// do not run together. UTF-8 in and out.
QByteArray visibleText(QByteArrayView html);
inline QString visibleText(const QString &html)
{
    return QString::fromUtf8(visibleText(QByteArrayView(html.toUtf8())));
}

} // namespace quillion::features

namespace quillion {
using namespace features;
}
