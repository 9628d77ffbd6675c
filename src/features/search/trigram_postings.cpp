/*
 * Turns the folded text of a segment's documents into compressed trigram postings and finds
 * substrings with them. PostingBuilder::add() copies texts and counts byte pairs; buildStep() then
 * spreads the positions into one group per leading pair and, once all documents are spread, sorts
 * and encodes the groups; take() runs the steps still left and sets the views. matchPostings()
 * reads the same bytes back through Cursor, so encodePair() and Cursor::next() must change
 * together. The large arrays are PageBuffers, which pass from one builder to the next through a
 * pool under a mutex.
 */
#include "features/search/trigram_postings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif
#include <string>

namespace quillion::features {

namespace {

// Writes at p (room for 10 bytes); returns the end.
inline char *putVarint(char *p, quint64 v)
{
    // Seven bits a byte, lowest first, the top bit set on all but the last: 300 becomes 0xAC 0x02.
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

// Must agree with putVarint, since encodePair() makes room by it: 127 takes one byte, 128 two, and
// 0 still one.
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
    // At most ten bytes are read, so that damaged data cannot shift by 64 bits or more.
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
    // Start of the next document's record; the current one is described by doc and the two
    // position pointers.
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
        // A number cut short or a length reaching past the blob ends the walk just as the end of
        // the blob does.
        valid = p < end && getVarint(p, end, delta) && getVarint(p, end, length) && length <= quint64(end - p);
        if (!valid)
            return;
        doc = qint64(quint64(doc) + delta); // the first delta is from 0; wraps for negative rowids
        positions = p;
        positionsEnd = p + length;
        // The position bytes are stepped over undecoded, so passing a document costs two varints.
        p = positionsEnd;
    }
    void decodePositions(std::vector<quint32> &out) const
    {
        out.clear();
        quint64 at = 0;
        const unsigned char *q = positions;
        quint64 delta = 0;
        while (q < positionsEnd && getVarint(q, positionsEnd, delta)) {
            // The deltas are summed up: 5, 3, 10 give the positions 5, 8, 18.
            at += delta;
            out.push_back(quint32(at));
        }
    }
};

} // namespace

void foldAscii(QByteArray &text)
{
    // The non-const data() detaches a shared array, so other holders of the same bytes keep them
    // unfolded.
    char *p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        p[i] = utils::foldAscii(p[i]);
}

std::vector<int> trigramCover(int length)
{
    std::vector<int> offsets;
    for (int at = 0; at + 3 <= length; at += 3)
        offsets.push_back(at);
    // For length 8 the loop gives 0 and 3, and 5 is added, overlapping the trigram before it; for
    // length 6 it gives 0 and 3, which already end at the last byte. Below 3 the cover is empty.
    if (length >= 3 && offsets.back() != length - 3)
        offsets.push_back(length - 3);
    return offsets;
}

void PageBuffer::reserve(std::size_t bytes)
{
    if (bytes <= m_capacity)
        return;
    const std::size_t page = 4096;
    // Growth by at least half keeps a run of small requests from remapping each time: at 8192
    // bytes, a request for 9000 gives 12288.
    std::size_t wanted = std::max(bytes, m_capacity + m_capacity / 2);
    wanted = (wanted + page - 1) / page * page;
#if defined(Q_OS_LINUX)
    // The block may move, here and with realloc, so pointers into the buffer must be fetched again
    // after reserve().
    void *p = m_data ? mremap(m_data, m_capacity, wanted, MREMAP_MAYMOVE)
                     : mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#else
    void *p = std::realloc(m_data, wanted);
    if (!p)
        throw std::bad_alloc();
#endif
    // Set only after success: when bad_alloc is thrown, the buffer still owns its old block and
    // size.
    m_data = static_cast<char *>(p);
    m_capacity = wanted;
}

void PageBuffer::release()
{
    if (!m_data)
        return;
#if defined(Q_OS_LINUX)
    // The length must be that of the mapping, which is why m_capacity holds the rounded size.
    munmap(m_data, m_capacity);
#else
    std::free(m_data);
#endif
    m_data = nullptr;
    m_capacity = 0;
}

