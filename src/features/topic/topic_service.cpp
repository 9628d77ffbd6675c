/*
 * Reads topics and references from the local database in coroutines and turns the rows into plain
 * values. One parent, kPathwaysTopicId, is answered from a fixed list without a query. byId() and
 * referenceById() throw AppException when the row is missing, and the caller meets it at its
 * co_await. The tasks go on using the service's members after they resume, so the service must
 * outlive them.
 */
#include "features/topic/topic_service.h"
#include "features/annotations/annotations_service.h"
#include "shared/services/local_db.h"
#include "utils/exception.h"
#include "utils/record_fields.h"

#include <QCoreApplication>
#include <vector>

namespace quillion::features {

namespace {
// Topics form a tree in one table: the parent column holds the id of the topic above.
const QString kTopicById = QStringLiteral("SELECT * FROM xenon_data WHERE id = ?");
const QString kChildren = QStringLiteral("SELECT * FROM xenon_data WHERE parent = ?");
const QString kReferenceById = QStringLiteral("SELECT * FROM xenon_reference WHERE id = ?");

// Brace-initialising aggregates inside coroutines trips GCC 12.
Topic makeTopic(int id, QString title, QString body)
{
    Topic t;
    t.id = id;
    t.title = std::move(title);
    t.body = std::move(body);
    return t;
}

// Refuses a null title but lets an empty one through. byParent() uses it for every row, so a
// single child with a null title fails the whole list.
QString requiredTitle(const DbRow &row)
{
    const QVariant title = row.value(QStringLiteral("title"));
    if (title.isNull())
        throw AppException(QStringLiteral("Topic %1 has no title").arg(row.value(QStringLiteral("id")).toInt()));
    return title.toString();
}
}

// Built on the first call and shared from then on. The topics carry only id and title, and keep
// the order written here, which is not by id: 30301 comes before 30275.
const QList<Topic> &pathwayTopics()
{
    static const QList<Topic> list = [] {
        struct Row { int id; const char *title; };
        static const Row rows[] = {
            {30299, "Acetylcholine Biochemical Pathway"},
            {30300, "Acetyl-Coenzyme A - Biochemical Pathway"},
            {30301, "Aspartame - Metabolic Pathway"},
            {30275, "Catecholamines - Biochemical Pathway"},
            {30277, "Cholesterol - Biochemical Pathway"},
            {30298, "Glutamic Acids Metabolic Pathway"},
            {30278, "Glutathione - Metabolic Pathway"},
            {30279, "Glycolysis - Metabolic Pathway"},
            {30282, "Biochemical Reactions of the Krebs Cycle"},
            {30303, "Lipogenesis Biochemical Pathway"},
            {30290, "Lipolysis - Biochemical Pathway"},
            {30285, "Lipoxins - Metabolic Pathway"},
            {30286, "SAM Cycle"},
            {30287, "Series 2 Prostaglandins - Metabolic Pathway"},
            {30288, "Series 4 Leukotrienes - Metabolic Pathway"},
            {30289, "Steroids - Biochemical Pathway"},
            {30276, "Tryptophan - Metabolic Pathway"},
            {30291, "Unsaturated Fatty Acids - Metabolic Pathway"},
            {30292, "Urea Cycle - Biochemical Pathway"},
            {30293, "Vitamin A - Biochemical Pathway"},
            {30294, "Vitamin C - Biochemical Pathway"},
            {30295, "Vitamin D - Biochemical Pathway"},
            {30296, "Nitric Oxide Synthesis"},
        };
        QList<Topic> topics;
        for (const Row &row : rows) {
            Topic t;
            t.id = row.id;
            t.title = QString::fromUtf8(row.title);
            topics.append(t);
        }
        return topics;
    }();
    return list;
}

LocalDbTopicServiceImpl::LocalDbTopicServiceImpl(LocalDb &db, std::function<TopicTabRemover *()> tabRemover)
    : m_db(db), m_tabRemover(std::move(tabRemover)) {}

QCoro::Task<Topic> LocalDbTopicServiceImpl::byId(int id)
{
    const DbRows rows = co_await m_db.rawQuery(kTopicById, QVariantList() << id);
    if (rows.isEmpty()) {
        // There may be no function, or one that answers null when no home controller is alive. The
        // tab is removed before the throw, since nothing after it would run.
        if (TopicTabRemover *remover = m_tabRemover ? m_tabRemover() : nullptr)
            remover->removeTopicTabById(id);
        throw AppException(QCoreApplication::translate("TopicService", "Selected topic not found"));
    }
    const DbRow &row = rows.first();
    co_return makeTopic(row.value(QStringLiteral("id")).toInt(), requiredTitle(row), row.value(QStringLiteral("body")).toString());
}

// Children come with an empty body, so the text of one has to be fetched with byId(). A parent
// without children gives an empty list, not an exception.
QCoro::Task<QList<Topic>> LocalDbTopicServiceImpl::byParent(int parentId)
{
    if (parentId == kPathwaysTopicId)
        co_return pathwayTopics();
    const DbRows rows = co_await m_db.rawQuery(kChildren, QVariantList() << parentId);
    QList<Topic> topics;
    topics.reserve(rows.size());
    for (const DbRow &row : rows)
        topics.append(makeTopic(row.value(QStringLiteral("id")).toInt(), requiredTitle(row), {}));
    co_return topics;
}

// Has to agree with byParent() on the pathways node, or its fixed children could not be found.
// Titles are not checked: a child with a null title still counts here, while byParent() throws on
// it.
QCoro::Task<bool> LocalDbTopicServiceImpl::haveChildren(int parentId)
{
    if (parentId == kPathwaysTopicId)
        co_return true;
    const DbRows rows = co_await m_db.rawQuery(kChildren, QVariantList() << parentId);
    co_return !rows.isEmpty();
}

// Answers false for an unknown id, where byId() would throw and have the topic's tab removed.
QCoro::Task<bool> LocalDbTopicServiceImpl::isTopic(int id)
{
    const DbRows rows = co_await m_db.rawQuery(kTopicById, QVariantList() << id);
    co_return !rows.isEmpty();
}

QCoro::Task<Reference> LocalDbTopicServiceImpl::referenceById(int id)
{
    const DbRows rows = co_await m_db.rawQuery(kReferenceById, QVariantList() << id);
    if (rows.isEmpty())
        throw AppException(QCoreApplication::translate("TopicService", "Selected reference not found"));
    const DbRow &row = rows.first();
    Reference reference;
    reference.id = row.value(QStringLiteral("id")).toInt();
    // Unlike a topic's, a null title is accepted here and becomes an empty string.
    reference.title = row.value(QStringLiteral("title")).toString();
    // A reference without its text is no reference: refused, not shown empty.
    reference.body = requiredText(row, QStringLiteral("body"), QStringLiteral("Reference"));
    co_return reference;
}

QCoro::Task<Topic> LocalDbTopicServiceImpl::updateTopicContent(int id, QString body)
{
    // Values are bound in order, body first and id second, to match a statement that is kept with
    // the annotations service.
    co_await m_db.rawQuery(LocalDbAnnotationsServiceImpl::updateBodyStatement(), QVariantList() << body << id);
    // Read back so that the caller gets the stored row. If the id has no row, this is where the
    // failure shows, with byId() throwing.
    co_return co_await byId(id);
}

} // namespace quillion::features
