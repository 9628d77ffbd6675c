/*
 * Turns an element's class attribute into CSS declarations for the current theme. A static table
 * is parsed once, on first use, and indexed by key; lookups return pointers into it.
 * htmlStyleRules first tries the marks, which match single class names, and then the table, which
 * matches the whole attribute text. The chosen declarations are copied before colours are
 * exchanged, so the table keeps its placeholders for the next theme.
 */
#include "utils/html_styles.h"

#include "utils/html_strings.h"

#include <QHash>
#include <QStringList>

namespace quillion::utils {

namespace {

// Splits at semicolons and then at the first colon of each part, so a later colon would stay in
// the value. "float: left; width: 90%" gives (float, left) and (width, 90%); a trailing semicolon
// adds nothing.
CssDeclarations parse(const char *text)
{
    CssDeclarations out;
    const QStringList parts = QString::fromLatin1(text).split(u';', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype colon = part.indexOf(u':');
        out.append({part.left(colon).trimmed(), part.mid(colon + 1).trimmed()});
    }
    return out;
}

// Written the way the stylesheet rows read; split into declarations once.
const char *const kImgBtn =
    "background: #424242; border: 1px solid #424242; color: on-surface; margin: 1em 0; "
    "vertical-align: middle; position: relative; z-index: 1; padding: 12px 2em; width: 250px; "
    "display: block; text-align: center; text-decoration: none; font-weight: bold; "
    "transition: all 0.5s; float: left; margin-right: 5px";
const char *const kBullet =
    "user-select: none; -moz-user-select: none; -khtml-user-select: none; -webkit-user-select: none; "
    "-o-user-select: none; padding: 2px 7px; margin-left: 11px; margin-right: 20px; font-size: 10px";
const char *const kAlphaTopic = "padding: 0.2em; cursor: pointer; width: 24.0%; float: left; margin: 0.2em 0";
const char *const kShadow = "0px 0px 15px 2px rgba(0,0,0,0.75)";

QList<HtmlStyleRow> buildTable()
{
    const QString shadow = QString::fromLatin1(kShadow);
    const QList<std::pair<const char *, QString>> rows = {
        {"img-btn", kImgBtn},
        {"img-btn-small", kImgBtn},
        {"img-btn:hover", "background: var(--v-primary-base); color: #424242"},
        {"bullet_black", kBullet},
        {"li", kAlphaTopic},
        {"hdksubsubheading", "font-size: 1.17em; font-weight: bold"},
        {"bullet_red", kBullet},
        {"bullet_green", kBullet},
        {"inner_bullet", "padding: 2px 8px; margin-left: 46px; margin-right: 20px; font-size: 10px"},
        {"font-12", "font-size: 12px!important"},
        {"font-14", "font-size: 14px!important"},
        {"font-16", "font-size: 16px!important"},
        {"font-18", "font-size: 18px!important"},
        {"font-24", "font-size: 24px!important"},
        {"font-36", "font-size: 36px!important"},
        {"qlx-main-content h4", "font-size: 1em"},
        {"qlx-main-content h5", "font-size: .83em"},
        {"qlx-main-content h6", "font-size: .75em"},
        {"qlx-main-content", "position: relative"},
        {"qlx-back", "font-size: 2em; margin-bottom: -1%; cursor: pointer"},
        {"qlx-title", "font-size: 2.5em"},
        {"qlx-reference",
         "webkit-box-shadow: " + shadow + "; -moz-box-shadow: " + shadow + "; box-shadow: " + shadow
             + "; position: fixed; width: 86%; height: 76%; background: #fcfcfc; top: 0; left: 0; "
               "margin: 5%; z-index: 1; overflow-y: auto; padding: 2%"},
        {"qlx-reference-content h1", "color: #333!important"},
        {"qlx-close-reference", "float: right; cursor: pointer; font-size: 24px; position: fixed; margin: 10px"},
        {"content-image",
         "width: auto!important; height: auto!important; max-width: 100%!important; max-height: 100%!important"},
        {"qlx-reference-content", "padding: 2%; background: #fcfcfc"},
        {"qlx-clearfix", "clear: both"},
        {"qlx-text-center", "text-align: center"},
        {"qlx-text-right", "text-align: right"},
        {"qlx-div-center", "margin: 0 auto"},
        {"qlx-float-left", "float: left"},
        {"qlx-float-right", "float: right"},
        {"qlx-brdr-bottom", "border-bottom: 1px solid rgba(0,0,0,.1)"},
        {"qlx-brdr-left", "border-left: 1px solid rgba(0,0,0,.1)"},
        {"qlx-width-full", "width: 96%"},
        {"qlx-width-100", "width: 100%"},
        {"qlx-width-90", "float: left; width: 90%"},
        {"qlx-width-85", "float: left; width: 85%"},
        {"qlx-width-80", "float: left; width: 80%"},
        {"qlx-width-75", "float: left; width: 75%"},
        {"qlx-width-70", "float: left; width: 70%"},
        {"qlx-width-65", "float: left; width: 65%"},
        {"qlx-width-65m", "float: left; margin-bottom: 2%; margin-right: 2%; width: 63%"},
        {"qlx-width-60", "width: 60%"},
        {"qlx-width-60-float", "float: left; width: 60%"},
        {"qlx-width-55", "float: left; width: 55%"},
        {"qlx-width-50-float", "width: 49%"},
        {"qlx-width-50", "float: left; width: 49%"},
        {"qlx-width-50:nth-child(odd)", "margin-right: 2%"},
        {"qlx-width-50-nm", "float: left; width: 50%"},
        {"qlx-width-45", "float: left; width: 45%"},
        {"qlx-width-40", "width: 40%"},
        {"qlx-width-40-float", "float: left; width: 40%"},
        {"qlx-width-35", "float: left; width: 35%"},
        {"qlx-width-35m", "float: left; margin-bottom: 2%; margin-right: 2%; width: 33%"},
        {"qlx-width-33-right", "float: right; width: 33%"},
        {"qlx-width-33-nm", "float: left; width: 33%"},
        {"qlx-width-33", "float: left; width: 31%"},
        {"qlx-aplah-topic", kAlphaTopic},
        {"hdkalsoknown", "background: #eee; padding: 10px; border: 1px solid #ccc; margin: 0"},
        {"sidenote", "background: #FEEFB3; padding: 10px; font-style: italic"},
        {"content", "padding: 0 15px"},
        {"ref-container", "margin-top: 40px"},
        {"ref-container ol", "margin: 5px 30px; padding: 5px"},
        {"ref-container ol li", "margin-bottom: 10px"},
        {"show_reference_name",
         "padding: 5px; background: #eee; border: 1px solid #ccc; position: absolute; z-index: 1000; "
         "bottom: 20px; white-space: nowrap"},
        {"qlx-topic", "margin-top: 30px"},
        {"Subheadinghdk", "margin: 5px 0; font-size: 1.8em; margin-top: 0; font-weight: normal"},
    };
    QList<HtmlStyleRow> table;
    table.reserve(rows.size());
    // The temporary byte array lives until the end of the append statement, long enough for parse
    // to copy its text.
    for (const auto &[key, text] : rows)
        table.append({QString::fromLatin1(key), parse(text.toLatin1().constData())});
    return table;
}

// Member order matters: byKey is filled by reading rows, so rows must be declared, and thereby
// initialised, first. The map holds positions in rows, and a repeated key would resolve to its
// last row.
struct Index {
    QList<HtmlStyleRow> rows = buildTable();
    QHash<QString, qsizetype> byKey = [this] {
        QHash<QString, qsizetype> map;
        for (qsizetype i = 0; i < rows.size(); ++i)
            map.insert(rows[i].key, i);
        return map;
    }();
};

const Index &index()
{
    // Built on the first call and constant from then on, which keeps the pointers returned by
    // htmlStyle valid until program exit.
    static const Index instance;
    return instance;
}

// Compares whole, case-sensitive names between white space, so "boldface" does not count as
// "bold". In "note bold" the first token spans 0 to 4, the second 5 to 9, and the second one
// matches.
bool hasClass(QStringView classAttribute, QStringView name)
{
    qsizetype i = 0;
    const qsizetype n = classAttribute.size();
    while (i < n) {
        while (i < n && classAttribute[i].isSpace())
            ++i;
        qsizetype end = i;
        while (end < n && !classAttribute[end].isSpace())
            ++end;
        // Trailing white space leaves an empty token at the end; the length test keeps it from
        // matching an empty name.
        if (end > i && classAttribute.sliced(i, end - i) == name)
            return true;
        i = end;
    }
    return false;
}

double marginValue(const CssDeclarations &declarations, QStringView property)
{
    // The first declaration with exactly this name decides, so a "margin" shorthand is not
    // consulted. "20px" becomes "20" and yields 20, while "-1%" is not a number and yields 0.
    for (const auto &[name, value] : declarations) {
        if (name == property) {
            QString text = value;
            text.remove(QStringLiteral("px"));
            return toDouble(text).value_or(0.0);
        }
    }
    return 0.0;
}

} // namespace

const QList<HtmlStyleRow> &htmlStyles()
{
    return index().rows;
}

const CssDeclarations *htmlStyle(const QString &key)
{
    const auto &idx = index();
    const auto it = idx.byKey.constFind(key);
    return it == idx.byKey.cend() ? nullptr : &idx.rows[*it].declarations;
}

namespace {
// Only the first of these applies: an element both bold and italic is only bold.
const std::pair<QStringView, CssDeclaration> &mark(qsizetype i)
{
    // The order is the priority: htmlStyleRules stops at the first mark it finds in the attribute.
    static const std::pair<QStringView, CssDeclaration> marks[] = {
        {u"highlight", {QStringLiteral("background"), QStringLiteral("#ff0")}},
        {u"bold", {QStringLiteral("font-weight"), QStringLiteral("bold")}},
        {u"italic", {QStringLiteral("font-style"), QStringLiteral("italic")}},
        {u"strikethrough", {QStringLiteral("text-decoration"), QStringLiteral("line-through")}},
        {u"underline", {QStringLiteral("text-decoration"), QStringLiteral("underline")}},
    };
    return marks[i];
}
// Must match the number of entries in mark(): a larger count would read past the array, a smaller
// one would leave out the last marks.
constexpr qsizetype kMarkCount = 5;

// Swaps the colours of a value ("1px solid #ccc", "#333!important") one token at a time.
QString swapColors(const QString &value, const QHash<QString, QColor> &swaps)
{
    if (swaps.isEmpty())
        return value;
    // Splitting and joining on the same single space keeps the spacing of the untouched tokens as
    // it was.
    QStringList tokens = value.split(u' ');
    bool changed = false;
    for (QString &token : tokens) {
        QString colour = token;
        QString suffix;
        // A priority suffix is set aside for the lookup and put back afterwards: "#333!important"
        // is looked up as "#333", and if that maps to #dddddd the token becomes
        // "#dddddd!important".
        if (const qsizetype bang = colour.indexOf(u'!'); bang >= 0) {
            suffix = colour.mid(bang);
            colour.truncate(bang);
        }
        // Lower-casing lets "#FEEFB3" find the key "#feefb3"; a table key with capitals would not
        // be found.
        const auto it = swaps.constFind(colour.toLower());
        if (it == swaps.cend())
            continue;
        token = toHex(*it) + suffix;
        changed = true;
    }
    return changed ? tokens.join(u' ') : value;
}

// Works on its own copy, taken by value, so the shared table row is not altered. Only the property
// "color" uses the text table; borders and backgrounds use the fill table.
CssDeclarations themed(CssDeclarations declarations, const HtmlThemeColors &colors)
{
    for (auto &[property, value] : declarations)
        value = swapColors(value, property == u"color" ? colors.textColors : colors.fillColors);
    return declarations;
}
} // namespace

QStringList htmlMarkClasses()
{
    QStringList names;
    for (qsizetype i = 0; i < kMarkCount; ++i)
        names << mark(i).first.toString();
    return names;
}

CssDeclarations htmlStyleRules(const QString &classAttribute, const HtmlThemeColors &colors)
{
    if (classAttribute.isEmpty())
        return {};
    // A mark wins over a table row: "qlx-title bold" gives only the bold declaration, without the
    // font size of qlx-title. Marks go through the colour swap too, so a theme can exchange the
    // highlight background.
    for (qsizetype i = 0; i < kMarkCount; ++i) {
        const auto &[name, declaration] = mark(i);
        if (hasClass(classAttribute, name))
            return themed({declaration}, colors);
    }
    // The complete attribute text is the key, so "qlx-title" finds its row, but "qlx-title
    // content" finds none even though both names have rows.
    const CssDeclarations *row = htmlStyle(classAttribute);
    if (!row)
        return {};
    const QString tint = toHex(colors.surfaceTint);
    const QString onSurface = toHex(colors.onSurface);
    // The swaps come first, on the colours as written; the tint and text colours put in below are
    // therefore not looked up again. If no swap applies and the tint is #202020, "1px solid
    // #424242" becomes "1px solid #202020".
    CssDeclarations out = themed(*row, colors);
    for (auto &declaration : out) {
        declaration.second.replace(QStringLiteral("#424242"), tint);
        declaration.second.replace(QStringLiteral("on-surface"), onSurface);
    }
    return out;
}

QMarginsF getMarginFromCss(const QString &key)
{
    const CssDeclarations *row = htmlStyle(key);
    if (!row)
        return {};
    // QMarginsF takes left, top, right, bottom. For "inner_bullet" this gives 46, 0, 20, 0,
    // because the row sets only the left and right margins.
    return QMarginsF(marginValue(*row, u"margin-left"), marginValue(*row, u"margin-top"),
                     marginValue(*row, u"margin-right"), marginValue(*row, u"margin-bottom"));
}

} // namespace quillion::utils