PageBuffer PageBufferPool::get(Use use)
{
    std::lock_guard<std::mutex> held(m_lock);
    std::vector<PageBuffer> &free = m_free[use];
    // An empty buffer is a valid answer: reserve() maps its first pages. A kept one still has old
    // bytes in it, so its user must write before reading.
    if (free.empty())
        return {};
    PageBuffer buffer = std::move(free.back());
    free.pop_back();
    return buffer;
}

void PageBufferPool::put(Use use, PageBuffer &&buffer)
{
    // An empty buffer would take up the only slot of its use.
    if (!buffer.data())
        return;
    std::lock_guard<std::mutex> held(m_lock);
    // One of each: segments are sorted one after the other.
    std::vector<PageBuffer> &free = m_free[use];
    if (free.empty())
        free.push_back(std::move(buffer));
    else
        buffer.release();
}

PostingBuilder::PostingBuilder(std::shared_ptr<PageBufferPool> pool) : m_pool(std::move(pool)), m_counts(65536, 0) {}

PostingBuilder::~PostingBuilder()
{
    // Matters for a builder dropped halfway; buffers handed back earlier are empty, and put()
    // ignores them.
    toPool(PageBufferPool::text, m_text);
    toPool(PageBufferPool::entries, m_entries);
    toPool(PageBufferPool::sorted, m_sorted);
    toPool(PageBufferPool::postings, m_out.bytes);
}

PageBuffer PostingBuilder::fromPool(PageBufferPool::Use use)
{
    return m_pool ? m_pool->get(use) : PageBuffer();
}

void PostingBuilder::toPool(PageBufferPool::Use use, PageBuffer &buffer)
{
    if (m_pool)
        m_pool->put(use, std::move(buffer));
    // Frees the pages when there is no pool; after put() the buffer is already empty and this does
    // nothing.
    buffer.release();
}

void PostingBuilder::add(qint64 doc, QByteArrayView foldedText)
{
    // The first buildStep() lays out the groups from the counts, so a text added after it would
    // overrun them.
    Q_ASSERT(m_nextDoc < 0);
    // A document's index in the segment has to fit into 16 bits of a packed entry.
    if (m_docs.size() >= kMaxDocuments)
        throw std::length_error("too many documents in a segment");
    // m_starts is one longer than m_docs: document d spans m_starts[d] to m_starts[d + 1].
    if (m_starts.empty())
        m_starts.push_back(0);
    m_docs.push_back(doc);
    const qsizetype n = foldedText.size();
    // A shorter text has no trigram but still gets its id and an empty span, so that both arrays
    // stay in step.
    if (n >= 3) {
        // Offsets are 32 bits: the caller ends a segment long before.
        if (quint64(m_textSize) + quint64(n) > std::numeric_limits<quint32>::max())
            throw std::length_error("segment text too long");
        const auto *t = reinterpret_cast<const unsigned char *>(foldedText.data());
        quint32 *counts = m_counts.data();
        // The last pair is left out, as no third byte follows it: "abcd" counts ab and bc, not cd.
        for (qsizetype i = 0; i + 2 < n; ++i)
            ++counts[(unsigned(t[i]) << 8) | t[i + 1]];
        if (!m_text.data())
            m_text = fromPool(PageBufferPool::text);
        m_text.reserve(m_textSize + std::size_t(n));
        std::memcpy(m_text.data() + m_textSize, foldedText.data(), std::size_t(n));
        m_textSize += std::size_t(n);
    }
    m_starts.push_back(quint32(m_textSize));
}

