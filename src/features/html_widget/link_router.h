#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace quillion::features {

// Decides what a clicked link on a page means and hands it to the host's
// targets: a bare number is a topic when one has that id, else a reference;
// "reference:N" is a reference; anything else (web addresses) is ignored.
// Anchors inside the page are the page's own business.
class LinkRouter {
public:
    struct Targets {
        std::function<QCoro::Task<bool>(int id)> isTopic;
        std::function<void(int topicId, bool newTab)> openTopic;
        std::function<void(int referenceId)> openReference;
    };

    enum class Kind { ignored, number, reference };
    struct Link {
        Kind kind = Kind::ignored;
        int id = 0;
        bool operator==(const Link &) const = default;
    };
    static Link classify(const QString &url);

    LinkRouter() = default;
    explicit LinkRouter(Targets targets) : m_targets(std::move(targets)) {}

    // True when the link is one the router takes (a number or a reference);
    // a number is resolved asynchronously.
    bool open(const QString &url, bool newTab) const;

private:
    Targets m_targets;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
