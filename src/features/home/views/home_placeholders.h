#pragma once

#include <QLabel>
#include <QWidget>

namespace quillion::features {
class HomeContext;

// Stands where another feature's view will be, and says what will be there.
class HomePlaceholder : public QWidget {
    Q_OBJECT
public:
    HomePlaceholder(const QString &title, const QString &description, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    void setColors(const QColor &title, const QColor &description);

private:
    QString m_title;
    QString m_description;
    QLabel *m_heading;
    QLabel *m_text;
    bool m_ownColors = false; // set by setColors; otherwise the theme's
};

// The views the home screen shows: the plugged-in one from the registry's
// home hooks, otherwise a placeholder. Parentless; the caller takes them.
QWidget *makeDestinationView(HomeContext &registry, int destination);
QWidget *makeNavigatorView(HomeContext &registry);
QWidget *makeTopicView(HomeContext &registry, int topicId);
QWidget *makeNotesSidebarContent(HomeContext &registry);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
