/*
 * Declares the navigator's widgets, nested as view, carousel and pages, with the arrow buttons
 * lying over the pages. The view owns the one CarouselController, and the carousel and its pages
 * refer to it. Input changes the controller, and the carousel follows its signal, so page changes
 * should go through the controller and not straight to the widgets.
 */
#pragma once

#include "features/home/home_controller.h"
#include "features/navigator/carousel_controller.h"
#include "features/navigator/navigator_context.h"
#include "features/navigator/navigator_view_image.h"
#include "shared/widgets/image_map.h"
#include "utils/event_bus.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace quillion::features {

// A round arrow button over the carousel.
class NavigatorArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    NavigatorArrowButton(bool forward, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Chooses the arrow's glyph and accessible name; the click itself is connected by the
    // carousel.
    bool m_forward;
};

// One carousel page: the title (none on the overview) and the picture with its hot spots.
class NavigatorPage : public QWidget {
    Q_OBJECT
public:
    NavigatorPage(const NavigatorViewImage &image, CarouselController &carousel, NavigatorContext &context,
                  const std::shared_ptr<HomeController> &home, QWidget *parent = nullptr);
    const NavigatorViewImage &image() const { return m_image; }
    shared::ImageMap *imageMap() const { return m_map; }
    // Null on a page without a title.
    QLabel *title() const { return m_title; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A reference, not a copy: the picture must outlive the page.
    const NavigatorViewImage &m_image;
    QLabel *m_title = nullptr;
    shared::ImageMap *m_map = nullptr;
};

// The pages side by side, one shown at a time; turns slide, jumps cut.
class NavigatorCarousel : public QWidget {
    Q_OBJECT
public:
    NavigatorCarousel(CarouselController &controller, NavigatorContext &context, std::shared_ptr<HomeController> home,
                      int slideMs, QWidget *parent = nullptr);
    // The page widget, built now if it was not yet.
    NavigatorPage *page(int index);
    // Unlike page(), this never builds the page.
    bool isBuilt(int index) const { return m_pages.count(index) > 0; }
    bool isSliding() const;
    NavigatorArrowButton *backButton() const { return m_back; }
    NavigatorArrowButton *forwardButton() const { return m_forward; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Slot for pageChanged; a direction of 0 cuts, 1 or -1 slides.
    void showPage(int page, int direction);
    void place(double progress);

    CarouselController &m_controller;
    NavigatorContext &m_context;
    std::shared_ptr<HomeController> m_home;
    // Pages built so far, by page index; the widgets belong to the carousel as their Qt parent.
    std::map<int, NavigatorPage *> m_pages;
    int m_shown = 0;
    // Page sliding out, or -1 when no slide is running.
    int m_leaving = -1;
    // Direction of the latest page change; place() uses its sign to pick the side.
    int m_direction = 0;
    QVariantAnimation *m_slide;
    NavigatorArrowButton *m_back;
    NavigatorArrowButton *m_forward;
};

// The body-system navigator: ten pictures in a 16:9 carousel that wraps round.
class NavigatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideDurationMs = 300;

    // slideMs sets how long a page turn takes; jumps ignore it.
    explicit NavigatorView(NavigatorContext &context, QWidget *parent = nullptr, int slideMs = slideDurationMs);
    ~NavigatorView() override;

    CarouselController &controller() { return m_controller; }
    NavigatorCarousel *carousel() const { return m_carousel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Lays the carousel out again when the scroll area's viewport is resized.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCarousel();

    // Held by value and built with the number of pictures as its page count.
    CarouselController m_controller;
    std::shared_ptr<HomeController> m_home;
    QScrollArea *m_scroll;
    // As high as the carousel or the viewport, whichever is higher; parent of the carousel.
    QWidget *m_content;
    NavigatorCarousel *m_carousel;
    EventSubscription m_tabTaps;
};

} // namespace quillion::features
