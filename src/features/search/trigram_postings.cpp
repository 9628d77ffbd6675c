#include "features/search/trigram_postings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace quillion::features {

namespace {

// Writes at p (room for 10 bytes); returns the end.
inline char *putVarint(char *p, quint64 v)
{
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

inline std::size_t varintSize(quint64 v)
{
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// False when the bytes end inside the number.
bool getVarint(const unsigned char *&p, const unsigned char *end, quint64 &v)
{
    v = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const unsigned char b = *p++;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Walks the documents of one posting.
struct Cursor {
    const unsigned char *p = nullptr;
    const unsigned char *end = nullptr;
    qint64 doc = 0;
    const unsigned char *positions = nullptr;
    const unsigned char *positionsEnd = nullptr;
    bool valid = false;

    explicit Cursor(QByteArrayView blob)
        : p(reinterpret_cast<const unsigned char *>(blob.data())), end(p + blob.size())
    {
        next();
    }
    void next()
    {
        quint64 delta = 0;
        quint64 length = 0;
        valid = p < end && getVarint(p, end, delta) && getVarint(p, end, length) && length <= quint64(end - p);
        if (!valid)
            return;
        doc = qint64(quint64(doc) + delta); // the first delta is from 0; wraps for negative rowids
        positions = p;
        positionsEnd = p + length;
        p = positionsEnd;
    }
    void decodePositions(std::vector<quint32> &out) const
    {
        out.clear();
        quint64 at = 0;
        const unsigned char *q = positions;
        quint64 delta = 0;
        while (q < positionsEnd && getVarint(q, positionsEnd, delta)) {
            at += delta;
            out.push_back(quint32(at));
        }
    }
};

} // namespace

void foldAscii(QByteArray &text)
{
    char *p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        p[i] = foldAscii(p[i]);
}

std::vector<int> trigramCover(int length)
{
    std::vector<int> offsets;
    for (int at = 0; at + 3 <= length; at += 3)
        offsets.push_back(at);
    if (length >= 3 && offsets.back() != length - 3)
        offsets.push_back(length - 3);
    return offsets;
}

struct PostingBuilder::Slot {
    // A growing byte buffer without the checks of the library's containers:
    // the builder appends a few bytes tens of millions of times.
    struct Buffer {
        char *bytes = nullptr;
        std::size_t size = 0;
        std::size_t capacity = 0;
        Buffer() = default;
        Buffer(Buffer &&o) noexcept : bytes(o.bytes), size(o.size), capacity(o.capacity) { o.bytes = nullptr; }
        Buffer(const Buffer &) = delete;
        Buffer &operator=(const Buffer &) = delete;
        Buffer &operator=(Buffer &&) = delete;
        ~Buffer() { std::free(bytes); }
        // Room for n more bytes; returns where they go.
        char *grow(std::size_t n)
        {
            if (size + n > capacity) {
                const std::size_t wanted = std::max(capacity * 2, size + n + 64);
                char *moved = static_cast<char *>(std::realloc(bytes, wanted));
                if (!moved)
                    throw std::bad_alloc();
                bytes = moved;
                capacity = wanted;
            }
            char *at = bytes + size;
            size += n;
            return at;
        }
    };
    quint32 trigram = 0;
    qint64 last = 0;
    quint32 fill = 0;
    Buffer data;
};

PostingBuilder::PostingBuilder() : m_table(65536) {}
PostingBuilder::~PostingBuilder() = default;

void PostingBuilder::add(qint64 doc, QByteArrayView foldedText)
{
    ++m_documents;
    const qsizetype n = foldedText.size();
    if (n < 3)
        return;
    const auto *t = reinterpret_cast<const unsigned char *>(foldedText.data());
    const std::size_t count = std::size_t(n - 2);
    m_slotOfPosition.resize(count);
    m_touched.clear();
    // Pass one: the slot of every position, and how often each occurs.
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<qint32[]> &block = m_table[(std::size_t(t[i]) << 8) | t[i + 1]];
        if (!block) {
            block.reset(new qint32[256]);
            std::fill_n(block.get(), 256, -1);
        }
        qint32 &slot = block[t[i + 2]];
        if (slot < 0) {
            slot = qint32(m_slots.size());
            Slot &s = m_slots.emplace_back();
            s.trigram = trigramAt(reinterpret_cast<const char *>(t + i));
            m_counts.push_back(0);
        }
        m_slotOfPosition[i] = slot;
        if (m_counts[std::size_t(slot)]++ == 0)
            m_touched.push_back(slot);
    }
    // Pass two: positions grouped by slot, in increasing order within each.
    quint32 running = 0;
    for (const qint32 s : m_touched) {
        m_slots[std::size_t(s)].fill = running;
        running += m_counts[std::size_t(s)];
    }
    m_positions.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        m_positions[m_slots[std::size_t(m_slotOfPosition[i])].fill++] = quint32(i);
    for (const qint32 s : m_touched) {
        Slot &slot = m_slots[std::size_t(s)];
        const quint32 c = m_counts[std::size_t(s)];
        const quint32 *pos = m_positions.data() + (slot.fill - c);
        // Encoded straight into the posting: its length first, then the bytes.
        std::size_t length = 0;
        quint32 previous = 0;
        for (quint32 k = 0; k < c; ++k) {
            length += varintSize(pos[k] - previous);
            previous = pos[k];
        }
        const quint64 delta = quint64(doc) - quint64(slot.last);
        const std::size_t need = varintSize(delta) + varintSize(length) + length;
        char *w = slot.data.grow(need);
        w = putVarint(w, delta);
        w = putVarint(w, length);
        previous = 0;
        for (quint32 k = 0; k < c; ++k) {
            w = putVarint(w, pos[k] - previous);
            previous = pos[k];
        }
        slot.last = doc;
        m_bytes += qsizetype(need);
        m_counts[std::size_t(s)] = 0;
    }
}

std::vector<PostingBuilder::Posting> PostingBuilder::take()
{
    std::vector<Posting> out;
    out.reserve(m_slots.size());
    for (Slot &s : m_slots) {
        if (s.data.size > 0)
            out.push_back({s.trigram, QByteArray(s.data.bytes, qsizetype(s.data.size))});
        m_table[s.trigram >> 8][s.trigram & 0xFF] = -1;
    }
    m_slots.clear();
    m_counts.clear();
    m_documents = 0;
    m_bytes = 0;
    std::sort(out.begin(), out.end(), [](const Posting &a, const Posting &b) { return a.trigram < b.trigram; });
    return out;
}

void matchPostings(const std::vector<QByteArrayView> &blobs, const std::vector<int> &offsets, std::vector<qint64> &out)
{
    if (blobs.empty() || blobs.size() != offsets.size())
        return;
    std::vector<Cursor> cursors;
    cursors.reserve(blobs.size());
    for (const QByteArrayView blob : blobs)
        cursors.emplace_back(blob);
    // The shortest posting leads; the others catch up with it.
    std::size_t lead = 0;
    for (std::size_t i = 1; i < blobs.size(); ++i)
        if (blobs[i].size() < blobs[lead].size())
            lead = i;
    std::vector<std::vector<quint32>> positions(blobs.size());
    for (Cursor &c = cursors[lead]; c.valid; c.next()) {
        const qint64 doc = c.doc;
        bool all = true;
        for (std::size_t i = 0; i < cursors.size() && all; ++i) {
            Cursor &o = cursors[i];
            while (o.valid && o.doc < doc)
                o.next();
            if (!o.valid)
                return;
            all = o.doc == doc;
        }
        if (!all)
            continue;
        if (cursors.size() == 1) {
            out.push_back(doc);
            continue;
        }
        for (std::size_t i = 0; i < cursors.size(); ++i)
            cursors[i].decodePositions(positions[i]);
        // A start where every trigram of the cover sits at its offset.
        bool found = false;
        for (const quint32 p : positions[lead]) {
            if (p < quint32(offsets[lead]))
                continue;
            const quint32 start = p - quint32(offsets[lead]);
            bool every = true;
            for (std::size_t i = 0; i < cursors.size() && every; ++i)
                every = i == lead
                    || std::binary_search(positions[i].begin(), positions[i].end(), start + quint32(offsets[i]));
            if (every) {
                found = true;
                break;
            }
        }
        if (found)
            out.push_back(doc);
    }
}

std::vector<qint64> postingDocuments(QByteArrayView blob)
{
    std::vector<qint64> docs;
    for (Cursor c(blob); c.valid; c.next())
        docs.push_back(c.doc);
    return docs;
}

} // namespace quillion::features
