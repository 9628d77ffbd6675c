/*
 * Draws an outlined text input with a floating label around a bare Qt editor, which is a QLineEdit
 * for one line and a QPlainTextEdit for more. Every text change goes through onTextChanged, which
 * updates the clear button, height and label; user edits also go through onUserEdit, which emits
 * changed and validates. Changes that affect size end in relayout, which places the children and
 * fixes the field's height. The animation, the placeholder and the painter share m_floatT, which
 * runs from 0 for a resting label to 1 for a floating one.
 */
#include "shared/widgets/app_text_field.h"

#include "utils/theme.h"

#include <QCoreApplication>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

namespace quillion::shared {

namespace {
constexpr int padH = 16, padV = 12, radius = 8, clearSize = 32, labelGap = 4, errorGap = 4;
constexpr QChar xmarkGlyph(0xF00D);

QFont labelFont(TextStyle style)
{
    return AppTheme::font(style);
}

// Widget-level rules win over the application's input style: the field
// draws its own outline, so the inner editor is bare.
const char *const bareEditorStyle =
    "QLineEdit, QLineEdit:focus, QPlainTextEdit, QPlainTextEdit:focus"
    " { border: none; background: transparent; padding: 0; margin: 0; }";
} // namespace

AppTextField::AppTextField(const QString &labelText, QWidget *parent)
    : QWidget(parent), m_label(labelText), m_textFont(AppTheme::font(TextStyle::bodyLarge)), m_clear(new QToolButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_clear->setText(QString(xmarkGlyph));
    m_clear->setFont(AppTheme::iconFont(14, true));
    m_clear->setFixedSize(clearSize, clearSize);
    // A click on the button must not take the focus from the editor, and Tab should pass it by.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(QCoreApplication::translate("AppTextField", "Clear"));
    m_clear->setAccessibleName(QCoreApplication::translate("AppTextField", "Clear"));
    AppTheme::follow(m_clear, [clear = m_clear] {
        const ColorScheme &c = AppTheme::scheme();
        clear->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; color: %2; background: transparent; }"
                                            "QToolButton:hover { background: %3; }"
                                            "QToolButton:pressed { background: %4; }")
                                 .arg(clearSize / 2)
                                 .arg(cssColor(c.onSurfaceVariant), cssColor(withOpacity(c.onSurface, 0.08)),
                                      cssColor(withOpacity(c.onSurface, 0.12))));
    });
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &AppTextField::clearPressed);

    m_float.setDuration(150);
    m_float.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_float, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_floatT = v.toDouble();
        update();
    });
    buildEditor();
}

// Creates the editor that fits m_maxLines and replaces the old one, so pointers from editor() do
// not survive a switch between single-line and multi-line. Text and focus are read before the
// deletion and put back afterwards; font, hint and label come from the field's own members.
void AppTextField::buildEditor()
{
    const QString oldText = m_line || m_plain ? text() : QString();
    const bool hadFocus = editor() && editor()->hasFocus();
    delete m_line;
    delete m_plain;
    m_line = nullptr;
    m_plain = nullptr;
    QWidget *ed = nullptr;
    if (m_maxLines <= 1) {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setTextMargins(0, 0, 0, 0);
        connect(m_line, &QLineEdit::textChanged, this, &AppTextField::onTextChanged);
        // textEdited fires for user edits only, while textChanged also fires for setText. That
        // difference keeps changed silent for text set by code.
        connect(m_line, &QLineEdit::textEdited, this, &AppTextField::onUserEdit);
        connect(m_line, &QLineEdit::returnPressed, this, &AppTextField::submit);
        ed = m_line;
    } else {
        m_plain = new QPlainTextEdit(this);
        m_plain->setFrameShape(QFrame::NoFrame);
        // Tab moves on to the next widget instead of inserting a tab character.
        m_plain->setTabChangesFocus(true);
        m_plain->document()->setDocumentMargin(0);
        m_plain->viewport()->setAutoFillBackground(false);
        m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // QPlainTextEdit has no signal for user edits alone, so m_settingText tells the two apart.
        connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
            onTextChanged();
            if (!m_settingText)
                onUserEdit();
        });
        ed = m_plain;
    }
    ed->setStyleSheet(QString::fromLatin1(bareEditorStyle));
    ed->setFont(m_textFont);
    // The floating label is painted, not a widget: the editor carries it.
    ed->setAccessibleName(m_label);
    ed->installEventFilter(this);
    // Giving the field the focus passes it to the editor.
    setFocusProxy(ed);
    setFocusPolicy(ed->focusPolicy());
    // Done after the signals are connected, so that onTextChanged brings the clear button and
    // label in line with the restored text.
    if (!oldText.isEmpty())
        setText(oldText);
    setHintText(m_hint);
    ed->show();
    if (hadFocus)
        ed->setFocus();
    relayout();
}

