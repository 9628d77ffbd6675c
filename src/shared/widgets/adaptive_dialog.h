#pragma once

#include "shared/widgets/root_overlay.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <memory>

namespace quillion::shared {

// The outcome of one dialog; outlives the dialog so a waiting caller always
// hears the end, also when the dialog is destroyed without a result.
class DialogResult : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    QVariant value() const { return m_value; }
    void complete(const QVariant &value); // once; delivered on the next event-loop turn

Q_SIGNALS:
    void finished(const QVariant &value);

private:
    bool m_done = false;
    QVariant m_value;
};

// A dialog laid over the root window. In windows wider than the "MOBILE"
// range: the content in a centred rounded box of 800 × 600 (smaller when the
// window is smaller, keeping 40 × 24 clear) over a 50 % black barrier; a click
// on the barrier or Escape closes it. Otherwise the content fills the window
// like a page. It fades in and out over 200 ms and re-lays out on resize.
class AdaptiveDialog : public RootOverlay {
    Q_OBJECT
public:
    static constexpr int boxWidth = 800;
    static constexpr int boxHeight = 600;
    static constexpr int insetH = 40;
    static constexpr int insetV = 24;
    static constexpr int radius = 16;
    static constexpr int fadeMs = 200;

    AdaptiveDialog(QWidget *root, QWidget *content);
    ~AdaptiveDialog() override;

    QWidget *content() const { return m_content; }
    QWidget *box() const { return m_box; }
    bool isFullWindow() const { return m_fullWindow; }
    static QColor barrierColor() { return QColor(0, 0, 0, 0x80); }
    static QColor surfaceColor();

    // The dialog holding w, if any.
    static AdaptiveDialog *of(const QWidget *w);

    // Completes with the value given to dismiss(); a null QVariant when the
    // user closed it (barrier, Escape) or it was destroyed. Safe to await
    // after the dialog is gone.
    QCoro::Task<QVariant> result() const;
    std::shared_ptr<DialogResult> resultHandle() const { return m_result; }

public Q_SLOTS:
    // Closes with value: fades out, then deletes itself. Emits finished once.
    void dismiss(const QVariant &value = {});

Q_SIGNALS:
    void finished(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layoutBox();

    QWidget *m_content;
    QWidget *m_box;
    std::shared_ptr<DialogResult> m_result = std::make_shared<DialogResult>();
    bool m_fullWindow = false;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
