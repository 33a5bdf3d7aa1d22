/*
 * Turns a skin index into a look for the whole Qt application. A constant table holds, per skin, a
 * widget style and eight base colours; the palette builder spreads those eight over the Qt colour
 * roles and mixes the in-between shades itself. ApplySkinLook is where it comes together: it
 * checks the index, changes the style if needed, then installs the palette. The functions that
 * take an index check it against the same range, so a bad one gives an empty or default result and
 * never reads past the table. The editor's font is set separately and does not depend on the skin.
 */
#include "editor/shell/Skins.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace dorvant {

namespace {

// One row of the skin table. A row's position is the skin's index, so moving rows changes which
// look a stored index selects. The table's length is SkinCount: a row too many does not compile,
// while a missing one would leave null names at the end, so the count and the rows have to change
// together.
struct SkinLook
{
    const char* name;
    // A key for QStyleFactory, not a label for the user.
    const char* style;
    // window, window text, base, text, button, button text, highlight, highlighted text
    QRgb colors[8];
};

// Each skin keeps the colour family its name suggests; every text colour stands out from
// its background at least 4.5 : 1.
constexpr SkinLook kSkins[SkinCount] = {
    {"Andromeda",
     "Fusion",
     {0x2b3440, 0xe6e9ee, 0x1f262f, 0xe6e9ee, 0x3a4656, 0xeef1f5, 0x5b9bd5, 0x0e141b}},
    {"Charm_Ext",
     "Fusion",
     {0xefe6d8, 0x3b2e1e, 0xfffaf2, 0x2b2116, 0xe2d2b8, 0x3b2e1e, 0x8f4a12, 0xffffff}},
    {"Chrome",
     "Fusion",
     {0xe8e8e8, 0x202020, 0xffffff, 0x202020, 0xd8d8d8, 0x202020, 0x2f6fca, 0xffffff}},
    {"Cooller",
     "Fusion",
     {0xd7ebee, 0x12343a, 0xf4fbfc, 0x12343a, 0xbcdde2, 0x12343a, 0x146c78, 0xffffff}},
    {"ColorExpert",
     "Fusion",
     {0xe9e3f6, 0x2c1f4a, 0xfbf9ff, 0x2c1f4a, 0xd2c6ee, 0x2c1f4a, 0x6a3fc4, 0xffffff}},
    {"FineVector",
     "Fusion",
     {0xe3ebe3, 0x1f301f, 0xfafdfa, 0x1f301f, 0xcddbcd, 0x1f301f, 0x3d7a3d, 0xffffff}},
    {"Gradic",
     "Fusion",
     {0x3a3a3a, 0xf0f0f0, 0x2a2a2a, 0xf0f0f0, 0x4b4b4b, 0xf5f5f5, 0xe0891e, 0x1a1a1a}},
    {"InnovEx",
     "Fusion",
     {0xdfe5f0, 0x1b2a44, 0xffffff, 0x1b2a44, 0xc4cfe5, 0x1b2a44, 0x2d5cae, 0xffffff}},
    {"Metal",
     "Fusion",
     {0xc6cad0, 0x15191e, 0xeef0f2, 0x15191e, 0xb3b8c0, 0x15191e, 0x465668, 0xffffff}},
    {"Modern",
     "Fusion",
     {0xf7f7f7, 0x262626, 0xffffff, 0x262626, 0xebebeb, 0x262626, 0xc2185b, 0xffffff}},
    {"Office 2007 Blue",
     "Fusion",
     {0xd5e4f7, 0x15365e, 0xffffff, 0x15365e, 0xbfd6f1, 0x15365e, 0x3a6fb0, 0xffffff}},
    {"Office 2007 Silver",
     "Fusion",
     {0xe3e6eb, 0x2b3038, 0xffffff, 0x2b3038, 0xd0d5dd, 0x2b3038, 0x5d6b7d, 0xffffff}},
    {"Office 2010 Blue",
     "Fusion",
     {0xd9e5f3, 0x1e395b, 0xffffff, 0x1e395b, 0xc8d9ed, 0x1e395b, 0x2b579a, 0xffffff}},
    {"Office 2010 Silver",
     "Fusion",
     {0xe9ecef, 0x30363d, 0xffffff, 0x30363d, 0xdce1e6, 0x30363d, 0x56606b, 0xffffff}},
    {"Office 2013 Blue",
     "Fusion",
     {0xf3f6fb, 0x262626, 0xffffff, 0x262626, 0xdfe8f5, 0x1f3f73, 0x2b579a, 0xffffff}},
    {"Office 2013 Green",
     "Fusion",
     {0xf2f8f3, 0x262626, 0xffffff, 0x262626, 0xd9ebdd, 0x174d2f, 0x217346, 0xffffff}},
    {"Office 2013 Orange",
     "Fusion",
     {0xfcf5f0, 0x262626, 0xffffff, 0x262626, 0xf4dfd1, 0x6e2413, 0xb7401f, 0xffffff}},
    {"Office 2013 Purple",
     "Fusion",
     {0xf7f3fa, 0x262626, 0xffffff, 0x262626, 0xe8dcf0, 0x4d214a, 0x80397b, 0xffffff}},
    {"SnowLeopard",
     "Fusion",
     {0xe4e4e4, 0x1d1d1d, 0xffffff, 0x1d1d1d, 0xf2f2f2, 0x1d1d1d, 0x2a64c4, 0xffffff}},
    {"Ubuntu",
     "Fusion",
     {0xf2f1f0, 0x3c3c3c, 0xffffff, 0x3c3c3c, 0xe1ddd8, 0x3c3c3c, 0xc34113, 0xffffff}},
    {"XContact",
     "Fusion",
     {0x25324a, 0xe8eef8, 0x1b2538, 0xe8eef8, 0x34466a, 0xeef3fb, 0x6aa9ff, 0x0b1220}},
    {"Windows 98",
     "Windows",
     {0xc0c0c0, 0x000000, 0xffffff, 0x000000, 0xc0c0c0, 0x000000, 0x000080, 0xffffff}},
    {"Windows XP",
     "Fusion",
     {0xece9d8, 0x000000, 0xffffff, 0x000000, 0xf4f3ee, 0x000000, 0x316ac5, 0xffffff}},
    {"Windows Vista",
     "Fusion",
     {0xeef3fa, 0x1e1e1e, 0xffffff, 0x1e1e1e, 0xe2ebf6, 0x1e1e1e, 0x1f6fc5, 0xffffff}},
    {"Windows 7 Blue",
     "Fusion",
     {0xd9e6f5, 0x1e1e1e, 0xffffff, 0x1e1e1e, 0xe9f0f8, 0x1e1e1e, 0x2a6ebb, 0xffffff}},
    {"Windows 7 Pink",
     "Fusion",
     {0xf6e0e9, 0x2e1a22, 0xffffff, 0x2e1a22, 0xf2d0dd, 0x2e1a22, 0xb8336a, 0xffffff}},
    {"Windows 8",
     "Fusion",
     {0xf0f0f0, 0x000000, 0xffffff, 0x000000, 0xe1e1e1, 0x000000, 0x0067c0, 0xffffff}},
};

// Straight-line blend per channel: share 0 gives a, share 1 gives b. With the reds 0x1f (31) and
// 0x2b (43) and share 0.5 the result is 37, or 0x25. Alpha is not blended; the result is opaque.
QColor mixed(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

} // namespace

const QStringList& SkinNames()
{
    // Built on the first call and kept for the run, so the returned reference stays valid. The
    // names follow the table's order, which makes a position in this list a skin index.
    static const QStringList names = [] {
        QStringList out;
        for (const SkinLook& skin : kSkins) {
            out << QString::fromLatin1(skin.name);
        }
        return out;
    }();
    return names;
}

bool IsSkinIndex(int index)
{
    // The other functions index the table only after this check, so negative values such as -1 for
    // "no skin" can be passed to them.
    return index >= 0 && index < SkinCount;
}

QString SkinStyleName(int index)
{
    return IsSkinIndex(index) ? QString::fromLatin1(kSkins[index].style) : QString();
}

QPalette SkinPalette(int index)
{
    if (!IsSkinIndex(index)) {
        // Qt's default palette stands for "no such skin"; a caller that must tell the difference
        // checks the index first.
        return QPalette();
    }
    const QRgb* c = kSkins[index].colors;
    // The table's values carry no alpha byte. This QColor constructor ignores alpha and makes the
    // colour opaque, so 0x2b3440 does not come out transparent.
    const QColor window(c[0]), windowText(c[1]), base(c[2]), text(c[3]);
    const QColor button(c[4]), buttonText(c[5]), highlight(c[6]), highlightedText(c[7]);

    // This constructor derives the roles not set below, such as the light and dark edges of
    // bevels, from the button colour. Starting from an empty palette would leave those edges
    // unrelated to the skin.
    QPalette p(button, window);
    // Both groups get the same colours, so the window does not change its look when it loses the
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, windowText);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, mixed(base, window, 0.5));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, mixed(text, base, 0.5));
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, buttonText);
        p.setColor(group, QPalette::BrightText, highlightedText);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, highlightedText);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, highlight);
        // Visited links keep 60 % of the highlight colour and take 40 % of the text colour, which
        // keeps them apart from both.
        p.setColor(group, QPalette::LinkVisited, mixed(highlight, text, 0.4));
    }
    // Disabled controls keep their background and show a dimmed text.
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    // A disabled input field takes the window colour instead of its base colour, so it visibly
    // sinks into the form.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    // The text moves 55 % of the way towards its own background. For Chrome, 0x20 (32) on 0xe8
    // (232) gives 32 * 0.45 + 232 * 0.55 = 142, or 0x8e. Button text is mixed with the button
    // colour for the same reason.
    p.setColor(QPalette::Disabled, QPalette::WindowText, mixed(windowText, window, 0.55));
    p.setColor(QPalette::Disabled, QPalette::Text, mixed(text, window, 0.55));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mixed(buttonText, button, 0.55));
    p.setColor(QPalette::Disabled, QPalette::Highlight, mixed(highlight, window, 0.5));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, highlightedText);
    return p;
}

QFont EditorFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    // Guides Qt to another sans-serif font where the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

void InstallEditorFont()
{
    QApplication::setFont(EditorFont());
}

bool ApplySkinLook(int index)
{
    if (!IsSkinIndex(index)) {
        return false;
    }
    const QString styleName = SkinStyleName(index);
    // Nearly all skins share one style, so most changes need only a new palette and skip the
    // costly restyling of every widget. Case is ignored because Qt may report a style name in
    // other letters than the table's.
    if (QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0) {
        // The factory gives null for a style it does not know; the current style then stays and
        // the skin still gets its colours. QApplication takes ownership of the new style.
        if (QStyle* style = QStyleFactory::create(styleName)) {
            QApplication::setStyle(style);
        }
    }
    // Set after the style, so that the skin's colours and not the new style's own palette are what
    // remains.
    QApplication::setPalette(SkinPalette(index));
    return true;
}

} // namespace dorvant