bool PostingBuilder::buildStep()
{
    if (m_nextDoc < 0) {
        // Where each pair's positions go: every position is put once into
        // the group of its first two bytes, with its third byte, document
        // and offset. The groups keep text order, so the sort of a group by
        // its third byte need only be stable, and the text is read once.
        m_cursor.assign(65536, 0);
        m_groupStart.assign(65537, 0);
        quint64 total = 0;
        // Running sum of the counts: 2, 0 and 3 for the first pairs give the starts 0, 2, 2 and
        // then 5.
        for (std::size_t k = 0; k < 65536; ++k) {
            m_groupStart[k] = total;
            m_cursor[k] = total;
            total += m_counts[k];
        }
        m_groupStart[65536] = total;
        // m_sorted holds one group at a time, so room for the largest is enough and encodePair()
        // need not grow it.
        std::size_t largest = 0;
        for (const quint32 c : m_counts)
            largest = std::max<std::size_t>(largest, c);
        m_entries = fromPool(PageBufferPool::entries);
        m_entries.reserve(std::max<std::size_t>(total, 1) * sizeof(quint64));
        m_sorted = fromPool(PageBufferPool::sorted);
        m_sorted.reserve(std::max<std::size_t>(largest, 1) * sizeof(quint64));
        m_out.bytes = fromPool(PageBufferPool::postings);
        // Postings take about as many bytes as there are positions.
        m_out.bytes.reserve(std::size_t(total) + std::size_t(total / 4) + 4096);
        m_nextDoc = 0;
        m_nextPair = 0;
    }
    const std::size_t docCount = m_docs.size();
    if (std::size_t(m_nextDoc) < docCount) {
        // Documents of about half a million positions per step.
        const auto *t = reinterpret_cast<const unsigned char *>(m_text.data());
        auto *out = reinterpret_cast<quint64 *>(m_entries.data());
        quint64 *next = m_cursor.data();
        quint64 done = 0;
        std::size_t d = std::size_t(m_nextDoc);
        // The limit is tested between documents, so a long one is finished in its step, however
        // far beyond the limit that goes.
        for (; d < docCount && done < (1 << 19); ++d) {
            const quint32 begin = m_starts[d];
            const quint32 end = m_starts[d + 1];
            if (end - begin < 3)
                continue;
            const unsigned char *doc = t + begin;
            const quint32 count = end - begin - 2;
            const quint64 high = quint64(d) << 32;
            // In document 2 the text "abc" puts 'c' << 48 | 2 << 32 | 0 into the next free slot of
            // group "ab".
            for (quint32 i = 0; i < count; ++i)
                out[next[(unsigned(doc[i]) << 8) | doc[i + 1]]++] = (quint64(doc[i + 2]) << 48) | high | i;
            done += count;
        }
        m_nextDoc = qint64(d);
        // With all positions grouped, the entries hold everything the encoding needs, so the text
        // goes back early.
        if (std::size_t(m_nextDoc) == docCount) {
            toPool(PageBufferPool::text, m_text);
            m_cursor = {};
        }
        // True even after the last document, since the pairs are still to be encoded.
        return true;
    }
    // Then groups of about a quarter of a million positions per step.
    const auto *entries = reinterpret_cast<const quint64 *>(m_entries.data());
    quint64 done = 0;
    // Pairs rise here and third bytes rise within encodePair(), which is what leaves the list
    // sorted by trigram.
    while (m_nextPair < 65536 && done < (1 << 18)) {
        const unsigned pair = unsigned(m_nextPair++);
        encodePair(pair, entries + m_groupStart[pair], m_counts[pair]);
        done += m_counts[pair];
    }
    return m_nextPair < 65536;
}

