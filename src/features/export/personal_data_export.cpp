/*
 * Reads bookmarks, notes and annotations from the local database and writes them out as one
 * Markdown document. Data flows one way: readPersonalData turns query rows into Items,
 * personalDataMarkdown renders them without touching the database, and writeFileAtomically puts
 * the UTF-8 bytes on disk. PersonalDataExporter::exportTo chains the three inside runAsync and
 * reports success on the event bus. The order of the lists comes wholly from the SQL, and the
 * grouping under topic headings relies on it.
 */
#include "features/export/personal_data_export.h"
#include "features/annotations/annotation.h"
#include "utils/exception.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStringList>
#include <memory>

namespace quillion::features {

namespace {

// One mapper serves three queries with different columns. The bookmark query selects no text, kind
// or ms, for instance, so this counts on an absent column reading as a null QVariant, which
// becomes an empty string or an unset date.
PersonalData::Item itemFrom(const DbRow &row)
{
    PersonalData::Item item;
    item.topicId = row.value(QStringLiteral("data_id")).toInt();
    const QVariant title = row.value(QStringLiteral("title"));
    // Whether the topic exists is decided by the join, not by the title. A topic that is there
    // with a NULL title gets an empty title, and topicHeading does not call it removed.
    if (row.value(QStringLiteral("present")).toInt() == 1)
        item.topicTitle = title.toString();
    item.text = row.value(QStringLiteral("text")).toString();
    item.kind = row.value(QStringLiteral("kind")).toString();
    item.dateText = row.value(QStringLiteral("date_text")).toString();
    const QVariant ms = row.value(QStringLiteral("ms"));
    // A null would convert to 0 and show as the 1970 epoch, so created stays invalid instead.
    if (!ms.isNull())
        item.created = QDateTime::fromMSecsSinceEpoch(ms.toLongLong()).toLocalTime();
    return item;
}

QList<PersonalData::Item> itemsFrom(const DbRows &rows)
{
    QList<PersonalData::Item> items;
    items.reserve(rows.size());
    for (const DbRow &row : rows)
        items.append(itemFrom(row));
    return items;
}

// Characters that would otherwise turn a reader's text into Markdown markup.
QString escapeInline(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (QStringLiteral("\\`*_[]<>|").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString escapeLine(const QString &line)
{
    // The inline pass has to come first; run afterwards, it would double the backslashes added
    // below.
    QString out = escapeInline(line);
    // Line starts that Markdown reads as headings, lists or rules.
    static const QString starts = QStringLiteral("#+-=");
    if (!out.isEmpty() && starts.contains(out.front()))
        out.prepend(QLatin1Char('\\'));
    // Digits followed by a dot or a closing bracket start a numbered list. "12. May" becomes "12\.
    // May", while "12 May" stays as it is. The backslash goes before the punctuation because
    // Markdown does not treat one before a digit as an escape.
    int digits = 0;
    while (digits < out.size() && out.at(digits).isDigit())
        ++digits;
    if (digits > 0 && digits < out.size() && (out.at(digits) == QLatin1Char('.') || out.at(digits) == QLatin1Char(')')))
        out.insert(digits, QLatin1Char('\\'));
    return out;
}

// A quoted block keeping every line of the reader's text; a trailing double
// space keeps each line break in rendered Markdown.
QString quoted(const QString &text)
{
    // Splitting an empty text still gives one empty line, so the result is never empty: it is then
    // a bare quote mark.
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList out;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Text with CRLF line ends keeps a carriage return after the split. It is cut before the
        // isEmpty test, so that a blank CRLF line counts as blank.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool last = i == lines.size() - 1;
        // The two leading spaces place the quote inside the "- " list item that the callers write
        // before it. A blank line keeps its ">" so that the quote is not split in two, and the
        // last line has no break to preserve.
        out << (line.isEmpty() ? QStringLiteral("  >") : QStringLiteral("  > ") + escapeLine(line) + (last ? QString() : QStringLiteral("  ")));
    }
    return out.join(QLatin1Char('\n'));
}

QString topicHeading(const PersonalData::Item &item)
{
    if (item.topicTitle)
        return escapeInline(*item.topicTitle);
    return QCoreApplication::translate("PersonalDataExport", "Topic %1 (no longer in the encyclopedia)").arg(item.topicId);
}

// Dates in the file sort and read the same in every language.
QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A stored kind that the converter rejects is shown as it stands, so one unknown value does not
// abort the whole export.
QString kindLabel(const QString &stored)
{
    try {
        return annotationTypeLabel(AnnotationTypeConverter::fromJson(stored));
    } catch (const AppException &) {
        return stored;
    }
}

// Writes a heading whenever the topic id differs from the previous item's, so items of one topic
// must be adjacent: ids 4, 4, 9 give two headings, but 4, 9, 4 would give three. The entry
// callback has to append to the same list as out, or headings and entries come apart.
template <class Entry>
void appendGrouped(QStringList &out, const QList<PersonalData::Item> &items, Entry entry)
{
    int topic = -1;
    // Without this flag, a first item whose topic id is -1 would match the starting value and get
    // no heading.
    bool first = true;
    for (const PersonalData::Item &item : items) {
        if (first || item.topicId != topic) {
            out << QString() << QStringLiteral("### ") + topicHeading(item) << QString();
            topic = item.topicId;
            first = false;
        }
        entry(item);
    }
}

} // namespace

QCoro::Task<PersonalData> readPersonalData(LocalDb &db)
{
    // One transaction: the three lists are one snapshot, even when the reader
    // changes something while the export runs.
    auto data = std::make_shared<PersonalData>();
    // The callback holds its own reference to data, and the result is read only after the
    // transaction has been awaited.
    QCoro::Task<void> read = db.transaction([data](LocalDbExecutor &run) {
        // Left joins: the reader's rows count even when an update removed their topic.
        data->bookmarks = itemsFrom(run.rawQuery(QStringLiteral(
            "SELECT b.data_id AS data_id, d.title AS title, d.id IS NOT NULL AS present, b.created AS date_text "
            "FROM xenon_bookmark b LEFT JOIN xenon_data d ON b.data_id = d.id ORDER BY b.id DESC")));
        // "d.id IS NULL" is 0 for existing topics and 1 for removed ones, which puts the removed
        // ones last. Sorting by data_id after the title keeps two topics with the same title
        // apart, as appendGrouped needs.
        data->notes = itemsFrom(run.rawQuery(QStringLiteral(
            "SELECT n.data_id AS data_id, d.title AS title, d.id IS NOT NULL AS present, n.text AS text, n.date AS ms "
            "FROM xenon_note n LEFT JOIN xenon_data d ON n.data_id = d.id "
            "ORDER BY d.id IS NULL, d.title COLLATE NOCASE, n.data_id, n.id")));
        data->annotations = itemsFrom(run.rawQuery(QStringLiteral(
            "SELECT a.data_id AS data_id, d.title AS title, d.id IS NOT NULL AS present, a.text AS text, "
            "a.type AS kind, a.created AS ms FROM xenon_annotation2 a LEFT JOIN xenon_data d ON a.data_id = d.id "
            "ORDER BY d.id IS NULL, d.title COLLATE NOCASE, a.data_id, a.id")));
    });
    co_await std::move(read);
    co_return std::move(*data);
}

QString personalDataMarkdown(const PersonalData &data, const QDateTime &exportedAt)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("PersonalDataExport", text); };
    QStringList out;
    out << tr("# Quillion: bookmarks, notes and annotations") << QString()
        << tr("Exported %1.").arg(stamp(exportedAt));