QWidget *AppTextField::editor() const
{
    if (m_line)
        return m_line;
    return m_plain;
}

void AppTextField::setLabelText(const QString &text)
{
    m_label = text;
    if (QWidget *ed = editor())
        ed->setAccessibleName(text);
    update();
}

void AppTextField::setHintText(const QString &text)
{
    m_hint = text;
    // The hint shows only while the label sits on the border.
    const QString shown = m_floatT > 0.5 || m_label.isEmpty() ? m_hint : QString();
    if (m_line)
        m_line->setPlaceholderText(shown);
    else if (m_plain)
        m_plain->setPlaceholderText(shown);
}

void AppTextField::setLines(int minLines, int maxLines)
{
    // Out of range values are raised: (0, 0) becomes 1 to 1, and (3, 2) becomes 3 to 3.
    minLines = std::max(1, minLines);
    maxLines = std::max(minLines, maxLines);
    const bool rebuild = (maxLines > 1) != (m_maxLines > 1);
    // Both limits must be stored before buildEditor, which picks the editor type from m_maxLines.
    m_minLines = minLines;
    m_maxLines = maxLines;
    if (rebuild)
        buildEditor();
    else
        relayout();
}

void AppTextField::setClearOption(bool on)
{
    m_clearOption = on;
    // Recomputes the button's visibility for the present text; changed is not emitted.
    onTextChanged();
}

// isHidden reflects the button's own state, whereas isVisible would be false as long as the window
// is not shown.
bool AppTextField::isClearButtonShown() const { return !m_clear->isHidden(); }

void AppTextField::setTextInputAction(InputAction action) { m_action = action; }

AppTextField::InputAction AppTextField::textInputAction() const
{
    if (m_action)
        return *m_action;
    return m_maxLines > 1 ? InputAction::newline : InputAction::next;
}

void AppTextField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
    revalidate();
}

void AppTextField::setAutovalidateMode(AutovalidateMode mode)
{
    m_autovalidate = mode;
    revalidate();
}

// The validator returns nullopt for valid text. An empty string counts as invalid but shows no
// message. Without a validator the text is valid and an old message disappears.
bool AppTextField::validate()
{
    const std::optional<QString> e = m_validator ? m_validator(text()) : std::nullopt;
    const QString next = e.value_or(QString());
    if (next != m_error) {
        m_error = next;
        // The message's height is part of the field's height.
        relayout();
        update();
    }
    return !e.has_value();
}

void AppTextField::revalidate()
{
    if (m_autovalidate == AutovalidateMode::always
        || (m_autovalidate == AutovalidateMode::onUserInteraction && m_interacted))
        validate();
    else if (!m_error.isEmpty() && !m_validator)
        validate();
}

void AppTextField::setTextStyle(const QFont &font)
{
    m_textFont = font;
    if (QWidget *ed = editor())
        ed->setFont(font);
    relayout();
}

void AppTextField::setPrefixWidget(QWidget *widget)
{
    // The field owns its prefix. The QPointer reads as null if the widget was destroyed elsewhere,
    // and deleting null does nothing.
    delete m_prefix.data();
    m_prefix = widget;
    if (widget) {
        widget->setParent(this);
        widget->show();
    }
    relayout();
}

QString AppTextField::text() const
{
    if (m_line)
        return m_line->text();
    return m_plain ? m_plain->toPlainText() : QString();
}

void AppTextField::setText(const QString &text)
{
    // Equal text leaves the caret alone and ends the loop when an owner writes back the text it
    // was just told about.
    if (text == this->text())
        return;
    // The editor emits textChanged during the call below, so the flag has to be up before it.
    m_settingText = true;
    if (m_line)
        m_line->setText(text);
    else if (m_plain)
        m_plain->setPlainText(text);
    m_settingText = false;
}

void AppTextField::moveCursorToEnd()
{
    if (m_line) {
        m_line->end(false);
    } else if (m_plain) {
        QTextCursor cursor = m_plain->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_plain->setTextCursor(cursor);
    }
}

// Runs for text set by code as well as typed text. When the clear button appears or goes, the
// editor's right edge moves, so a single-line field needs a new layout then too.
void AppTextField::onTextChanged()
{
    const bool show = m_clearOption && !text().isEmpty();
    if (show != isClearButtonShown()) {
        m_clear->setVisible(show);
        relayout();
    } else if (m_plain) {
        relayout(); // the field grows with its lines
    }
    updateFloat();
}

// changed goes out before the validation, so a slot that updates what the validator reads is taken
// into account. m_interacted is never reset, so onUserInteraction validates from the first edit
// on.
void AppTextField::onUserEdit()
{
    m_interacted = true;
    Q_EMIT changed(text());
    revalidate();
}

