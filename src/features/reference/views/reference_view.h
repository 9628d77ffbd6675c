#pragma once

#include "features/html_widget/link_router.h"
#include "shared/models/reference.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace quillion::utils {
template <class T> class AsyncProvider;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class AdaptiveDialog;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class DesktopHtmlWidgetView;
class ReferenceContext;

// A reference in a dialog: its title and body, prepared and rendered like a
// topic body, scrolling inside the dialog above a "Close" button that stays
// in view.
class ReferenceView : public QWidget {
    Q_OBJECT
public:
    ReferenceView(ReferenceContext &context, int referenceId, QWidget *parent = nullptr);
    ~ReferenceView() override;

    // Shows the reference in a dialog over root.
    static AdaptiveDialog *open(QWidget *root, ReferenceContext &context, int referenceId);
    // Where links on a page hosted by host lead: topics through the home
    // controller, references in a dialog over host's window.
    static LinkRouter::Targets linkTargets(ReferenceContext &context, QWidget *host);

    int referenceId() const { return m_referenceId; }
    // Null until the reference has been read.
    DesktopHtmlWidgetView *htmlView() const;
    QPushButton *closeButton() const { return m_close; }
    QWidget *content() const;

private:
    int m_referenceId;
    QWidget *m_body;
    QPushButton *m_close;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
