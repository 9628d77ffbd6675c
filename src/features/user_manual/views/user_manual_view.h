#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include "features/home/menu_items.h"

#include <QImage>
#include <QWidget>

namespace quillion::shared {
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// A manual picture scaled into its box, sharp on high-density screens.
class UserManualPicture : public QWidget {
    Q_OBJECT
public:
    UserManualPicture(const QString &path, QWidget *parent = nullptr);
    bool isNull() const { return m_image.isNull(); }
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// One manual entry: a leading element in an 80 × 80 box, then the text.
class UserManualViewItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int leadingSize = 80;

    // No leading element.
    static UserManualViewItem *text(const QString &text);
    // The picture "assets/user_manual/<id>.png" under assetsRoot.
    static UserManualViewItem *image(const QString &assetsRoot, const QString &id, const QString &text);
    // The side-menu entry's icon on its selection indicator over its label, with its description.
    static UserManualViewItem *menu(const MenuItem &item);

    QString text() const { return m_text; }
    QWidget *leading() const { return m_leading; }

private:
    UserManualViewItem(QWidget *leading, const QString &text);
    QWidget *m_leading;
    QString m_text;
};

// The manual's entries, each followed by a divider.
class Manual : public QWidget {
    Q_OBJECT
public:
    // destinations: the side menu's entries, each listed with its legend.
    Manual(const QString &assetsRoot, const QList<MenuItem> &destinations, QWidget *parent = nullptr);
    QList<UserManualViewItem *> items() const { return m_items; }

private:
    QList<UserManualViewItem *> m_items;
};

// The user manual page: a top bar whose back button closes it, and the title
// over the manual in a scrolling list.
class UserManualView : public QWidget {
    Q_OBJECT
public:
    // Pictures from "<assetsRoot>/assets/user_manual/"; destinations as Manual takes them.
    UserManualView(const QString &assetsRoot, const QList<MenuItem> &destinations, QWidget *parent = nullptr);

    Manual *manual() const { return m_manual; }
    QWidget *backButton() const { return m_back; }

Q_SIGNALS:
    void closeRequested();

private:
    void build(const QString &assetsRoot, const QList<MenuItem> &destinations);
    void closePage();

    Manual *m_manual = nullptr;
    QWidget *m_back = nullptr;
};

// Opens the manual over the window on the first start only, and remembers
// that it was shown.
QCoro::Task<void> showUserManualOnFirstStart(QPointer<QWidget> window, LocalStorage &storage, QString assetsRoot,
                                             QList<MenuItem> destinations);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
