#pragma once

#include <QPixmap>
#include <QWidget>

namespace quillion::shared {

// The application logo ("assets/logo.png") scaled into a square of size.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    explicit AppLogo(int size, QWidget *parent = nullptr);
    int logoSize() const { return m_size; }
    // The logo image: from the resources, else from the assets folder.
    static QPixmap logoPixmap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QPixmap m_pixmap;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
