#pragma once

#include "features/html_widget/link_router.h"
#include "shared/models/reference.h"

#include <QWidget>
#include <memory>

class AdaptiveDialog;
class DesktopHtmlWidgetView;
class QPushButton;
class ReferenceContext;
template <class T> class AsyncProvider;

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
    class QWidget *m_body;
    QPushButton *m_close;
};