void PostingBuilder::encodePair(unsigned pair, const quint64 *group, std::size_t n)
{
    if (n == 0)
        return;
    auto *a = reinterpret_cast<quint64 *>(m_sorted.data());
    // Stable counting sort on the third byte: a trigram's positions stay in
    // document and text order.
    std::size_t count[257] = {};
    // Counted one slot up, so that after the running sum count[b] is where byte b starts; placing
    // an entry then moves it on.
    for (std::size_t i = 0; i < n; ++i)
        ++count[(group[i] >> 48) + 1];
    for (int k = 1; k <= 256; ++k)
        count[k] += count[k - 1];
    for (std::size_t i = 0; i < n; ++i)
        a[count[group[i] >> 48]++] = group[i];

    // At most a 10-byte document delta, a 5-byte length and 5 bytes per
    // position per run.
    m_out.bytes.reserve(m_used + 20 * n);
    // Fetched after reserve(), which may move the buffer; nothing below grows it, so w stays
    // valid.
    char *const base = m_out.bytes.data();
    char *w = base + m_used;
    const qint64 *docs = m_docs.data();
    std::size_t k = 0;
    while (k < n) {
        const quint64 third = a[k] >> 48;
        quint64 lastDoc = 0; // the first delta is from 0
        do {
            const quint64 run = a[k] >> 32; // third byte and document
            const quint64 doc = quint64(docs[run & 0xFFFF]);
            // Unsigned, so a first id of -5 wraps to a huge delta that Cursor::next() wraps back
            // to -5.
            w = putVarint(w, doc - lastDoc);
            lastDoc = doc;
            // The positions go one byte further on, where a length below
            // 128 leaves them; a longer length moves them.
            char *p = w + 1;
            quint32 previous = 0;
            do {
                const quint32 pos = quint32(a[k]);
                p = putVarint(p, pos - previous);
                previous = pos;
                ++k;
            } while (k < n && (a[k] >> 32) == run);
            const std::size_t length = std::size_t(p - (w + 1));
            if (length < 0x80) {
                *w = char(length);
                w = p;
            } else {
                // A length of 200 takes two bytes, so the positions move up by one before it is
                // written over the gap.
                const std::size_t lengthBytes = varintSize(length);
                std::memmove(w + lengthBytes, w + 1, length);
                w = putVarint(w, length) + length;
            }
        } while (k < n && (a[k] >> 48) == third);
        // The view stays empty until take(); the end is kept as an offset, which a move of the
        // buffer cannot spoil.
        m_out.list.push_back({(quint32(pair) << 8) | quint32(third), QByteArrayView()});
        m_ends.push_back(std::size_t(w - base));
    }
    m_used = std::size_t(w - base);
}

Postings PostingBuilder::take()
{
    // Also runs for a builder that was given nothing, and then leaves an empty list.
    while (buildStep()) {
    }
    // Views only now: the buffer moved while it grew.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < m_out.list.size(); ++i) {
        m_out.list[i].data = QByteArrayView(m_out.bytes.data() + begin, qsizetype(m_ends[i] - begin));
        begin = m_ends[i];
    }
    Postings result = std::move(m_out);
    m_out = Postings();
    toPool(PageBufferPool::text, m_text);
    m_textSize = 0;
    m_docs.clear();
    m_starts.clear();
    // Zeroed rather than cleared: add() indexes all 65536 slots without a check.
    std::fill(m_counts.begin(), m_counts.end(), 0);
    toPool(PageBufferPool::entries, m_entries);
    toPool(PageBufferPool::sorted, m_sorted);
    m_groupStart = {};
    m_ends.clear();
    m_used = 0;
    // Opens the builder for add() again.
    m_nextDoc = -1;
    m_nextPair = 0;
    return result;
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
    // Size in bytes is only an estimate of the number of documents; a poor choice costs time, not
    // hits.
    for (std::size_t i = 1; i < blobs.size(); ++i)
        if (blobs[i].size() < blobs[lead].size())
            lead = i;
    std::vector<std::vector<quint32>> positions(blobs.size());
    for (Cursor &c = cursors[lead]; c.valid; c.next()) {
        const qint64 doc = c.doc;
        bool all = true;
        for (std::size_t i = 0; i < cursors.size() && all; ++i) {
            Cursor &o = cursors[i];
            // Cursors only move forward, which relies on the documents increasing in each posting.
            while (o.valid && o.doc < doc)
                o.next();
            // Once one posting has ended, no later document can hold all the trigrams.
            if (!o.valid)
                return;
            all = o.doc == doc;
        }
        if (!all)
            continue;
        // A single trigram is the whole needle, so its presence is a hit without looking at
        // positions.
        if (cursors.size() == 1) {
            out.push_back(doc);
            continue;
        }
        for (std::size_t i = 0; i < cursors.size(); ++i)
            cursors[i].decodePositions(positions[i]);
        // A start where every trigram of the cover sits at its offset.
        bool found = false;
        for (const quint32 p : positions[lead]) {
            // The needle would begin before the start of the text.
            if (p < quint32(offsets[lead]))
                continue;
            // With offsets 0, 3 and 5 and the lead at offset 3, a position of 10 means a start of
            // 7, so the others must occur at 7 and 12.
            const quint32 start = p - quint32(offsets[lead]);
            bool every = true;
            // The binary search needs rising positions, which the stable sort in encodePair()
            // provides.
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
