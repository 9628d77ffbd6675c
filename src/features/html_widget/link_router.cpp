/*
 * Sorts clicked links by their text and calls the matching target. A reference is opened at once,
 * while a number goes to a detached coroutine that first asks whether it is a topic, so open
 * returns before that is settled.
 */
#include "features/html_widget/link_router.h"
#include "utils/run_async.h"

namespace quillion::features {

namespace {
// Runs on copies of the targets: the page may be gone when the answer comes.
QCoro::Task<void> openNumber(LinkRouter::Targets targets, int id, bool newTab)
{
    bool topic = false;
    if (targets.isTopic) {
        // Without isTopic, a number counts as a reference.
        QCoro::Task<bool> asking = targets.isTopic(id);
        topic = co_await std::move(asking);
    }
    if (topic) {
        if (targets.openTopic)
            targets.openTopic(id, newTab);
    } else if (targets.openReference) {
        targets.openReference(id);
    }
}
}

LinkRouter::Link LinkRouter::classify(const QString &url)
{
    const QString prefix = QStringLiteral("reference:");
    const bool isReference = url.startsWith(prefix);
    bool ok = false;
    // The whole rest must be a number: "reference:7" gives 7, "7a" is ignored.
    const int id = (isReference ? url.mid(prefix.size()) : url).toInt(&ok);
    if (!ok)
        return {};
    return {isReference ? Kind::reference : Kind::number, id};
}

// The result tells only the kind of link; it is true even when the target is not set.
bool LinkRouter::open(const QString &url, bool newTab) const
{
    const Link link = classify(url);
    switch (link.kind) {
    case Kind::ignored: return false;
    case Kind::reference:
        if (m_targets.openReference)
            m_targets.openReference(link.id);
        return true;
    case Kind::number: runDetached(openNumber(m_targets, link.id, newTab)); return true;
    }
    return false;
}

} // namespace quillion::features
