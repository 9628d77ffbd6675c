#pragma once

#include "utils/ascii_case.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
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

// Folds the text in place with foldAscii of utils/ascii_case.h.
void foldAscii(QByteArray &text);

inline quint32 trigramAt(const char *p)
{
    return (quint32(static_cast<unsigned char>(p[0])) << 16) | (quint32(static_cast<unsigned char>(p[1])) << 8)
        | quint32(static_cast<unsigned char>(p[2]));
}

// Offsets of trigrams that together cover every byte of a needle of this
// length (at least 3): 0, 3, 6, ... and length - 3.
std::vector<int> trigramCover(int length);

// Memory straight from the system, handed back as soon as it is freed: the
// builder's large arrays would otherwise stay with the allocator, grown to
// the largest segment. Grows keeping its bytes; not copyable.
class PageBuffer {
public:
    PageBuffer() = default;
    ~PageBuffer() { release(); }
    PageBuffer(PageBuffer &&o) noexcept : m_data(o.m_data), m_capacity(o.m_capacity)
    {
        o.m_data = nullptr;
        o.m_capacity = 0;
    }
    PageBuffer &operator=(PageBuffer &&o) noexcept
    {
        if (this != &o) {
            release();
            m_data = o.m_data;
            m_capacity = o.m_capacity;
            o.m_data = nullptr;
            o.m_capacity = 0;
        }
        return *this;
    }
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    char *data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    // Room for at least this many bytes; what was there stays.
    void reserve(std::size_t bytes);
    void release();

private:
    char *m_data = nullptr;
    std::size_t m_capacity = 0;
};

// Buffers handed back for the next segment: fresh pages cost a fault each,
// a few microseconds apiece on a virtual machine. Shared by threads.
// Kept by use, since buffers of one use are about the same size.
class PageBufferPool {
public:
    enum Use { text, entries, sorted, postings, uses };
    PageBuffer get(Use use);
    void put(Use use, PageBuffer &&buffer);

private:
    std::mutex m_lock;
    std::vector<PageBuffer> m_free[uses];
};

// The postings of one segment, sorted by trigram: views into one buffer
// (moving the object keeps them valid).
struct Postings {
    struct Posting {
        quint32 trigram;
        QByteArrayView data;
    };
    std::vector<Posting> list;
    PageBuffer bytes;
    bool empty() const { return list.empty(); }
    std::size_t size() const { return list.size(); }
};

// Collects the postings of consecutive documents of one segment. Adding
// only copies the text and counts byte pairs; the work is a bucket sort of
// the positions by trigram once the segment is complete, then one pass that
// encodes them in order: appends scattered over a buffer per trigram cost a
// cache miss per position.
class PostingBuilder {
public:
    static constexpr std::size_t kMaxDocuments = 65536;

    // Its buffers come from the pool and go back there, if given.
    explicit PostingBuilder(std::shared_ptr<PageBufferPool> pool = nullptr);
    ~PostingBuilder();
    PostingBuilder(const PostingBuilder &) = delete;
    PostingBuilder &operator=(const PostingBuilder &) = delete;

    // Documents in increasing order; the text folded. At most kMaxDocuments
    // and 4 GB of text.
    void add(qint64 doc, QByteArrayView foldedText);
    int documents() const { return int(m_docs.size()); }

    // Sorts or encodes a part of what was added (the positions of some
    // documents, or the trigrams of some leading byte pairs):
    // false once nothing is left, then take() is cheap. No add() after the
    // first call until take().
    bool buildStep();
    // The postings of everything added; the builder starts empty again.
    Postings take();

private:
    void encodePair(unsigned pair, const quint64 *group, std::size_t n);
    PageBuffer fromPool(PageBufferPool::Use use);
    void toPool(PageBufferPool::Use use, PageBuffer &buffer);

    std::shared_ptr<PageBufferPool> m_pool;
    PageBuffer m_text;                     // the documents' texts, one after another
    std::size_t m_textSize = 0;
    std::vector<qint64> m_docs;            // document ids
    std::vector<quint32> m_starts;         // where each document's text starts, and the end
    std::vector<quint32> m_counts;         // positions per first two bytes
    // Per position, grouped by its first two bytes: third byte << 48 |
    // document << 32 | offset in the document.
    PageBuffer m_entries;
    std::vector<quint64> m_groupStart;     // where each pair's group starts
    std::vector<quint64> m_cursor;         // where the next position of each pair goes
    PageBuffer m_sorted;                   // one pair's group, sorted by the third byte
    qint64 m_nextDoc = -1;                 // first document of the next step; -1: not started
    int m_nextPair = 0;                    // first pair of the next step once all are grouped
    Postings m_out;
    std::size_t m_used = 0;                // bytes of m_out.bytes written
    std::vector<std::size_t> m_ends;       // where each posting of m_out ends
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
