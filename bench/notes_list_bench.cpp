// The "Notes" destination's list with 10,000 notes, two ways in one run: the
// model and view it uses (rows painted on demand) against one widget per
// row as it was before. Prints the time to show each, offscreen, and the
// heap each holds, and their ratios. Options: --notes N.
#include "features/notes/views/notes_view.h"
#include "shared/widgets/glyph_button.h"
#include "features/notes/views/notes_glyphs.h"
#include "utils/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>
#include <malloc.h>

using namespace quillion;

namespace {

double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

QList<RawTopic> notes(int count)
{
    QList<RawTopic> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({count - i, QStringLiteral("Note %1: take with orange juice, not with milk or tea").arg(i)});
    return entries;
}

// The list as a model and a view.
QWidget *modelView(const QList<RawTopic> &entries)
{
    auto *list = new QListView;
    list->setUniformItemSizes(true);
    list->setModel(new NoteTopicsModel(entries, list));
    list->setItemDelegate(new NoteTopicDelegate(list));
    return list;
}

// The list as it was: a label and a delete button per note.
QWidget *widgetRows(const QList<RawTopic> &entries)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    for (const RawTopic &entry : entries) {
        auto *row = new QWidget(column);
        auto *h = new QHBoxLayout(row);
        auto *title = new QLabel(entry.title, row);
        title->setToolTip(entry.title);
        h->addWidget(title, 1);
        h->addWidget(new GlyphButton(NotesGlyphs::trash, 16, 8, row));
        row->setMinimumHeight(48);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

struct Run {
    double ms = 0, heap = 0;
};

Run measure(const std::function<QWidget *()> &make)
{
    const double before = heapMb();
    QElapsedTimer timer;
    timer.start();
    QWidget *w = make();
    w->resize(600, 800);
    w->show();
    // Laid out and painted once, as on screen.
    QApplication::processEvents();
    w->grab();
    Run run{double(timer.nsecsElapsed()) / 1e6, heapMb() - before};
    delete w;
    QApplication::processEvents();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::loadFonts();
    int count = 10000;
    const QStringList args = QApplication::arguments();
    if (const int at = int(args.indexOf(QStringLiteral("--notes"))); at > 0 && at + 1 < args.size())
        count = args.at(at + 1).toInt();
    const QList<RawTopic> entries = notes(count);
    const Run view = measure([&] { return modelView(entries); });
    const Run widgets = measure([&] { return widgetRows(entries); });
    std::printf("%d notes\n", count);
    std::printf("model and view : %8.1f ms %8.1f MB heap\n", view.ms, view.heap);
    std::printf("widget per row : %8.1f ms %8.1f MB heap\n", widgets.ms, widgets.heap);
    std::printf("ratio (widgets / view): time %.1fx, heap %.1fx\n", widgets.ms / std::max(view.ms, 0.001),
                widgets.heap / std::max(view.heap, 0.001));
    return 0;
}