// Clearing goes through setText, so listeners get cleared but not changed, and it does not count
// as an interaction for validation.
void AppTextField::clearPressed()
{
    setText({});
    Q_EMIT cleared();
    revalidate();
}

void AppTextField::submit()
{
    Q_EMIT submitted(text());
    moveFocusToNext();
}

// Goes once round the focus chain, starting after the editor. The field itself, its children and
// widgets of other windows are passed over. If no other widget accepts Tab focus, the focus stays
// where it is.
void AppTextField::moveFocusToNext()
{
    QWidget *ed = editor();
    for (QWidget *w = ed->nextInFocusChain(); w && w != ed; w = w->nextInFocusChain()) {
        if (w == this || isAncestorOf(w) || w->window() != window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool AppTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_focused = event->type() == QEvent::FocusIn;
            updateFloat();
            update();
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Return submits a multi-line field unless its action is newline; Shift+Return still
            // reaches the editor. A single-line editor submits through returnPressed instead.
            if (m_plain && isReturn && !(key->modifiers() & Qt::ShiftModifier)
                && textInputAction() != InputAction::newline) {
                submit();
                // Consumes the key, or the editor would insert a line break as well.
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void AppTextField::updateFloat(bool animate)
{
    const double target = (m_focused || !text().isEmpty()) ? 1.0 : 0.0;
    // While the animation runs, its end value counts as the current state, so typing during the
    // rise to 1 does not restart it.
    const double current = m_float.state() == QAbstractAnimation::Running ? m_float.endValue().toDouble() : m_floatT;
    if (target == current)
        return;
    m_float.stop();
    if (!animate || !isVisible()) {
        m_floatT = target;
        update();
    } else {
        // Starting from the present position keeps a reversal smooth: a label caught at 0.4 goes
        // back from 0.4.
        m_float.setStartValue(m_floatT);
        m_float.setEndValue(target);
        m_float.start();
    }
    // The placeholder is only the hint, and only once the label has floated.
    const QString shown = target > 0.5 || m_label.isEmpty() ? m_hint : QString();
    if (m_line)
        m_line->setPlaceholderText(shown);
    else if (m_plain)
        m_plain->setPlaceholderText(shown);
}

// The floating label's top is at y = 0 and the border runs through its middle, so a label 16 high
// puts the border at 8.
int AppTextField::topInset() const
{
    return QFontMetrics(labelFont(TextStyle::bodySmall)).height() / 2;
}

int AppTextField::editorHeight() const
{
    const QFontMetrics fm(m_textFont);
    if (m_line)
        return fm.height() + 4;
    int lines = m_minLines;
    if (m_plain) {
        const int w = std::max(1, m_plain->viewport()->width());
        // A space stands in for empty text so that one line is measured.
        const QString t = text().isEmpty() ? QStringLiteral(" ") : text();
        const QRect r = fm.boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, t);
        const int needed = std::max(1, int(std::ceil(double(r.height()) / fm.lineSpacing())));
        // With limits 2 and 4, one line of text gives 2 lines and six give 4, after which the
        // editor scrolls.
        lines = std::clamp(needed, m_minLines, m_maxLines);
    }
    return lines * fm.lineSpacing() + 4;
}

int AppTextField::fieldHeight() const { return editorHeight() + 2 * padV; }

int AppTextField::errorHeight() const
{
    if (m_error.isEmpty())
        return 0;
    // A long message wraps under a narrow field instead of being cut.
    const QFontMetrics fm(labelFont(TextStyle::bodySmall));
    // The lower bound of 40 keeps the measurement usable before the field has a real width.
    const int lineWidth = std::max(40, width() - 2 * padH);
    return errorGap + std::max(fm.height(), fm.boundingRect(QRect(0, 0, lineWidth, 100000), Qt::TextWordWrap, m_error).height());
}

QRectF AppTextField::borderRect() const
{
    // The half pixel centres a pen 1 wide on whole pixels, which keeps the line sharp.
    return QRectF(0.5, topInset() + 0.5, width() - 1.0, fieldHeight() - 1.0);
}

QSize AppTextField::sizeHint() const
{
    return {240, topInset() + fieldHeight() + errorHeight()};
}

QSize AppTextField::minimumSizeHint() const { return {80, sizeHint().height()}; }

void AppTextField::resizeEvent(QResizeEvent *event)
{
    relayout();
    // The wrapped message's height follows the width.
    if (!m_error.isEmpty() && event->size().width() != event->oldSize().width())
        updateGeometry();
}

// Places prefix, clear button and editor, then fixes the height. Anything that changes a font,
// line count, message or child's visibility has to end up here.
void AppTextField::relayout()
{
    QWidget *ed = editor();
    if (!ed)
        return;
    const int top = topInset();
    int left = padH;
    if (m_prefix) {
        const QSize s = m_prefix->sizeHint();
        m_prefix->setGeometry(12, top + (fieldHeight() - s.height()) / 2, s.width(), s.height());
        // A prefix 20 wide puts the editor at x = 40.
        left = 12 + s.width() + 8;
    }
    int right = width() - padH;
    if (isClearButtonShown()) {
        m_clear->move(width() - 8 - clearSize, top + (fieldHeight() - clearSize) / 2);
        // In a field 300 wide the button starts at 260 and the text ends at 256; without the
        // button it ends at 284.
        right = width() - 8 - clearSize - 4;
    }
    ed->setGeometry(left, top + padV, std::max(0, right - left), editorHeight());
    // The height of a multi-line field follows its lines.
    const int h = sizeHint().height();
    // setFixedHeight can bring about a resizeEvent, which calls relayout again; this test ends
    // that cycle. The minimum is tested too, since the height may already match before it has been
    // fixed.
    if (height() != h || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
    update();
}

void AppTextField::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const bool error = !m_error.isEmpty();
    // Later choices win: error colour over focus colour, and the disabled colour over both. Focus
    // alone sets the width, so a focused field with an error has a red-role outline 2 wide.
    QColor borderColor = withOpacity(c.onBackground, 0.12);
    qreal borderWidth = 1;
    if (error)
        borderColor = c.error;
    else if (m_focused)
        borderColor = c.primary;
    if (m_focused)
        borderWidth = 2;
    if (!isEnabled())
        borderColor = withOpacity(c.onSurface, 0.12);

    // Label geometry, resting inside the field or floating on the border.
    const QFont resting = labelFont(TextStyle::bodyMedium);
    const QFont floating = labelFont(TextStyle::bodySmall);
    // The label is drawn in the resting font and shrunk by the painter, which avoids jumps between
    // font sizes. Both fonts need pixel sizes, since QFont::pixelSize is -1 for fonts set in
    // points.
    const double scale = double(floating.pixelSize()) / resting.pixelSize();
    const QFontMetricsF fmRest(resting);
    // Matches the editor's left edge in relayout: a prefix 20 wide gives 24, and with padH the
    // label rests at x = 40.
    const int prefixRoom = m_prefix ? m_prefix->width() + 8 - 4 : 0;
    // Resting, the label sits on the first line of the editor.
    const double firstLine = m_line ? editorHeight() : QFontMetrics(m_textFont).lineSpacing() + 4;
    const QPointF restPos(padH + prefixRoom, topInset() + padV + firstLine / 2.0 - fmRest.height() / 2);
    const QPointF floatPos(12 + labelGap, 0);
    const double t = m_floatT;
    const QPointF pos = restPos + (floatPos - restPos) * t;
    const double s = 1 + (scale - 1) * t;
    const double floatingWidth = fmRest.horizontalAdvance(m_label) * scale;

    QPainterPath outline;
    // A pen 2 wide is moved inwards by another 0.5, so its outer edge stays inside the widget.
    const QRectF br = borderRect().adjusted(borderWidth / 2 - 0.5, borderWidth / 2 - 0.5, -(borderWidth / 2 - 0.5),
                                            -(borderWidth / 2 - 0.5));
    outline.addRoundedRect(br, radius, radius);
    p.save();
    if (!m_label.isEmpty() && t > 0) {
        // Open the outline behind the floating label.
        const double gapWidth = (floatingWidth + 2 * labelGap) * t;
        QRegion clip(rect());
        // The gap grows with t. For a floating label 40 wide it finally spans x = 12 to 60, 4
        // pixels beyond the text on each side. The restore below lifts the clip before the label
        // is drawn into the gap.
        clip -= QRect(int(floatPos.x() - labelGap), 0, int(std::ceil(gapWidth)), topInset() * 2 + 2);
        p.setClipRegion(clip);
    }
    p.setPen(QPen(borderColor, borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();

    if (!m_label.isEmpty()) {
        QColor labelColor = withOpacity(c.onBackground, 0.6);
        if (error)
            labelColor = c.error;
        else if (m_focused)
            labelColor = c.primary;
        p.save();
        p.translate(pos);
        p.scale(s, s);
        p.setFont(resting);
        p.setPen(labelColor);
        // Divided by s because the painter is scaled: 268 free pixels at a scale of 0.8 hold 335
        // units of text.
        const double maxWidth = (width() - pos.x() - padH) / s;
        p.drawText(QRectF(0, 0, maxWidth, fmRest.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fmRest.elidedText(m_label, Qt::ElideRight, maxWidth));
        p.restore();
    }

    if (error) {
        p.setFont(floating);
        p.setPen(c.error);
        const QFontMetrics fm(floating);
        // errorHeight includes the gap above the message, which is taken off because the rectangle
        // starts below it.
        const QRect r(padH, topInset() + fieldHeight() + errorGap, width() - 2 * padH, errorHeight() - errorGap);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_error);
    }
}

} // namespace quillion::shared