    out << QString() << tr("## Bookmarks") << QString();
    if (data.bookmarks.isEmpty())
        out << tr("No bookmarks");
    for (const PersonalData::Item &item : data.bookmarks) {
        QString line = QStringLiteral("- ") + topicHeading(item);
        if (!item.dateText.isEmpty())
            line += tr(", bookmarked %1").arg(item.dateText);
        out << line;
    }

    out << QString() << tr("## Notes");
    if (data.notes.isEmpty())
        out << QString() << tr("No notes");
    appendGrouped(out, data.notes, [&](const PersonalData::Item &item) {
        out << QStringLiteral("- ") + stamp(item.created) << QString() << quoted(item.text) << QString();
    });

    out << QString() << tr("## Annotations");
    if (data.annotations.isEmpty())
        out << QString() << tr("No annotations");
    appendGrouped(out, data.annotations, [&](const PersonalData::Item &item) {
        QString head = QStringLiteral("- ") + escapeInline(kindLabel(item.kind));
        if (item.created.isValid())
            head += QStringLiteral(", ") + stamp(item.created);
        out << head << QString() << quoted(item.text) << QString();
    });

    QString text = out.join(QLatin1Char('\n'));
    // The document ends in exactly one line break. After an annotation the final empty element
    // already supplies it; after "No annotations" it is added below.
    while (text.endsWith(QStringLiteral("\n\n")))
        text.chop(1);
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file, and path changes only when commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(QCoreApplication::translate("PersonalDataExport", "Cannot write %1: %2")
                               .arg(QFileInfo(path).fileName(), file.errorString()));
    // A short write counts as a failure, and the || then skips commit, so an existing file at path
    // keeps its content.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // Read before cancelWriting, so that the message gives the error of the write or the
        // commit itself.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw AppException(QCoreApplication::translate("PersonalDataExport", "Cannot write %1: %2")
                               .arg(QFileInfo(path).fileName(), reason));
    }
}

PersonalDataExporter::PersonalDataExporter(LocalDb &db, EventBus &bus, QObject *parent)
    : QObject(parent), NavigationController(QPointer<EventBus>(&bus)), m_db(db)
{
}

QCoro::Task<void> PersonalDataExporter::exportTo(QString path)
{
    // The task captures these instead of this. The database is a plain pointer and must outlive
    // the export; the bus is a QPointer, which turns null if the bus is destroyed meanwhile.
    LocalDb *db = &m_db;
    const QPointer<EventBus> bus(eventBus());
    QCoro::Task<void> task = runAsync(
        [db, bus, path](LoadingProgressState &) -> QCoro::Task<void> {
            QCoro::Task<PersonalData> read = readPersonalData(*db);
            const PersonalData data = co_await std::move(read);
            writeFileAtomically(path, personalDataMarkdown(data, QDateTime::currentDateTime()).toUtf8());
            // Reached only when the write did not throw. The bus is tested here, after the await,
            // because it may have gone while the data was being read.
            if (bus)
                bus->emitNew<SnackBarEvent>(AppSnackbar::textBar(
                    QCoreApplication::translate("PersonalDataExport", "Exported to %1").arg(QFileInfo(path).fileName()),
                    AppSnackbarType::success));
        },
        QStringLiteral("exportTo"));
    co_await std::move(task);
}

} // namespace quillion::features
