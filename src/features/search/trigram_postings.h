#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillion::features {

// Byte trigrams of ASCII-folded UTF-8 text with their positions: LIKE's rule
// (A to Z equal a to z, every other byte exact) on valid UTF-8 is a byte
// substring test on folded bytes, so a hit needs no further check.
//
// One posting per trigram and segment of documents: for each document, in
// increasing order, varint(document - previous document), varint(length of
// the position bytes), then varint deltas of the positions (byte offsets into
// the folded text), the first from 0.

inline char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
void foldAscii(QByteArray &text);

inline quint32 trigramAt(const char *p)
{
    return (quint32(static_cast<unsigned char>(p[0])) << 16) | (quint32(static_cast<unsigned char>(p[1])) << 8)
        | quint32(static_cast<unsigned char>(p[2]));
}

// Offsets of trigrams that together cover every byte of a needle of this
// length (at least 3): 0, 3, 6, ... and length - 3.
std::vector<int> trigramCover(int length);

// Collects the postings of consecutive documents of one segment.
class PostingBuilder {
public:
    PostingBuilder();
    ~PostingBuilder();
    PostingBuilder(const PostingBuilder &) = delete;
    PostingBuilder &operator=(const PostingBuilder &) = delete;

    // Documents in increasing order; the text folded.
    void add(qint64 doc, QByteArrayView foldedText);
    int documents() const { return m_documents; }
    qsizetype bytes() const { return m_bytes; }

    struct Posting {
        quint32 trigram;
        QByteArray data;
    };
    // The postings so far, sorted by trigram; the builder starts empty again.
    std::vector<Posting> take();

private:
    struct Slot;
    std::vector<std::unique_ptr<qint32[]>> m_table; // (b0, b1) to 256 slot numbers
    std::vector<Slot> m_slots;
    std::vector<qint32> m_touched;
    std::vector<qint32> m_slotOfPosition;
    std::vector<quint32> m_counts;
    std::vector<quint32> m_positions;
    int m_documents = 0;
    qsizetype m_bytes = 0;
};

// Documents of one segment that hold the needle: blobs[i] is the posting of
// the trigram at offsets[i] (all must be present). Appends in increasing order.
void matchPostings(const std::vector<QByteArrayView> &blobs, const std::vector<int> &offsets, std::vector<qint64> &out);

// Every document of a posting, in order.
std::vector<qint64> postingDocuments(QByteArrayView blob);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
